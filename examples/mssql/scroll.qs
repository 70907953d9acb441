# Scrolling a keyset cursor through host variables.  A second context
# shares the login's connection as a cursor connection, as the host's
# embedded SQL cursors do; its SELECT opens a server cursor, whose columns
# are described and bound (the indicator is each value's length output),
# and the scrolling fetches move over its five rows.
server scroll.json
driver mssql

set log_id bob
set log_pass secret
set server_name SRV
set dbparm "CursorScroll='Keyset'"
send LOGIN
expect return_code 0

# The host hands the cursor context the connection's handle.
context cursor
set dbms_handle 1
set first_arg context main
send SHARE_CONNECTION
expect return_code 0
set text "select id, name, pay from staff order by id"
send EXECUTE
expect return_code 0
expect_sql none
show calls
send GET_COLUMN_COUNT
expect result 3
set column_array variables 3
send DESCRIBE_COLUMNS
expect return_code 0
send BIND_COLUMNS
expect return_code 0

send FETCH_FIRST
show variables
expect return_code 0
expect variable 1 1
expect variable 2 Adams
expect variable 3 1200.50
send FETCH_LAST
show variables
expect return_code 0
expect variable 1 5
send FETCH_PRIOR
show variables
expect return_code 0
expect variable 1 4
# Relative and absolute fetches ask for row 0: relative 0 is the current
# row again, absolute 0 is no row (3), and the variables keep row 4.
send FETCH_RELATIVE
show variables
expect return_code 0
expect variable 1 4
send FETCH_ABSOLUTE
show variables
expect return_code 3
expect variable 1 4
send FETCH_FIRST
show variables
expect variable 1 1
fetch FETCH_NEXT limit 1
expect return_code 0
expect variable 2 Baker
expect variable 3 NULL
# After the last row the next fetch answers 3, and the one after it too,
# without asking the cursor.
send FETCH_LAST
show variables
expect variable 1 5
fetch FETCH_NEXT limit 1
expect return_code 3
fetch FETCH_NEXT limit 1
expect return_code 3
show calls

send DISCONNECT
expect return_code 0
context main
send DISCONNECT
expect return_code 0
