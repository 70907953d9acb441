# The indexes and keys of a small schema read from two catalogs: bob's
# tables CUSTOMERS and ORDER_LINES, the primary key of ORDER_LINES over two
# columns (ORDER_NO, LINE_NO), its foreign key OL_CUST on CUST_ID to
# CUSTOMERS, and a unique index.  DB2/6000 keeps a key's columns as one
# text of names, each looked up in SYSCOLUMNS (its COLNO + 1); DB2 for MVS
# gives one row per key column with its number.  The creator and table go
# to the "?" markers upper-cased, as DelimitIdentifier='No' asks.
server keys.json
driver ibmdb2

set dbparm "DelimitIdentifier='No'"
send LOGIN
expect return_code 0
set user_id bob
set db_pass secret
set database AIXDB
send OPEN_DATABASE
expect return_code 0

# The indexes of ORDER_LINES: the primary key OL_PK, and OL_CUST_IX whose
# one column descends.
set first_arg record TableEntry name=order_lines owner=bob
send LIST_INDEXES
expect return_code 0
show result list IndexEntry

# The primary key as one KeyEntry.
set owner bob
set text order_lines
send LIST_PRIMARY_KEY_COLUMNS
expect return_code 0
show result KeyEntry

# The foreign key, its column resolved by name.
send LIST_FOREIGN_KEYS
expect return_code 0
show result list ForeignKeyEntry

# The unique key of CUSTOMERS: the names of its columns, packed.
set text customers
send GET_UNIQUE_KEY
expect return_code 0
show texts

# The tables whose foreign keys refer to CUSTOMERS.
send LIST_REFERENCING_KEYS
expect return_code 0
show result list TableEntry

send DISCONNECT
expect return_code 0

# The same schema on DB2 for MVS.
send LOGIN
set database MVSDB
send OPEN_DATABASE
expect return_code 0

set first_arg record TableEntry name=order_lines owner=bob
send LIST_INDEXES
expect return_code 0
show result list IndexEntry

# The primary key sorts before the unique index OL_CUST_UQ.
set owner bob
set text order_lines
send GET_UNIQUE_KEY
expect return_code 0
show texts

send LIST_FOREIGN_KEYS
expect return_code 0
show result list ForeignKeyEntry

send LIST_PRIMARY_KEY_COLUMNS
expect return_code 0
show result KeyEntry

send DISCONNECT
expect return_code 0
