# Logging in to a SQL Server, opening a database with an isolation level
# and a text size, asking who we are, filling a painter's type list, then
# committing and disconnecting.
# The login's notices (5701, 5703) are no failure; the login ends by asking
# the language's date order.
server server.json
driver mssql

set log_id bob
set log_pass secret
set server_name SRV
set dbparm "Appname='qs report',DBTEXTLIMIT=32000"

send LOGIN
expect return_code 0
expect_sql "select @@langid "
expect_sql "select dateformat from master.dbo.syslanguages where langid = 0"

set database sales
set lock rc
send OPEN_DATABASE
expect return_code 0
expect_sql "SET TRANSACTION ISOLATION LEVEL READ COMMITTED"
expect_sql "SET TEXTSIZE 32000"

send GET_CURRENT_USER
expect return_code 0
expect user_id bob
expect_sql "select USER_NAME(uid) from dbo.sysusers where SUSER_NAME(suid) = 'bob'"

# The table painter's type combo box (control 6601 of window 1, the page
# window this line makes) gets the driver's type names.
set syntax_window window 6601:COMBOBOX
set first_arg 0x000119C9
send TYPE_FILL_CONTROL
expect return_code 0
expect_sql none
show windows

send COMMIT
expect return_code 0
expect_sql "commit tran"

send DISCONNECT
expect return_code 0

# Every call the client library made for the driver, as connect.calls keeps
# them.
expect calls file
