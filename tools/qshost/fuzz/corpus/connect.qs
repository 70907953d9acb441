# Logging on to an Oracle server, opening the database, asking who we are,
# then committing and logging off.  GET_CURRENT_USER also asks the server
# whether the user holds the DBA role.
server server.json
driver ora73

set log_id scott
set log_pass tiger
set server_name "@T:orahost:ORCL"
set dbparm "Block=50,StaticBind='No',Date='''DD-MON-YYYY'''"

send LOGIN
expect return_code 0
expect sql_code 0

send OPEN_DATABASE
expect return_code 0

send GET_CURRENT_USER
expect return_code 0
expect user_id scott
expect_sql "SELECT * FROM SYS.SESSION_ROLES WHERE ROLE = 'DBA'"

send COMMIT
expect return_code 0

send DISCONNECT
expect return_code 0

# Every call the client library made for the driver, as connect.calls keeps
# them (a build whose calls differ would have connect.ora72.calls).
expect calls file
