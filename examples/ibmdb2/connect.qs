# Connecting to a DB2 for MVS server over the client's one database
# connection: the first connect starts the database manager, logs the user
# on and starts using the database.  The sign-on tells the platform and the
# authorization id, which becomes the user id, and a DB2/MVS server is asked
# whether its packages take the comma as the decimal point.  Then a commit
# and the disconnect, which ends the database connection: no other context
# counts on it.
server server.json
driver ibmdb2

set dbparm "qscatalogowner='QSCAT'"
send LOGIN
expect return_code 0
expect calls none

set user_id bob
set db_pass secret
set database MVSDB
send OPEN_DATABASE
expect return_code 0
expect dbms_handle 1
expect user_id BOB
expect_sql "SELECT COMMA FROM SYSIBM.SYSPACKAGE WHERE COLLID = 'QSR500  ' AND NAME = 'QSIBM1  ' "
show calls

# The platform, as the host reads it: DB2/MVS and SQL/DS answer 1 to code
# 81, DB2/MVS alone 0 to code 195; the comma makes a numeric format (250).
send FLAG_81
expect result 1
send FLAG_195
expect result 0
send FLAG_250
expect result 1
send GET_CATALOG_OWNER
expect result_text QSCAT

send COMMIT
expect return_code 0
expect sql_code 0
show calls

send DISCONNECT
expect return_code 0
show calls
