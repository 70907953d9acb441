# The administration dialogs of the Informix driver in the database stores.
# The host menu gets Table Security, Create User and Existing Users; only
# the catalog's owner, informix, may use the two user items, so bob sees
# them grey.  Levels and privileges are granted and revoked with PREPARE,
# EXECUTE and FREE of the statement text, and committed when the dialog
# has run them all.
server admin.json
driver ifx5

send LOGIN
set server_name ol_srv
set user_id bob
set db_pass secret
set database stores
send OPEN_DATABASE
expect return_code 0

set word_arg menu
send ADD_ADMIN_MENU
expect return_code 0
expect_sql none
show menus
set word_arg 0

# Create User (1100): a name is typed, Resource chosen: CONNECT first, then
# RESOURCE, once sysusers has no row for carol.
set first_arg record AdminDialogRequest menu_id=4810
dialog 1100
user type 1003 carol
user click 1006
user click 1
send OPEN_ADMIN_DIALOG
expect return_code 0
expect dialog 1100 result 1
expect boxes 0
expect_sql " select usertype from 'informix' . sysusers where username = ?"
expect_sql "GRANT CONNECT  TO carol"
expect_sql "GRANT RESOURCE  TO carol"
show dialogs
show calls

# A name goes bare into GRANT, so one that is no identifier is refused with
# a box before any statement: "a,b" would name two users.
dialog 1100
user type 1003 a,b
user click 1
user click 2
send OPEN_ADMIN_DIALOG
expect return_code 0
expect dialog 1100 result 2
expect boxes 1
expect_sql none
show dialogs

# Existing Users (1101): dave, who has RESOURCE, is modified to DBA in
# Modify User (1100 again, its name fixed and RESOURCE chosen at first).
set first_arg record AdminDialogRequest menu_id=4811
dialog 1101
user select 1002 dave
user click 1
dialog 1100
user click 1007
user click 1
send OPEN_ADMIN_DIALOG
expect return_code 0
expect dialog 1101 result 1
expect dialog 1100 caption "Modify User"
expect dialog 1100 result 1
expect boxes 0
expect_sql " select username from 'informix' . sysusers"
expect_sql " select usertype from 'informix' . sysusers where username = ?"
expect_sql "GRANT DBA  TO dave"
show dialogs

# Table Security (1102): ann's items is listed as ann.items, bob's own
# orders by name.  With carol alone the boxes show her systabauth row
# (update and insert); with dave added they go to the third state, which
# changes nothing.  Select ticked once grants it to both, no REVOKE; Done
# commits.
set first_arg record AdminDialogRequest menu_id=4812
dialog 1102
user select 1002 carol
user select 1002 dave
user click 1013
user click 1
send OPEN_ADMIN_DIALOG
expect return_code 0
expect dialog 1102 result 1
expect dialog 1102 control 1013 check 1
expect dialog 1102 control 1012 check 2
expect boxes 0
expect_sql " select owner , tabname , ncols , tabtype , tabid from 'informix' . systables WHERE 'informix' . systables . tabname <> ' VERSION'"
expect_sql " select username from 'informix' . sysusers"
expect_sql " select colname , coltype , collength , colno from 'informix' . syscolumns where tabid = ? order by colno"
expect_sql " select type , default from 'informix' . sysdefaults where tabid = ? and colno = ?"
expect_sql " select type , default from 'informix' . sysdefaults where tabid = ? and colno = ?"
expect_sql " select tabauth , tabid from 'informix' . systabauth where grantor = ? and grantee = ? and tabid = ( select tabid from 'informix' . systables where 'informix' . systables . tabname = ? and 'informix' . systables . owner = ? )"
expect_sql "GRANT SELECT ON 'ann'.items TO carol, dave"
show dialogs
show calls

send DISCONNECT
expect return_code 0
