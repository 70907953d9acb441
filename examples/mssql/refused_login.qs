# A login with the wrong password: of the messages the refused login
# leaves (the server's 4002 at severity 14, the library's 10003 at
# severity 9), the driver reports the most severe.
server server.json
driver mssql

set log_id bob
set log_pass wrong
set server_name SRV

send LOGIN
expect return_code 4002
expect sql_code -1
expect message "Login failed."

# Without a login id and without a secure login nothing is sent.
set log_id ""
send LOGIN
expect return_code 10002
expect message "Invalid login id entered"
expect_sql none

# Disconnecting after a refused login is harmless.
send DISCONNECT
expect return_code 0
