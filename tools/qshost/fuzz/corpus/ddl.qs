# The DDL text that the Oracle driver writes for the table painter: a new
# table DEPT2 with two columns, its primary key, a foreign key to DEPT, an
# index, then a column added.  Nothing reaches the
# server: every statement is handed to the host's syntax stream and shows
# as a "syntax>" line, one piece per clause.
server server.json
driver ora73

set log_id scott
set log_pass tiger
set server_name "@T:orahost:ORCL"
send LOGIN
expect return_code 0
send OPEN_DATABASE
expect return_code 0

# The host's records of the new table: two columns in a list, the table.
set third_arg record ColumnEntry name=deptno type_id=2 host_type=4 length=2 nullable=21 column_number=1
set fourth_arg record ColumnEntry name=dname type_id=7 host_type=2 length=14 nullable=20 column_number=2
set fifth_arg list third_arg fourth_arg
set sixth_arg record TableEntry name=dept2 owner=scott columns=fifth_arg column_count=2
set types_are_native 1

set first_arg list sixth_arg
send SYNTAX_CREATE_TABLE
expect return_code 0
expect result 0

# The primary key on column 1, then a foreign key to scott.dept.
set first_arg record KeyEntry name=pk_dept2 column_count=1 columns=1 table=sixth_arg
send SYNTAX_PRIMARY_KEY
expect return_code 0
# Handed over in three pieces, the last one committed as complete.
show syntax
expect syntax 1 piece 1 0 "ALTER TABLE SCOTT.DEPT2 ADD ( CONSTRAINT pk_dept2 PRIMARY KEY ("
expect syntax 1 piece 2 0 "DEPTNO"
expect syntax 1 piece 3 1 "))"
expect syntax 1 "ALTER TABLE SCOTT.DEPT2 ADD ( CONSTRAINT pk_dept2 PRIMARY KEY (\r\nDEPTNO\r\n))"
expect syntax 1 lines 4
expect_sql none

set second_arg record ForeignKeyEntry name=fk_dept2 column_count=1 columns=1 table=sixth_arg owner=scott referenced_table=dept referenced_owner=scott delete_restrict=1
set first_arg list second_arg
send SYNTAX_FOREIGN_KEY
expect return_code 0

# An index on DNAME: the index in the table's index list, and the table
# with the index columns.  (The generators set fourth_arg to the syntax
# position, so the records are kept in the other argument fields.)
set third_arg record IndexEntry name=dept2_dname_ix column_count=1 columns=2 ascending=1
set second_arg list third_arg
set fifth_arg record ColumnEntry name=dname type_id=7 host_type=2 length=14 nullable=20 column_number=2
set sixth_arg list fifth_arg
set fifth_arg record TableEntry name=dept2 owner=scott columns=sixth_arg indexes=second_arg column_count=1
set first_arg list fifth_arg
send SYNTAX_CREATE_INDEX
expect return_code 0

# Then the table is altered: a column LOC is added.
set fifth_arg record ColumnEntry name=loc type_id=7 host_type=2 length=13 nullable=20 column_number=3
set sixth_arg list fifth_arg
set fifth_arg record TableEntry name=dept2 owner=scott columns=sixth_arg column_count=3
set first_arg list fifth_arg
send SYNTAX_ADD_COLUMN
expect return_code 0

send DISCONNECT
expect return_code 0
