# The administration dialogs.  Maintain Logins (1105) lists the server's
# logins from master and switches back to the context's database; New
# opens Create Login (1106), whose OK creates the login with sp_addlogin,
# the password typed twice; the new login is added to the list and chosen.
# The password reaches the server only: what the host shows of the
# statement ("sql>" lines) masks it, and show dialogs prints stars.
server admin.json
driver mssql

set log_id sa
set log_pass secret
set server_name SRV
set database sales
send LOGIN
expect return_code 0
send OPEN_DATABASE
expect return_code 0

# Maintain Logins: New, then Done.
set first_arg record AdminDialogRequest menu_id=4810
dialog 1105
user click 317
user click 2
dialog 1106
user type 312 clerk
user type 313 "on duty"
user type 314 "on duty"
user click 1
send OPEN_ADMIN_DIALOG
expect return_code 0
expect dialog 1106 result 1
expect dialog 1105 result 0
expect dialog 1105 caption "Maintain Logins"
expect dialog 1105 control 315 selection clerk
expect dialog 1105 control 316 enabled 1
expect dialog 1105 control 310 enabled 1
expect boxes 0
expect_sql "use [master] "
expect_sql "select name from syslogins"
expect_sql "use [sales] "
expect_sql "sp_addlogin 'clerk', 'on duty'"
show dialogs
show calls

send DISCONNECT
expect return_code 0
