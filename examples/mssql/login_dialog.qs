# The interactive connect: the Login dialog opens with what the host's
# request holds; the user types a wrong password (the refusal is shown in a
# message box and the dialog stays), then the right one and an application
# name, which goes into the DBParm quoted.  The Change Database dialog then
# lists the server's databases and the user picks one.  The password never
# reaches the trace; show dialogs prints it as stars.  Once the database
# is current, the repository's tables are looked for: all five are there.
server login_dialog.json
driver mssql

set dbms_name MSSQL
set first_arg record ConnectRequest connect_string=SRV user=bob caption="SQL Server Login" mode=4

dialog 1104
user type 313 wrong
user click 1
user answer OK
user replace 313 secret
user type 390 "Bob's report"
user enter
dialog 1103
user double_click 303 sales
send CONNECT
expect return_code 0
expect message ""
expect server_name SRV
expect log_id bob
expect database sales
expect dbparm "appname='Bob''s report',host="
expect_sql "select @@langid "
expect_sql "select dateformat from master.dbo.syslanguages where langid = 0"
expect_sql "sp_databases"
expect_sql "select object_id(\"dbo.qscattbl\"), object_id(\"dbo.qscatcol\"), object_id(\"dbo.qscatfmt\"), object_id(\"dbo.qscatvld\"), object_id(\"dbo.qscatedt\")"
expect catalog_off 0
expect dialog 1104 result 1
expect dialog 1104 ran_out 0
expect dialog 1104 control 313 text secret
expect dialog 1103 result 1
expect dialog 1103 control 303 selection sales
expect boxes 1
expect box 1 text "Login failed."
expect box 1 caption "SQL Server Login"
expect box 1 style 0x10
expect box 1 answer OK
show dialogs

send DISCONNECT
expect return_code 0
