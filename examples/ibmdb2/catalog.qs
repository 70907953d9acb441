# Reading the system catalog of one small schema from two platforms: bob's
# tables DEPT and STAFF and the view STAFFVIEW, first on a DB2 for MVS
# server, then on a DB2/6000 server.  Every catalog statement runs in its
# section of package QSIBM2 (the view text in QSIBM5), its "?" markers
# bound to the upper-cased names, and every read ends with a commit.
server catalog.json
driver ibmdb2

# ---- DB2 for MVS ----

# Names are not delimited: the host's names go upper-cased, and a table
# whose name holds lower-case letters is left out of the list.
set dbparm "delimitidentifier='no'"
send LOGIN
set user_id bob
set db_pass secret
set database MVSDB
send OPEN_DATABASE
expect return_code 0
expect user_id BOB

# Without DBA authority the list is what the grants of SYSTABAUTH let bob
# read, and the aliases by the grants of the tables they stand for: ANN's
# alias STAFF is one; "notes" is left out.
send LIST_TABLES
expect return_code 0
show result list TableEntry

# One table by owner and name: the names go as the values of input
# descriptor 1, the row comes through output descriptor 2, one request per
# FETCH.
set owner bob
set text staff
send GET_TABLE
expect return_code 0
expect result list 1 TableEntry column_count 3
show calls

# The columns: the DECIMAL keeps its precision and scale, DB2/MVS numbers
# its columns from 1 as the host does.
set first_arg record TableEntry name=STAFF owner=BOB
send LIST_COLUMNS
expect return_code 0
show result list ColumnEntry

# The view's definition from its SELECT on: the two text rows joined with
# CR LF (the keyword cut between them is found whole) and the closing ';'
# blanked.
set owner bob
set text staffview
send GET_VIEW_TEXT
expect return_code 0
expect result_text "select ID, NAME FROM BOB.STAFF WHERE SALARY > 1000 \r\n"

# The keys of the schema.  STAFF's primary key STAFF_PK is over ID and
# NAME, its unique index STAFF_ID over ID descending; DEPT_MGR, the foreign
# key of DEPT, refers to STAFF.  DB2 for MVS gives one row per key column
# with its number.
set first_arg record TableEntry name=STAFF owner=BOB
send LIST_INDEXES
expect return_code 0
show result list IndexEntry

set owner bob
set text staff
send LIST_PRIMARY_KEY_COLUMNS
expect return_code 0
show result KeyEntry

# The unique key: the primary key sorts before the unique index.
send GET_UNIQUE_KEY
expect return_code 0
show texts

send LIST_REFERENCING_KEYS
expect return_code 0
show result list TableEntry

set text dept
send LIST_FOREIGN_KEYS
expect return_code 0
show result list ForeignKeyEntry

send DISCONNECT
expect return_code 0

# ---- DB2/6000 ----

# With DBParm dbadm the first table list asks whether bob is a DBA; he is,
# so the list is the whole catalog, its own tables marked as the system's.
set dbparm "dbadm,delimitidentifier='no'"
send LOGIN
set user_id bob
set db_pass secret
set database AIXDB
send OPEN_DATABASE
expect return_code 0

send LIST_TABLES
expect return_code 0
expect_sql "SELECT DBADMAUTH FROM SYSIBM.SYSDBAUTH WHERE GRANTEE = 'BOB' "
expect_sql "SELECT CREATOR, NAME, COLCOUNT, TYPE FROM SYSIBM.SYSTABLES "
show result list TableEntry

set owner bob
set text staff
send GET_TABLE
expect return_code 0
expect result list 1 TableEntry column_count 3

# The DB2/2 family numbers its columns from 0: the host gets them from 1.
set first_arg record TableEntry name=STAFF owner=BOB
send LIST_COLUMNS
expect return_code 0
show result list ColumnEntry

set owner bob
set text staffview
send GET_VIEW_TEXT
expect return_code 0
expect result_text "select ID, NAME\r\n from BOB.STAFF where SALARY > 1000\r\n"

# The keys again.  DB2/6000 keeps a key's columns as one text of names:
# those of STAFF come from the column names the column list kept, those of
# DEPT from one SYSCOLUMNS look-up each (COLNO + 1).
set first_arg record TableEntry name=STAFF owner=BOB
send LIST_INDEXES
expect return_code 0
show result list IndexEntry

set owner bob
set text staff
send LIST_PRIMARY_KEY_COLUMNS
expect return_code 0
show result KeyEntry

send GET_UNIQUE_KEY
expect return_code 0
show texts

set text dept
send LIST_FOREIGN_KEYS
expect return_code 0
show result list ForeignKeyEntry

send DISCONNECT
expect return_code 0
