# Inserting into a table whose order_num is a SERIAL column: the 0 asks
# the server for the next number, which the client hands back after the
# EXECUTE (SQLERRD[1]).  The driver keeps it as text in serial_text and
# answers it to CMD_GET_IDENTITY_VALUE in the host's 32-bit record, beside
# the rows affected.
server serial.json
driver ifx5

send LOGIN
expect return_code 0
set server_name ol_srv
set user_id bob
set db_pass secret
set database stores
send OPEN_DATABASE
expect return_code 0
send BEGIN_TRANSACTION
expect return_code 0

# Bound values: the date goes as the client's day number, the decimal as
# its text and the NULL as a text the client marks as NULL.  A bound
# statement stays prepared after its EXECUTE until CMD_FREE_BINDS.
set text "insert into orders (order_num, order_date, customer_num, ship_weight, ship_instruct) values (0, ?, ?, ?, ?)"
send PREPARE
expect return_code 0
expect_sql "insert into orders (order_num, order_date, customer_num, ship_weight, ship_instruct) values (0, ?, ?, ?, ?)"
set first_arg values ?:date=1998-05-20 ?:long=104 ?:decimal=20.40 ?:text=null
send BIND_VALUES
expect return_code 0
show calls
send EXECUTE
expect return_code 0
expect serial_text 1005
show calls
show inputs
send ROWS_AFFECTED
expect result 1
set first_arg record HostLong value=0
send GET_IDENTITY_VALUE
expect result 1
expect calls none
set result first_arg
show result HostLong
expect result HostLong value 1005
# A bookkeeping command: return_code and result stay as they were.
send FREE_BINDS
expect return_code 0
show calls

# The same without bound values: the statement is freed after its
# EXECUTE, and the number and the count are still those of the EXECUTE.
set text "insert into orders (order_num, order_date, customer_num) values (0, today, 106)"
send EXECUTE_IMMEDIATE
expect return_code 0
expect_sql "insert into orders (order_num, order_date, customer_num) values (0, today, 106)"
expect serial_text 1006
show calls
send ROWS_AFFECTED
expect result 1
set first_arg record HostLong value=0
send GET_IDENTITY_VALUE
expect result 1
set result first_arg
expect result HostLong value 1006

send COMMIT
expect return_code 0
send DISCONNECT
expect return_code 0
