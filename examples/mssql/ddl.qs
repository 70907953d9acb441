# The DDL text that the SQL Server driver writes for the table painter: a
# new table dept2 with an identity key and a name with a default, a unique
# index on the name, the table renamed, a column renamed, the table
# dropped and the repository rows of dropped tables cleaned up.  Nothing
# reaches the server: every statement is handed to the host's syntax
# stream and shows as a "syntax>" line, one piece per clause.
server server.json
driver mssql

set log_id bob
set log_pass secret
set server_name SRV
send LOGIN
expect return_code 0

# The host's records of the new table: two columns in a list, the table.
set third_arg record ColumnEntry name=deptno type_id=22 host_type=5 nullable=21 column_number=1
set fourth_arg record ColumnEntry name=dname type_id=2 host_type=2 length=14 nullable=20 column_number=2 default_value="'none'"
set fifth_arg list third_arg fourth_arg
set sixth_arg record TableEntry name=dept2 owner=dbo columns=fifth_arg column_count=2
set types_are_native 1
set first_arg list sixth_arg
send SYNTAX_CREATE_TABLE
expect return_code 0
expect_sql none
show syntax
expect syntax 1 piece 1 0 "CREATE TABLE dbo.dept2 "
expect syntax 1 piece 2 0 "(deptno int IDENTITY NOT NULL,"
expect syntax 1 piece 3 1 "dname varchar(14) NULL DEFAULT 'none')"
expect syntax 1 lines 12

# A unique index on dname: the index in the table's index list, and the
# table with the index's columns.  Its name needs brackets.
set third_arg record IndexEntry name="dept2 name ix" column_count=1 columns=2 is_unique=1
set second_arg list third_arg
set fifth_arg list fourth_arg
set sixth_arg record TableEntry name=dept2 owner=dbo columns=fifth_arg indexes=second_arg column_count=1
set first_arg list sixth_arg
send SYNTAX_CREATE_INDEX
expect return_code 0
expect_sql none
expect syntax 1 "CREATE UNIQUE INDEX [dept2 name ix]\r\n ON dbo.dept2\r\n(dname )"

# The table renamed to departments: both names are sp_rename's literals.
set sixth_arg record TableEntry name=departments owner=dbo old_name=dept2
set first_arg list sixth_arg
send SYNTAX_RENAME_TABLE
expect return_code 0
expect_sql none
expect syntax 1 "EXECUTE sp_rename 'dept2', 'departments'"

# Its column dname renamed to "dept name": the old name qualified by the
# table, the new one as it is.
set fourth_arg record ColumnEntry name="dept name" old_name=dname type_id=2 length=14 nullable=20
set fifth_arg list fourth_arg
set sixth_arg record TableEntry name=departments owner=dbo columns=fifth_arg
set first_arg list sixth_arg
send SYNTAX_RENAME_COLUMN
expect return_code 0
expect_sql none
expect syntax 1 "EXECUTE sp_rename 'departments.dname', 'dept name'"

# The index dropped (by table and index, no owner), then the table.
set sixth_arg record TableEntry name=departments owner=dbo indexes=second_arg
set first_arg list sixth_arg
send SYNTAX_DROP_INDEX
expect return_code 0
expect syntax 1 "DROP INDEX departments.[dept2 name ix]"
send SYNTAX_DROP_TABLE
expect return_code 0
expect_sql none
expect syntax 1 "DROP TABLE dbo.departments"

# The repository rows whose tables no longer exist: two statements under
# the catalog owner dbo.
send SYNTAX_CLEAN_CATALOG
expect return_code 0
expect_sql none
show syntax
expect syntax 1 "DELETE FROM dbo.qscattbl\r\nWHERE NOT EXISTS \r\n(SELECT * FROM sysobjects \r\nWHERE sysobjects.name = dbo.qscattbl.qst_tnam \r\n      AND USER_NAME(sysobjects.uid) = dbo.qscattbl.qst_ownr) "
expect syntax 2 "DELETE FROM dbo.qscatcol\r\n WHERE NOT EXISTS \r\n(SELECT * FROM sysobjects \r\nWHERE sysobjects.name = dbo.qscatcol.qsc_tnam \r\n      AND USER_NAME(sysobjects.uid) = dbo.qscatcol.qsc_ownr) "
expect syntax 2 lines 30

# A new table emp with its keys and a default.  The primary key and the
# foreign key do not become statements of their own: the driver takes the
# CREATE TABLE statement back from the end of the host's list and hands it
# over again with the constraint clause inside its parentheses.
set third_arg record ColumnEntry name=empno type_id=3 host_type=5 nullable=21 column_number=1
set fourth_arg record ColumnEntry name=deptno type_id=3 host_type=5 nullable=20 column_number=2
set fifth_arg record ColumnEntry name=job type_id=2 host_type=2 length=10 nullable=20 column_number=3 default_value="'clerk'"
set second_arg list third_arg fourth_arg fifth_arg
set sixth_arg record TableEntry name=emp owner=dbo columns=second_arg column_count=3
set first_arg list sixth_arg
send SYNTAX_CREATE_TABLE
expect return_code 0
expect syntax 1 "CREATE TABLE dbo.emp \r\n(empno int NOT NULL,\r\ndeptno int NULL,\r\njob varchar(10) NULL DEFAULT 'clerk')"

# The primary key on empno, its name in brackets.
set fourth_arg record KeyEntry name="pk emp" column_count=1 columns=1 table=sixth_arg is_clustered=1
set first_arg fourth_arg
send SYNTAX_PRIMARY_KEY
expect return_code 0
expect_sql none
expect syntax 1 "CREATE TABLE dbo.emp \r\n(empno int NOT NULL,\r\ndeptno int NULL,\r\njob varchar(10) NULL DEFAULT 'clerk'\r\n, CONSTRAINT [pk emp]\r\n PRIMARY KEY  CLUSTERED \r\n(empno))"

# The foreign key on deptno: the same statement once more, its clause
# after the key's, without a comma, and the table closed.
set fifth_arg record ForeignKeyEntry name=fk_dept column_count=1 columns=2 table=sixth_arg referenced_table=dept referenced_owner=dbo
set first_arg list fifth_arg
send SYNTAX_FOREIGN_KEY
expect return_code 0
expect_sql none
show syntax
expect syntax 1 "CREATE TABLE dbo.emp \r\n(empno int NOT NULL,\r\ndeptno int NULL,\r\njob varchar(10) NULL DEFAULT 'clerk'\r\n, CONSTRAINT [pk emp]\r\n PRIMARY KEY  CLUSTERED \r\n(empno)\r\n CONSTRAINT fk_dept\r\n FOREIGN KEY (deptno)\r\n REFERENCES dbo.dept\r\n)"

# The defaults of the existing table: the catalog names the default
# constraints of each column, each is dropped, and job gets its default
# again, all in one handing over.
set first_arg list sixth_arg
send SYNTAX_ALTER_COLUMN
expect return_code 0
expect_sql "select c.constid, c.status, o.name from sysconstraints c, sysobjects o, syscolumns s where c.id = OBJECT_ID(\"dbo.emp\") and o.id = c.constid and s.cdefault = o.id and s.name = \"empno\" and c.status & 0xf = 5"
expect_sql "select c.constid, c.status, o.name from sysconstraints c, sysobjects o, syscolumns s where c.id = OBJECT_ID(\"dbo.emp\") and o.id = c.constid and s.cdefault = o.id and s.name = \"deptno\" and c.status & 0xf = 5"
expect_sql "select c.constid, c.status, o.name from sysconstraints c, sysobjects o, syscolumns s where c.id = OBJECT_ID(\"dbo.emp\") and o.id = c.constid and s.cdefault = o.id and s.name = \"job\" and c.status & 0xf = 5"
expect syntax 1 "ALTER TABLE dbo.emp\r\nDROP CONSTRAINT DF_emp_job\r\nALTER TABLE dbo.emp\r\nADD DEFAULT 'clerk' FOR job"

# The primary key changed to (empno, deptno) under a new name: the old key
# dropped by its own name, the new one added.
set third_arg record KeyEntry name=pk_emp2 column_count=2 columns=1,2 table=sixth_arg
set first_arg third_arg
send SYNTAX_ALTER_PRIMARY_KEY
expect return_code 0
expect_sql none
expect syntax 1 "ALTER TABLE dbo.emp\r\n DROP CONSTRAINT [pk emp]\r\n"
expect syntax 2 "ALTER TABLE dbo.emp\r\n ADD CONSTRAINT pk_emp2\r\n PRIMARY KEY  NONCLUSTERED \r\n(\r\nempno, \r\ndeptno)"

# The foreign key marked changed in the painter: dropped and added again.
set third_arg record ForeignKeyEntry name=fk_dept column_count=1 columns=2 table=sixth_arg referenced_table=dept referenced_owner=dbo changed=1
set first_arg list third_arg
set fourth_arg list fifth_arg
send SYNTAX_ALTER_FOREIGN_KEY
expect return_code 0
expect syntax 1 "ALTER TABLE dbo.emp\r\n DROP CONSTRAINT fk_dept\r\n"
expect syntax 2 "ALTER TABLE dbo.emp\r\n ADD CONSTRAINT fk_dept\r\n FOREIGN KEY (deptno)\r\n REFERENCES dbo.dept"

send DISCONNECT
expect return_code 0
