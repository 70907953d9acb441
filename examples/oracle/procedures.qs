# Stored procedures and long values (procedures.json).  GET_EMP hands back
# an employee's name and salary through OUT arguments, EMPS_OF opens a
# cursor variable on a department's employees and counts them, HIRED is a
# function; EMP_PHOTOS holds a LONG RAW photo of 200 KiB.
server procedures.json
driver ora73

set log_id scott
set log_pass tiger
set server_name "@T:orahost:ORCL"
send LOGIN
expect return_code 0
send OPEN_DATABASE
expect return_code 0

# The arguments as the client library describes them: one ColumnEntry
# each, with OUT arguments marked (is_output=1) in describe mode 1.
# NUMBER(4) comes as host type 5, VARCHAR2 as 2, NUMBER(7,2) as 4.
set proc_describe_mode 1
set first_arg record KeyEntry name=GET_EMP
send DESCRIBE_PROCEDURE
expect return_code 0
set result column_list
show result list ColumnEntry

# An "execute" statement: the prepare turns it into a PL/SQL block that
# binds the OUT arguments by name, and the execute runs it.  Only a
# context that borrows the main context's logon (as the host's embedded
# SQL cursors do) delivers the output values, as a one-row result set of
# the host-variable path: count, variables, describe, define, fetch.
context cursor
set first_arg context main
send SHARE_CONNECTION
expect return_code 0
send OPEN_DATABASE
expect return_code 0
set text "execute GET_EMP(7369)"
send PREPARE
expect return_code 0
expect_sql "BEGIN         GET_EMP(7369 ,ENAME=>:ENAME,SAL=>:SAL); END; "
send EXECUTE
expect return_code 0
send GET_COLUMN_COUNT
expect result 2
set column_array variables 2
send DESCRIBE_COLUMNS
expect return_code 0
send BIND_COLUMNS
expect return_code 0
# One row, then 3: no more result sets.
fetch FETCH_NEXT
expect return_code 3
expect variable 1 SMITH
expect variable 2 800.00

# A cursor variable is a result set of its own: the prepare runs the block
# at once, the rows come first and end with 1 (another result set
# follows), then the OUT value, then 3.
set text "execute EMPS_OF(10)"
send PREPARE
expect return_code 0
expect_sql "BEGIN         EMPS_OF(10 ,ROWS_OUT=>:ROWS_OUT,HEADCOUNT=>:HEADCOUNT); END; "
send EXECUTE
expect return_code 0
send GET_COLUMN_COUNT
expect result 3
set column_array variables 3
send DESCRIBE_COLUMNS
expect return_code 0
send BIND_COLUMNS
expect return_code 0
fetch FETCH_NEXT
expect return_code 1
expect variable 2 MILLER
expect variable 3 "1982-01-23 00:00:00"
send GET_COLUMN_COUNT
expect result 1
set column_array variables 1
send DESCRIBE_COLUMNS
send BIND_COLUMNS
fetch FETCH_NEXT
expect return_code 3
expect variable 1 3

# The same procedure called with the host's own argument records
# (CALL_PROCEDURE), bound by position; the output values land in them.
context main
set second_arg text GET_EMP
set first_arg args empno:long=7369 ename:text:out=null sal:decimal:out=null
set third_arg 0
send CALL_PROCEDURE
expect return_code 0
expect_sql "BEGIN         GET_EMP( :0,:1,:2); END; "
show args first_arg
expect arg ename SMITH
expect arg sal 800.00

# A function: its result goes into the record in third_arg.
set second_arg text HIRED
set first_arg args empno:long=7369
set third_arg arg hired:date:out=null
send CALL_PROCEDURE
expect return_code 0
expect_sql "BEGIN         :rc := HIRED( :0); END; "
show args third_arg
expect arg hired "1980-12-17 00:00:00"

# A LONG RAW value of 200 KiB: written in pieces under a savepoint (the
# type check comes first), then read back in pieces into a block of the
# pool in fourth_arg.  Only its length and first bytes are ever printed.
set first_arg blob 204800 pattern "EMPNO 7369 PHOTO"
set second_arg text PHOTO
set third_arg text EMP_PHOTOS
set text "where EMPNO = 7369"
set fourth_arg pool
set sixth_arg 1
send WRITE_BLOB
expect return_code 0
expect sql_code 0
expect result 1
expect_sql "select PHOTO from EMP_PHOTOS where EMPNO = 7369"
expect_sql "SAVEPOINT QS_BLOB_UPDATE"
expect_sql "update EMP_PHOTOS set PHOTO = :1 where EMPNO = 7369"
set text "from EMP_PHOTOS where EMPNO = 7369"
send READ_BLOB
expect return_code 0
expect_sql "select PHOTO from EMP_PHOTOS where EMPNO = 7369"
expect result_blob length 204800
expect result_blob same first_arg

# The borrower goes before its lender: once the lender has logged off, its
# cursor is gone and the borrower's disconnect fails, keeping its record.
context cursor
send DISCONNECT
expect return_code 0
context main
send DISCONNECT
expect return_code 0
