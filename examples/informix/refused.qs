# Connects the server refuses.  A refused login leaves the client without a
# connection, and the driver answers with its own text for the failed
# GetConnect; a refused database comes back with the client's text, its
# argument in place and the ISAM error after it.
server server.json
driver ifx5

send LOGIN
expect return_code 0

set server_name ol_srv
set user_id bob
set db_pass wrong
set database stores
send OPEN_DATABASE
expect return_code 999
expect sql_code -1
expect message "The Informix GetConnect function Failed."
show calls

set db_pass secret
set database payroll
send OPEN_DATABASE
expect return_code -329
expect sql_code -1
expect message "SQL error -329 : Database not found or no system permission for (payroll). has occurred. ISAM error -111: ISAM error: no record found. "
show calls

send DISCONNECT
expect return_code 0
show calls
