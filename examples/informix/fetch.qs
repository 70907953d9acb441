# A query of mixed types with two bound values, read on both of the host's
# paths: by result columns (described into the column list, laid out and
# fetched row by row) and into host variables.  Every column type of the
# server shows once: SMALLINT, INTEGER, SERIAL, DECIMAL(8,2), MONEY(10,2),
# FLOAT, SMALLFLOAT, CHAR(6), VARCHAR(20), DATE, DATETIME YEAR TO SECOND
# and INTERVAL DAY(3) TO SECOND, with NULLs among them.
server fetch.json
driver ifx5

send LOGIN
expect return_code 0
set server_name ol_srv
set user_id bob
set db_pass secret
set database stores
send OPEN_DATABASE
expect return_code 0

# The text reaches the server at PREPARE; the values go with the cursor's
# OPEN, the number as a 32-bit integer, the date as the client's day
# number.
set text "select qty, stock, order_num, price, total, weight, ratio, code, descr, ship_date, placed, lead_time from orders where order_num > ? and (ship_date is null or ship_date < ?) order by order_num"
send PREPARE
expect return_code 0
expect_sql "select qty, stock, order_num, price, total, weight, ratio, code, descr, ship_date, placed, lead_time from orders where order_num > ? and (ship_date is null or ship_date < ?) order by order_num"
show calls
set first_arg values ?:long=1000 ?:date=2000-01-01
send BIND_VALUES
expect return_code 0
show calls

# By result columns.  The description is kept for the fetch (word_arg 1).
set word_arg 1
send DESCRIBE_RESULT
expect return_code 0
set result column_list
show result list ColumnEntry
send BIND_RESULT
expect return_code 0
send EXECUTE_SELECT
expect return_code 0
expect_sql none
show calls
show inputs
# The values: decimals into the host's decimal, the date and the
# date-time into the host's date-time record, the interval as its text.
# The column list keeps MONEY as the client's text ("$2994.00") under host
# type 17, which the host reads as a decimal: the total shows as 0 here,
# while the host-variable path below reads it into the decimal.
fetch FETCH limit 1
expect column price 249.50
expect column ship_date 1997-03-05
expect column placed "1997-03-01 09:30:15"
expect column lead_time "4 06:30:00"
fetch FETCH limit 1
expect column stock NULL
expect column descr NULL
expect column ship_date NULL
fetch FETCH
expect return_code 1
# At the end of the rows the cursor is closed and freed with its statement.
show calls

# The same query into host variables: the statement is prepared again,
# since the end of the rows freed it with its cursor.
send PREPARE
expect return_code 0
expect_sql "select qty, stock, order_num, price, total, weight, ratio, code, descr, ship_date, placed, lead_time from orders where order_num > ? and (ship_date is null or ship_date < ?) order by order_num"
set first_arg values ?:long=1000 ?:date=2000-01-01
send BIND_VALUES
expect return_code 0
send EXECUTE
expect return_code 0
show inputs
send GET_COLUMN_COUNT
expect result 12
set column_array variables 12
send DESCRIBE_COLUMNS
expect return_code 0
expect variable 4 host_type 4
expect variable 5 host_type 17
expect variable 11 host_type 9
expect variable 12 host_type 1
send BIND_COLUMNS
expect return_code 0
fetch FETCH_NEXT limit 1
expect variable 5 2994.00
expect variable 12 "4 06:30:00"
fetch FETCH_NEXT
expect return_code 1
show calls

send DISCONNECT
expect return_code 0
