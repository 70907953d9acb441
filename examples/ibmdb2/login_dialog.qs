# The login dialog of the connect loop.  It lists the aliases of the
# client's database directory; the user types a user id and a password and
# picks a database.  The password never reaches a box; show dialogs prints
# it as stars.  Then "Catalog ..." opens the Catalog Database dialog on the
# directory entry of the selected database, SALES: the user catalogues it
# under a new alias, the list is read again with the new alias selected,
# and the connect goes to it.  Cataloging is allowed: the PATH the test
# runs with names the client's dbdrqlib.
server server.json
driver ibmdb2

set dbms_name IBMDB2
set first_arg record ConnectRequest database=SALES user_id=ann db_pass=pw caption="DB2 Login" mode=4

# A database picked from the directory; the names keep their case.
dialog 1104
user replace 420 bob
user replace 421 secret
user click 425
user select 422 MVSDB
user click 423
send CONNECT
expect return_code 0
expect message ""
expect dbms_handle 1
expect user_id BOB
expect database MVSDB
expect dialog 1104 result 1
expect dialog 1104 ran_out 0
expect dialog 1104 control 422 selection MVSDB
expect boxes 0
show calls
show dialogs

send DISCONNECT
expect return_code 0

# One catalogued through the Catalog Database dialog, then connected to.
dialog 1104
user click 424
user replace 420 ann
user replace 421 pw
user click 423
dialog 1105
user replace 402 PAYROLL
user replace 404 "Payroll on OS/2"
user click 409
send CONNECT
expect return_code 0
expect message ""
expect dbms_handle 1
expect user_id ANN
expect database PAYROLL
expect dialog 1105 result 1
expect dialog 1105 control 401 text SALES
expect dialog 1105 control 403 text os2srv
expect dialog 1104 result 1
expect dialog 1104 control 422 selection PAYROLL
expect boxes 0
show calls
show dialogs

send DISCONNECT
expect return_code 0
