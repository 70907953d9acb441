# A login with the wrong password: the server refuses it and the driver
# hands the host Oracle's error number and message.
server server.json
driver ora73

set log_id scott
set log_pass wrong
set server_name "@T:orahost:ORCL"

send LOGIN
expect return_code 1017
expect sql_code -1
expect message "ORA-01017: invalid username/password; logon denied"

# Disconnecting after a refused login is harmless.
send DISCONNECT
expect return_code 0
