# A batch of two SELECTs of mixed types read through both result sets on
# the painters' column-list path.  PREPARE_SELECT runs the batch up to its
# first result; DESCRIBE_RESULT lists the columns, qshost gives each a
# buffer and BIND_RESULT binds them; each FETCH_NEXT_RESULT converts one
# row into the host's forms (dates into the host's record, money and
# decimals into host decimals, text behind its 4-byte length, the
# timestamp as "0x" and its hex digits).  At the end of the first result
# it answers 1 and makes the second current, which is described and bound
# anew; at the end of the second it answers 3.
server fetch.json
driver mssql

set log_id bob
set log_pass secret
set server_name SRV
send LOGIN
expect return_code 0

set text "select id, qty, grade, price, cost, rate, shipped, booked, code, name, active, tag from orders select id, note, fee, ratio, timestamp from notes"
set word_arg 1
send PREPARE_SELECT
expect return_code 0
expect_sql "select id, qty, grade, price, cost, rate, shipped, booked, code, name, active, tag from orders select id, note, fee, ratio, timestamp from notes"

send DESCRIBE_RESULT
expect return_code 0
expect_sql none
send BIND_RESULT
expect return_code 0

send FETCH_NEXT_RESULT
expect return_code 0
show row
expect column id 1
expect column qty 12
expect column grade 200
expect column price 1234.50
expect column cost -1.5000
expect column rate 0.25
expect column shipped "1997-10-29 11:12:59"
expect column booked "2079-06-06 23:59:00"
expect column code AB12
expect column name "first order"
expect column active 1
expect column tag 4:0xDEADBEEF

# NULLs leave their buffers as they were; an empty text reads as NULL.
send FETCH_NEXT_RESULT
expect return_code 0
show row
expect column qty NULL
expect column grade 0
expect column price NULL
expect column cost 922337203685477.5807
expect column rate -0.001
expect column shipped NULL
expect column booked "1900-01-01 00:00:00"
expect column code NULL
expect column name NULL
expect column active 0
expect column tag NULL

send FETCH_NEXT_RESULT
expect return_code 1
expect sql_code 100

send DESCRIBE_RESULT
expect return_code 0
send BIND_RESULT
expect return_code 0

send FETCH_NEXT_RESULT
expect return_code 0
show row
expect column id 7
expect column note "19:0x63616C6C206261636B206F6E204D6F6E646179"
expect column fee -0.0001
expect column ratio 0.5
expect column timestamp 0x00000000000007D1

send FETCH_NEXT_RESULT
expect return_code 0
show row
expect column note NULL
expect column fee NULL
expect column ratio NULL
expect column timestamp 0x0000000000000FA0

send FETCH_NEXT_RESULT
expect return_code 3
expect sql_code 100
expect_sql none

send COMMIT
expect return_code 0
expect_sql "commit tran"

send DISCONNECT
expect return_code 0
