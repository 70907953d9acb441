# A positioned UPDATE and DELETE on the current row of a cursor slot.  A
# second transaction object shares the connection of the first: its query
# takes the first positioned slot, section 2 of package QSIBM4, whose
# cursor is CurCursor1, and its rows are read into host variables.  An
# UPDATE or DELETE whose cursor name is the one the slot was opened under
# is prepared in section 1 with " WHERE CURRENT OF CurCursor1" after its
# text (a final ';' blanked) and executed there, on the row the cursor
# stands on.
server positioned.json
driver ibmdb2

send LOGIN
expect return_code 0
set user_id bob
set db_pass secret
set database SAMPLE
send OPEN_DATABASE
expect return_code 0

context staff
set first_arg context main
send SHARE_CONNECTION
expect return_code 0
send OPEN_DATABASE
expect return_code 0
expect calls none

# The cursor name is recorded in the slot at the OPEN.
set cursor_name staff_cursor
set text "SELECT ID, NAME, SALARY FROM QS.STAFF WHERE DEPT = 20 FOR UPDATE OF SALARY"
send PREPARE_SELECT
expect return_code 0
expect_sql "SELECT ID, NAME, SALARY FROM QS.STAFF WHERE DEPT = 20 FOR UPDATE OF SALARY"
show calls
send EXECUTE_SELECT
expect return_code 0
show calls
send GET_COLUMN_COUNT
expect result 3
show calls
set column_array variables 3
send DESCRIBE_COLUMNS
expect return_code 0
send BIND_COLUMNS
expect return_code 0
fetch FETCH_NEXT limit 1
expect variable 1 10
show calls

# The UPDATE of the first row.
set text "UPDATE QS.STAFF SET SALARY = SALARY * 1.1;"
send PREPARE
expect return_code 0
expect_sql "UPDATE QS.STAFF SET SALARY = SALARY * 1.1  WHERE CURRENT OF CurCursor1"
show calls
send EXECUTE
expect return_code 0
show calls
send ROWS_AFFECTED
expect result 1

# The DELETE of the second, in one command; the cursor name is matched
# without regard to case.
fetch FETCH_NEXT limit 1
expect variable 2 Pernal
set cursor_name STAFF_CURSOR
set text "DELETE FROM QS.STAFF"
send EXECUTE_IMMEDIATE
expect return_code 0
expect_sql "DELETE FROM QS.STAFF WHERE CURRENT OF CurCursor1"
show calls

# The rest of the rows: the positioned cursor stays open at their end,
# until the cancel closes it and gives the slot back.
fetch FETCH_NEXT
expect return_code 1
show calls
send CANCEL
expect return_code 0
show calls

context main
send COMMIT
expect return_code 0
show calls
send DISCONNECT
expect return_code 0
