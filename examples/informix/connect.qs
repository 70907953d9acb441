# Connecting to an OnLine server and opening a database that keeps a log,
# with an isolation level, then committing and disconnecting.
# The connection comes with CMD_OPEN_DATABASE; CMD_LOGIN only makes the
# record and reads the options.
server server.json
driver ifx5

set dbparm "INET_SERVICE='turbo',INET_PROTOCOL='olsoctcp'"
send LOGIN
expect return_code 0
expect calls none

set server_name ol_srv
set user_id bob
set db_pass secret
set database stores
set lock "committed read"
send OPEN_DATABASE
expect return_code 0
expect dbms_handle 1
expect_sql " select owner from 'informix' . systables where tabname = ' VERSION'"
expect_sql " set isolation to committed read"
show calls

# The open ends with a commit, whose "not in a transaction" (-255) is no
# failure.  Work in the database is then a transaction of its own.
send BEGIN_TRANSACTION
expect return_code 0
show calls

send COMMIT
expect return_code 0
expect sql_code 0
show calls

send DISCONNECT
expect return_code 0
show calls
