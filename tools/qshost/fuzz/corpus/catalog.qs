# Reading the catalog: what a host asks while it paints a table.  The
# simulated server (catalog.json) holds SCOTT's tables DEPT and EMP, EMP's
# index EMP_ENAME_IX, its primary key PK_EMP and its foreign key FK_DEPTNO
# to DEPT, the view EMP_VIEW and the synonym STAFF for EMP.  The driver
# answers every command from the data dictionary (the sql> lines), with
# records that qshost prints field by field; names come back in lower
# case.
server catalog.json
driver ora73

set log_id scott
set log_pass tiger
set server_name "@T:orahost:ORCL"
send LOGIN
expect return_code 0
send OPEN_DATABASE
expect return_code 0

# Tables and views, then the synonyms: one TableEntry each (emp_view has
# is_view=1, staff is_synonym=1).
send LIST_TABLES
expect return_code 0
expect_sql "SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM SYS.ALL_CATALOG WHERE OWNER <> 'SYS' AND TABLE_TYPE IN ('TABLE','VIEW')"
expect_sql "SELECT S.OWNER, S.SYNONYM_NAME FROM SYS.ALL_SYNONYMS S, SYS.ALL_OBJECTS O WHERE (S.TABLE_OWNER <> 'SYS' AND  O.OBJECT_NAME = S.TABLE_NAME AND  O.OWNER = S.TABLE_OWNER AND  O.OBJECT_TYPE IN ('VIEW','TABLE')) UNION SELECT Q.OWNER, Q.SYNONYM_NAME FROM SYS.ALL_SYNONYMS Q WHERE (Q.TABLE_OWNER <> 'SYS' AND  Q.DB_LINK IS NOT NULL)"
show result list TableEntry

# EMP's columns: the host hands over its record of the table.  A NUMBER's
# length is its precision (empno 4); nullable is 21 for NOT NULL, 20 else.
set first_arg record TableEntry name=emp owner=scott
send LIST_COLUMNS
expect return_code 0
expect_sql "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH,  DATA_PRECISION,  DATA_SCALE, NULLABLE, COLUMN_ID, DATA_DEFAULT FROM SYS.ALL_TAB_COLUMNS WHERE TABLE_NAME = 'EMP' AND OWNER = 'SCOTT' ORDER BY COLUMN_ID"
show result list ColumnEntry
# The key commands below find their columns in this list: keep it.
set second_arg result

# EMP's indexes, by table name and owner.
set text emp
set owner scott
send LIST_INDEXES
expect return_code 0
expect_sql "SELECT INDEX_NAME, UNIQUENESS FROM  SYS.ALL_INDEXES WHERE TABLE_OWNER = 'SCOTT' AND TABLE_NAME = 'EMP'"
show result list IndexEntry

# The key columns of one index are written into the host's IndexEntry (as
# LIST_INDEXES gave it), as numbers of the columns in the table record's
# list: ename is column 2.  This command takes the table record in text;
# pointing result at the IndexEntry lets show print it.
set first_arg record IndexEntry name=emp_ename_ix ascending=1
set text record TableEntry name=emp owner=scott columns=second_arg
send LIST_INDEX_KEYS
expect return_code 0
expect_sql "SELECT COLUMN_NAME, COLUMN_POSITION  FROM SYS.ALL_IND_COLUMNS WHERE INDEX_NAME = 'EMP_ENAME_IX' AND TABLE_NAME = 'EMP' AND TABLE_OWNER = 'SCOTT'"
set result first_arg
show result IndexEntry

# The primary key: one KeyEntry whose columns are numbers in second_arg's
# list (empno is 1); first_arg is the table record it belongs to.
set first_arg record TableEntry name=emp owner=scott columns=second_arg
set text emp
send LIST_PRIMARY_KEY_COLUMNS
expect return_code 0
expect sql_code 0
show result KeyEntry

# The foreign keys, one ForeignKeyEntry per constraint (deptno is column 3).
send LIST_FOREIGN_KEYS
expect return_code 0
show result list ForeignKeyEntry

# The tables whose foreign keys point at DEPT.
set text dept
send LIST_REFERENCING_KEYS
expect return_code 0
show result list TableEntry

# A view's text: its length first, then the text, given back in lines that
# end with CR LF.
set text emp_view
send GET_VIEW_TEXT
expect return_code 0
expect sql_code 0
expect_sql "SELECT TEXT_LENGTH FROM SYS.ALL_VIEWS WHERE  VIEW_NAME = 'EMP_VIEW' AND OWNER = 'SCOTT'"
expect_sql "SELECT TEXT FROM SYS.ALL_VIEWS WHERE  VIEW_NAME = 'EMP_VIEW' AND OWNER = 'SCOTT'"
expect result_text "select empno, ename from emp\r\n"

send DISCONNECT
expect return_code 0
