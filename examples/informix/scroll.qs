# A scroll cursor in positioned mode: with the DBParm Scroll the query is
# prepared and declared under the connection's scroll names, its rows are
# read into host variables and the fetches move first, next, prior and
# last over them, the cursor staying open at either end until CMD_CANCEL.
server scroll.json
driver ifx5

set dbparm "Scroll=1"
send LOGIN
expect return_code 0
set server_name ol_srv
set user_id bob
set db_pass secret
set database stores
send OPEN_DATABASE
expect return_code 0
send SET_POSITIONED_MODE
expect return_code 0

set text "select customer_num, lname, balance from customer where state = ? order by customer_num"
send PREPARE
expect return_code 0
expect_sql "select customer_num, lname, balance from customer where state = ? order by customer_num"
show calls
set first_arg values ?:text=CA
send BIND_VALUES
expect return_code 0
send EXECUTE_SELECT
expect return_code 0
expect_sql none
show calls
show inputs
send GET_COLUMN_COUNT
expect result 3
show calls
set column_array variables 3
send DESCRIBE_COLUMNS
expect return_code 0
send BIND_COLUMNS
expect return_code 0

send FETCH_FIRST
expect return_code 0
show variables
expect variable 1 101
fetch FETCH_NEXT limit 1
expect return_code 0
show calls
expect variable 2 Sadler
expect variable 3 NULL
fetch FETCH_NEXT limit 1
expect variable 1 103
send FETCH_PRIOR
expect return_code 0
show variables
show calls
expect variable 1 102
send FETCH_LAST
expect return_code 0
show variables
show calls
expect variable 1 104
expect variable 3 0.00
# Past the last row: no more rows (1), the variables keep row 104, and the
# cursor stays open behind its last row, so that a prior fetch reads that
# row again and the next one goes on back.
fetch FETCH_NEXT limit 1
expect return_code 1
show variables
send FETCH_PRIOR
expect return_code 0
expect variable 1 104
send FETCH_PRIOR
expect return_code 0
show variables
expect variable 1 103
# Before the first row there is none either.
send FETCH_FIRST
expect return_code 0
show calls
send FETCH_PRIOR
expect return_code 1
show variables
expect variable 1 101
show calls

# The cancel closes the cursor and frees it with its statement.
send CANCEL
expect return_code 0
show calls

send DISCONNECT
expect return_code 0
