# Connects that end without a connection.  A wrong password comes back with
# the client's text; an alias the directory does not hold with the driver's
# own text, as the client has none; with no login attempts the user is not
# asked again.  While the one database connection of the process is open,
# another context asking for another database is refused: the connection
# cannot serve it.
server server.json
driver ibmdb2

set dbparm "LoginAttempts=0"
send LOGIN
set user_id bob
set db_pass wrong
set database MVSDB
send OPEN_DATABASE
expect return_code -30082
expect sql_code -1
expect dbms_handle 0
show calls

set db_pass secret
set database NOSUCH
send OPEN_DATABASE
expect return_code -1013
expect sql_code -1
show calls

set database MVSDB
send OPEN_DATABASE
expect return_code 0
expect dbms_handle 1

context second
set dbparm "LoginAttempts=0"
send LOGIN
set user_id ann
set db_pass secret
set database SALES
send OPEN_DATABASE
expect return_code 999
expect message "The database connection of this application is open to another database or for another user."
expect dbms_handle 0
show calls
send DISCONNECT
expect calls none

context main
send DISCONNECT
expect return_code 0
show calls
