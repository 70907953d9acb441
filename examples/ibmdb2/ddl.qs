# The DDL text that the IBM DB2 driver writes for the table and index
# painters: a new table emp created in the table space that qs.ini names,
# its unique index, the server's own index of a primary key (no statement),
# its primary key and a foreign key to dept, a new column and the drop,
# all with bare names; then, on a context that delimits names, a table whose
# name holds a blank in the compact form and the repository clean-up.
# Nothing reaches the server: every statement is left in the syntax list as
# a block of 120-character lines (each shows as a "list N line M>" line
# without its blank fill) or, compact, as one line.  Every character is 8
# pixels wide and ";" 4, so a line of n characters measures 8n + 4, and
# result is the widest line.
driver ibmdb2
ini database DBSpace ts_main
width ";" 4

set dbparm "DelimitIdentifier='No'"
send LOGIN
expect return_code 0

# The painter window, and the host's records of the new table: three columns
# in a list, the table.  Without a connection the host types are mapped.
set word_arg window
set third_arg record ColumnEntry name=id host_type=5 nullable=21
set fourth_arg record ColumnEntry name=dept host_type=1 length=8 nullable=20
set fifth_arg record ColumnEntry name=pay host_type=4 length=8 scale=2 nullable=20
set sixth_arg list third_arg fourth_arg fifth_arg
set second_arg record TableEntry name=emp owner=bob columns=sixth_arg column_count=3
set first_arg list second_arg
set fourth_arg 0
send SYNTAX_CREATE_TABLE
expect return_code 0
expect list 1 lines 5
expect list 1 line 1 "CREATE TABLE bob.emp "
expect list 1 line 2 "       (id INTEGER NOT NULL, "
expect list 1 line 3 "       dept CHAR(8), "
expect list 1 line 4 "       pay DECIMAL(8, 2))"
expect list 1 line 5 " IN TS_MAIN"
expect result 236

# A unique clustered index on id, descending: the index in the table's
# index list, the table's column list holding the key column.
set third_arg record ColumnEntry name=id
set sixth_arg list third_arg
set fourth_arg record IndexEntry name=emp_id column_count=1 is_unique=1 is_clustered=1 ascending=0
set fifth_arg list fourth_arg
set second_arg record TableEntry name=emp owner=bob columns=sixth_arg indexes=fifth_arg column_count=1
set first_arg list second_arg
set fourth_arg 0
send SYNTAX_CREATE_INDEX
expect return_code 0
expect list 1 line 1 "CREATE UNIQUE INDEX emp_id "
expect list 1 line 2 "       ON bob.emp "
expect list 1 line 3 "       (id DESC ) CLUSTER"

# The index the server made for a primary key: nothing to write.
set fourth_arg record IndexEntry name=SQL950101120000123 column_count=1 is_unique=1
set fifth_arg list fourth_arg
set second_arg record TableEntry name=emp owner=bob columns=sixth_arg indexes=fifth_arg column_count=1
set first_arg list second_arg
set fourth_arg 0
send SYNTAX_CREATE_INDEX
expect return_code 0
expect result 0

# The primary key on id (position 1 of the table's columns), measured on
# from the block before it; then a foreign key on dept to bob's dept table,
# its name cut to 8 characters.
set third_arg record ColumnEntry name=id
set fourth_arg record ColumnEntry name=dept
set sixth_arg list third_arg fourth_arg
set second_arg record TableEntry name=emp owner=bob columns=sixth_arg column_count=2
set first_arg record KeyEntry name=emp_pk column_count=1 columns=1 table=second_arg
send SYNTAX_PRIMARY_KEY
expect return_code 0
expect list 1 line 1 "ALTER TABLE bob.emp PRIMARY KEY ("
expect list 1 line 2 "       id"
expect list 1 line 3 "       )"

set fifth_arg record ForeignKeyEntry name=customerorders column_count=1 columns=2 table=second_arg referenced_owner=bob referenced_table=dept delete_cascade=1
set first_arg list fifth_arg
send SYNTAX_FOREIGN_KEY
expect return_code 0
expect list 1 lines 4
expect list 1 line 1 "ALTER TABLE bob.emp"
expect list 1 line 2 "        FOREIGN KEY customer ("
expect list 1 line 3 "       dept) REFERENCES \"bob\".dept"
expect list 1 line 4 "        ON DELETE CASCADE "

# A new column: its names upper-cased, the owner between quotes; then the
# drop of the table.
set third_arg record ColumnEntry name=bonus type_id=3 length=8 scale=2
set sixth_arg list third_arg
set second_arg record TableEntry name=emp owner=bob columns=sixth_arg column_count=1
set first_arg list second_arg
set fourth_arg 0
send SYNTAX_ADD_COLUMN
expect return_code 0
expect list 1 line 1 "ALTER TABLE \"bob\".EMP"
expect list 1 line 2 "        ADD BONUS DECIMAL(8, 2)"

set second_arg record TableEntry name=emp owner=bob columns=sixth_arg column_count=1
set first_arg list second_arg
send SYNTAX_DROP_TABLE
expect return_code 0
expect list 1 line 1 "DROP TABLE \"bob\".emp"

# A bare table name that is no identifier: no statement at all.
set second_arg record TableEntry name="my table" owner=bob columns=sixth_arg column_count=1
set first_arg list second_arg
send SYNTAX_CREATE_TABLE
expect return_code 0
expect result 0

# A context that delimits names, as the driver does unless told otherwise:
# the same name in the compact form, and the clean-up of the repository.
context delimited
send LOGIN
expect return_code 0
set word_arg window
set syntax_compact 1
set third_arg record ColumnEntry name=id host_type=5 nullable=21
set sixth_arg list third_arg
set second_arg record TableEntry name="my table" owner=bob columns=sixth_arg column_count=1
set first_arg list second_arg
set fourth_arg 0
send SYNTAX_CREATE_TABLE
expect return_code 0
expect list 1 "CREATE TABLE \"bob\".\"my table\" (\"id\" INTEGER NOT NULL) IN TS_MAIN"
expect result 516

set fourth_arg 0
send SYNTAX_CLEAN_CATALOG
expect return_code 0
expect list 1 "DELETE FROM QSCATOWN.QSCATTBL WHERE NOT EXISTS (SELECT NAME FROM SYSIBM.SYSTABLES WHERE QSCATOWN.QSCATTBL.QST_TNAM =  SYSIBM.SYSTABLES.NAME AND QSCATOWN.QSCATTBL.QST_OWNR =  SYSIBM.SYSTABLES.CREATOR) "
expect list 2 "DELETE FROM  QSCATOWN.QSCATCOL WHERE NOT EXISTS (SELECT COLNO FROM SYSIBM.SYSCOLUMNS WHERE QSCATOWN.QSCATCOL.QSC_CNAM =  SYSIBM.SYSCOLUMNS.NAME  AND QSCATOWN.QSCATCOL.QSC_TNAM =  SYSIBM.SYSCOLUMNS.TBNAME  AND QSCATOWN.QSCATCOL.QSC_OWNR =  SYSIBM.SYSCOLUMNS.TBCREATOR) "
expect result 2148
