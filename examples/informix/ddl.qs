# The DDL text that the Informix driver writes for the table painter: a
# new table emp with a default of the current time, created in the space
# that the host's settings name; its unique index, its primary key and a
# foreign key to dept; then the same table in the compact form.  Nothing
# reaches the server: every statement is left in the syntax list as a block
# of 120-character lines (each shows as a "list N line M>" line without its
# blank fill) or, compact, as one line.  Every character is 8 pixels wide
# and ";" 4, so a line of n characters measures 8n + 4, and result is the
# widest line.
driver ifx5
ini database DBSpace dbs_main
width ";" 4

send LOGIN
expect return_code 0

# The painter window, and the host's records of the new table: three columns
# in a list, the table.  Without a connection the host types are mapped.
set word_arg window
set third_arg record ColumnEntry name=id host_type=5 nullable=21
set fourth_arg record ColumnEntry name=dept host_type=1 length=8 nullable=20 default_value="'HQ'"
set fifth_arg record ColumnEntry name=hired host_type=9 nullable=20 default_value=current
set sixth_arg list third_arg fourth_arg fifth_arg
set second_arg record TableEntry name=emp owner=bob columns=sixth_arg column_count=3
set first_arg list second_arg
set fourth_arg 0
send SYNTAX_CREATE_TABLE
expect return_code 0
expect list 1 lines 5
expect list 1 line 1 "CREATE TABLE 'bob'.emp"
expect list 1 line 2 "       (id INTEGER NOT NULL,"
expect list 1 line 3 "       dept CHAR(8) DEFAULT 'HQ',"
expect list 1 line 4 "       hired DATETIME YEAR TO FRACTION(5) DEFAULT current YEAR TO FRACTION(5) )"
expect list 1 line 5 " IN DBS_MAIN"
expect result 636

# A unique index on id: the index in the table's index list, the table's
# column list holding the key column.
set third_arg record ColumnEntry name=id host_type=5 nullable=21
set sixth_arg list third_arg
set fourth_arg record IndexEntry name=emp_id column_count=1 is_unique=1
set fifth_arg list fourth_arg
set second_arg record TableEntry name=emp owner=bob columns=sixth_arg indexes=fifth_arg column_count=1
set first_arg list second_arg
set fourth_arg 0
send SYNTAX_CREATE_INDEX
expect return_code 0
expect list 1 line 1 "CREATE UNIQUE INDEX emp_id"
expect list 1 line 2 "        ON 'bob'.emp"
expect list 1 line 3 "       (id )"

# The primary key on id (position 1 of the table's columns), measured on
# from the index before it.
set third_arg record ColumnEntry name=id
set fourth_arg record ColumnEntry name=dept
set sixth_arg list third_arg fourth_arg
set second_arg record TableEntry name=emp owner=bob columns=sixth_arg column_count=2
set first_arg record KeyEntry name=emp_pk column_count=1 columns=1 table=second_arg
send SYNTAX_PRIMARY_KEY
expect return_code 0
expect list 1 line 1 "ALTER TABLE 'bob'.emp ADD CONSTRAINT ( PRIMARY KEY ("
expect list 1 line 2 "       id"
expect list 1 line 3 "       ) CONSTRAINT emp_pk ) "

# A new foreign key on dept to bob's dept table: no old list, one add.
set fifth_arg record ForeignKeyEntry name=emp_dept column_count=1 columns=2 table=second_arg referenced_owner=bob referenced_table=dept
set first_arg list fifth_arg
send SYNTAX_FOREIGN_KEY
expect return_code 0
expect list 1 lines 5
expect list 1 line 1 "ALTER TABLE bob.emp ADD CONSTRAINT ( FOREIGN KEY ("
expect list 1 line 2 "       dept"
expect list 1 line 3 "       ) REFERENCES bob.dept CONSTRAINT emp_dept"
expect list 1 line 4 "        )"
expect list 1 line 5 ""

# The compact form, for an owner with a quote: one line, the quote doubled,
# the space after the ")".
set syntax_compact 1
set third_arg record ColumnEntry name=id host_type=5 nullable=21
set sixth_arg list third_arg
set second_arg record TableEntry name=emp owner="o'neil" columns=sixth_arg column_count=1
set first_arg list second_arg
set fourth_arg 0
send SYNTAX_CREATE_TABLE
expect return_code 0
expect list 1 "CREATE TABLE 'o''neil'.emp(id INTEGER NOT NULL) IN DBS_MAIN"
expect result 476

# A table name that is no identifier: no statement at all.
set second_arg record TableEntry name="emp;drop" owner=bob columns=sixth_arg column_count=1
set first_arg list second_arg
send SYNTAX_CREATE_TABLE
expect return_code 0
expect result 0
