# A query of mixed types read on both of the host's paths: by result
# columns (described into the column list, bound and fetched row by row)
# and into host variables.  Every value type of the server shows once:
# SMALLINT, INTEGER, DECIMAL(7,2) and DECIMAL(12,4) (packed, the second with
# its filler nibble), FLOAT, CHAR(4), VARCHAR(20), DATE, TIME and a
# TIMESTAMP with microseconds, with NULLs among them.  Each statement is a
# request on the context's section of package QSIBM4: started with the
# package's program id, one call, stopped.
server fetch.json
driver ibmdb2

send LOGIN
expect return_code 0
set user_id bob
set db_pass secret
set database SAMPLE
send OPEN_DATABASE
expect return_code 0

# The text reaches the server at the PREPARE into the first normal slot,
# section 7; the OPEN of that section's cursor sends it no text.
set text "SELECT QTY, STOCK, PRICE, TOTAL, WEIGHT, CODE, DESCR, SHIPPED, CUTOFF, PLACED FROM QS.ORDERS ORDER BY ORDER_NUM"
send PREPARE_SELECT
expect return_code 0
expect_sql "SELECT QTY, STOCK, PRICE, TOTAL, WEIGHT, CODE, DESCR, SHIPPED, CUTOFF, PLACED FROM QS.ORDERS ORDER BY ORDER_NUM"
show calls
send EXECUTE_SELECT
expect return_code 0
expect_sql none
show calls

# By result columns.  The DESCRIBE fills the driver's SQLDA (descriptor 3);
# the description is kept for the fetch (word_arg 1).
set word_arg 1
send DESCRIBE_RESULT
expect return_code 0
show calls
set result column_list
show result list ColumnEntry
send BIND_RESULT
expect return_code 0
expect calls none
# Every FETCH is a request of its own into the bound variables: the packed
# decimals into the host's decimal, the date, time and timestamp texts
# into the host's date-time record, the VARCHAR read after its length.
fetch FETCH limit 1
expect column QTY 12
expect column PRICE 249.50
expect column TOTAL 12345678.9012
expect column CODE "HRO "
expect column PLACED "1997-03-01 09:30:15.123456"
show calls
fetch FETCH limit 1
expect column STOCK NULL
expect column TOTAL -0.0001
expect column DESCR NULL
expect column SHIPPED NULL
expect column PLACED "1998-12-31 23:59:59.999999"
fetch FETCH
expect return_code 1
# At the end of the rows (SQLCODE 100) the cursor is closed and the slot
# given back.
show calls

# The same query into host variables: prepared again, into the same slot,
# since the end of the rows gave it back.
send PREPARE_SELECT
expect return_code 0
send EXECUTE_SELECT
expect return_code 0
send GET_COLUMN_COUNT
expect result 10
show calls
set column_array variables 10
send DESCRIBE_COLUMNS
expect return_code 0
expect calls none
expect variable 1 host_type 6
expect variable 2 host_type 5
expect variable 3 host_type 4
expect variable 4 scale 4
expect variable 6 returned_length 4
expect variable 7 host_type 2
expect variable 9 host_type 8
expect variable 10 host_type 9
send BIND_COLUMNS
expect return_code 0
fetch FETCH_NEXT limit 1
expect variable 3 249.50
expect variable 7 "baseball gloves"
expect variable 9 17:30:00
expect variable 10 "1997-03-01 09:30:15.123456"
fetch FETCH_NEXT
expect return_code 1
show calls

send DISCONNECT
expect return_code 0
