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

# Maintain Users (1109): choosing sales makes it current and lists its
# users (sp_helpuser); Add User opens Create User (1110), which offers the
# logins that are no user of sales yet and the groups with public chosen;
# the login chosen is proposed as the user's name and the user goes into
# clerks.  Change Group (1114) then offers every group but the user's own
# and moves the user to managers.  Done makes sales, the context's own
# database, current again.
set first_arg record AdminDialogRequest menu_id=4813
dialog 1109
user select 321 sales
user click 341
user click 343
user click 2
dialog 1110
user select 315 clerk
user select 320 clerks
user click 1
dialog 1114
user select 320 managers
user click 1
send OPEN_ADMIN_DIALOG
expect return_code 0
expect dialog 1110 result 1
expect dialog 1110 control 350 text clerk
expect dialog 1114 result 1
expect dialog 1109 result 0
expect dialog 1109 caption "Maintain Users"
expect dialog 1109 control 340 selection clerk
expect dialog 1109 control 330 text managers
expect boxes 0
expect_sql "sp_databases"
expect_sql "use [sales] "
expect_sql "sp_helpuser"
expect_sql "select m.name from master.dbo.syslogins m where m.suid not in  (select sysusers.suid from sysusers) "
expect_sql "sp_helpgroup"
expect_sql "sp_adduser 'clerk', 'clerk', 'clerks'"
expect_sql "sp_helpgroup"
expect_sql "sp_changegroup 'managers', 'clerk'"
expect_sql "use [sales] "
show dialogs

# Table Security (1102): the group clerks, then the table orders.  What
# sp_helprotect reports shows Insert granted through public and Select
# through clerks' own grant; Delete is ticked and Insert cleared, and Done
# grants the one and revokes the other, names bracketed.  The login sa
# is the database's owner, dbo, whose own tables are listed by name.
send GET_CURRENT_USER_2
expect return_code 0
expect_sql none
set first_arg record AdminDialogRequest menu_id=4811
dialog 1102
user select 340 clerks
user select 365 orders
user click 361
user click 362
user click 1
send OPEN_ADMIN_DIALOG
expect return_code 0
expect dialog 1102 result 1
expect dialog 1102 control 340 selection clerks
expect dialog 1102 control 361 check 1
expect dialog 1102 control 362 check 0
expect dialog 1102 control 363 check 1
expect dialog 1102 control 364 check 0
expect boxes 0
expect_sql "exec sp_tables "
expect_sql "sp_helpgroup"
expect_sql "sp_helpuser"
expect_sql "sp_columns @table_name = \"orders\", @table_owner = \"dbo\""
expect_sql "sp_helprotect \"dbo.orders\""
expect_sql "GRANT DELETE ON [dbo].[orders] TO [clerks]"
expect_sql "REVOKE INSERT ON [dbo].[orders] FROM [clerks]"

# Commands Security (1115): clerks' id, then the rows of sysprotects for
# public (uid 0) and clerks; CREATE TABLE comes through public and CREATE
# RULE is clerks' own.  CREATE VIEW is ticked and Done grants it.
set first_arg record AdminDialogRequest menu_id=4814
dialog 1115
user select 340 clerks
user click 381
user click 1
send OPEN_ADMIN_DIALOG
expect return_code 0
expect dialog 1115 result 1
expect dialog 1115 control 380 check 1
expect dialog 1115 control 381 check 1
expect dialog 1115 control 382 check 0
expect dialog 1115 control 383 check 1
expect boxes 0
expect_sql "sp_helpgroup"
expect_sql "sp_helpuser"
expect_sql "select user_id('clerks')"
expect_sql "select uid, action, protecttype from dbo.sysprotects where  (uid = 0  or uid = 16384 ) "
expect_sql "GRANT CREATE VIEW  TO [clerks]"

send DISCONNECT
expect return_code 0
