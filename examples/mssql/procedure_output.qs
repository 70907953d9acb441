# A stored procedure with OUTPUT parameters, run through an EXECUTE
# statement (procedure_output.json).  order_totals counts the orders of a
# region into @orders and sums them into @amount, and returns a status.
# On a context that shares the login's connection (as the host's embedded
# SQL does) the driver rewrites the statement into one batch: it declares a
# variable for every output value, typed as the procedure's parameter is
# (asked of the server), assigns the literal given, runs the statement with
# the variables and selects them, so that the values come back as one row.
server procedure_output.json
driver mssql

set log_id bob
set log_pass secret
set server_name SRV
send LOGIN
expect return_code 0
expect dbms_handle 1

# The host hands the sharing context the connection's handle itself.
context cursor
set dbms_handle 1
set first_arg context main
send SHARE_CONNECTION
expect return_code 0
send OPEN_DATABASE
expect return_code 0

# The literal 0 goes into @P003 (the third parameter, the status counting
# as the first); @amount is declared under its own name.
set text "exec @rc = order_totals @region = 'north', @orders = 0 OUTPUT, @amount = @amount OUTPUT"
send EXECUTE
expect return_code 0
expect_sql "select object_id('order_totals')"
expect_sql "select type, length from syscolumns where id = 1205 and name = '@orders'"
expect_sql "select object_id('order_totals')"
expect_sql "select type, length from syscolumns where id = 1205 and name = '@amount'"
expect_sql "DECLARE @rc int, @P003 int, @amount money SELECT @P003 = 0 exec @rc = order_totals @region = 'north' , @orders = @P003 output , @amount = @amount output SELECT @rc, @P003, @amount "

# The results without columns (the assignment's, the procedure's) are
# read past; the row of the status and the output values is fetched.
send DESCRIBE_RESULT
expect return_code 0
send BIND_RESULT
expect return_code 0
send FETCH
expect return_code 0
show row
expect return_code 0
fetch FETCH
expect return_code 1
expect sql_code 100

# Without an OUTPUT parameter or a status the statement goes as it is.
set text "exec order_totals @region = 'south'"
send EXECUTE
expect return_code 0
expect_sql "exec order_totals @region = 'south'"

send DISCONNECT
expect return_code 0

# On the login connection, where the painters run their statements, the
# statement goes as it is, without the row of output values; the batch is
# still made (the types asked), and dropped with the next statement.
context main
set text "exec @rc = order_totals @region = 'north', @orders = 0 OUTPUT, @amount = @amount OUTPUT"
send EXECUTE
expect return_code 0
expect_sql "select object_id('order_totals')"
expect_sql "select type, length from syscolumns where id = 1205 and name = '@orders'"
expect_sql "select object_id('order_totals')"
expect_sql "select type, length from syscolumns where id = 1205 and name = '@amount'"
expect_sql "exec @rc = order_totals @region = 'north', @orders = 0 OUTPUT, @amount = @amount OUTPUT"

send COMMIT
expect return_code 0
expect_sql "commit tran"
send DISCONNECT
expect return_code 0
