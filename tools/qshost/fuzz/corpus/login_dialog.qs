# The interactive connect: the driver's login dialog opens with what the
# host's request holds, the user types a wrong password (the refusal is shown
# in a message box and the dialog stays), then the right one.  The password
# never reaches the trace; show dialogs prints it as stars.
server login_dialog.json
driver ora73

set first_arg record ConnectRequest connect_string="@T:orahost:ORCL" user=scott caption="Oracle Login" mode=4

dialog 1103
user type 313 wrong
user click 1
user answer OK
user replace 313 tiger
user enter
send CONNECT
expect return_code 0
expect message ""
expect log_id scott
expect server_name "@T:orahost:ORCL"
expect dialog 1103 result 1
expect dialog 1103 ran_out 0
expect dialog 1103 control 312 text scott
expect dialog 1103 control 313 text tiger
expect dialog 1103 control 1 enabled 1
expect boxes 1
expect box 1 text "ORA-01017: invalid username/password; logon denied"
expect box 1 caption "Oracle Login"
expect box 1 style 0x10
expect box 1 answer OK
expect_sql "SELECT qst_tnam FROM SYSTEM.qscattbl WHERE 1=2"
expect_sql "SELECT qsc_cnam FROM SYSTEM.qscatcol WHERE 1=2"
expect_sql "SELECT qsf_name FROM SYSTEM.qscatfmt WHERE 1=2"
expect_sql "SELECT qsv_name FROM SYSTEM.qscatvld WHERE 1=2"
expect_sql "SELECT qse_name FROM SYSTEM.qscatedt WHERE 1=2"
show dialogs

# Cancel at once: 999 with an empty message, and nothing is opened.
context second
set first_arg record ConnectRequest connect_string="@T:orahost:ORCL" user=scott caption="Oracle Login" mode=4
dialog 1103
user escape
send CONNECT
expect return_code 999
expect message ""
expect dialog 1103 result 0

context main
send DISCONNECT
expect return_code 0
