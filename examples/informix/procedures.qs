# Stored procedures (procedures.json): the procedures of the database from
# the system catalog, the text of one read in chunks and the parameters
# declared in it, and a remote procedure call that hands back three values:
# the first into the result record, the others into the output arguments.
server procedures.json
driver ifx5

send LOGIN
expect return_code 0
set server_name ol_srv
set user_id bob
set db_pass secret
set database stores
send OPEN_DATABASE
expect return_code 0

# Names and owners come without the blanks of their catalog columns.
send LIST_PROCEDURES
expect return_code 0
show calls
show result list ProcedureEntry
expect result list 1 ProcedureEntry name order_totals
expect result list 2 ProcedureEntry procedure_owner informix

# The text in two chunks of the catalog, as CR LF lines, without the ";"
# that ends it.
set first_arg record KeyEntry name=order_totals
send GET_PROCEDURE_TEXT
expect return_code 0
show calls
show texts

# The parameters as the text declares them: region char(8), since date.
send DESCRIBE_PROCEDURE
expect return_code 0
set result column_list
show result list ColumnEntry

# The call: a text with an apostrophe, a date sent as a DATETIME at
# midnight, and the output arguments' own values.
set second_arg text order_totals
set first_arg args region:text="north'east" since:date=1997-01-01 balance:decimal:out=0 last:text:out=""
set third_arg arg n:long=0
send CALL_PROCEDURE
expect return_code 0
show calls
show args first_arg
show args third_arg
expect arg n 12

# A name that is no [owner.]identifier never reaches the server.
set second_arg text "order_totals(1);drop table orders"
send CALL_PROCEDURE
expect return_code 999
expect calls none

send DISCONNECT
expect return_code 0
