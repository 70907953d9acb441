# The administration dialogs: a new user is created through Oracle Users
# (201) and User Definition (204), then given SELECT on a table through
# Table Security (1102).  Names and the password are sent as delimited
# identifiers; the password never reaches the host's trace ("trace>" lines).
server admin.json
driver ora73

set log_id scott
set log_pass tiger
set server_name "@T:orahost:ORCL"
send LOGIN
expect return_code 0
send OPEN_DATABASE
expect return_code 0

# Oracle Users: New opens User Definition; OK creates the user and the list
# is read again; Done ends the user manager.
set first_arg record AdminDialogRequest menu_id=4813
dialog 201
user click 102
user click 2
dialog 204
user type 101 clerk
user type 102 "on duty"
user click 1
send OPEN_ADMIN_DIALOG
expect return_code 0
expect dialog 204 result 1
expect dialog 201 result 2
expect dialog 201 caption "Oracle Users"
expect boxes 0
expect_sql "SELECT USERNAME FROM SYS.ALL_USERS"
expect_sql "CREATE USER \"CLERK\" IDENTIFIED BY \"ON DUTY\""
expect_sql "SELECT USERNAME FROM SYS.ALL_USERS"

# Table Security: the new user and the first table, SELECT ticked, OK.
set first_arg record AdminDialogRequest menu_id=4816
dialog 1102
user select 1002 CLERK
user click 1013
user click 1
send OPEN_ADMIN_DIALOG
expect return_code 0
expect dialog 1102 result 1
expect dialog 1102 control 1016 selection scott.emp
expect dialog 1102 control 1013 check 1
expect dialog 1102 control 1008 check 0
expect dialog 1102 control 1017 enabled 0
expect boxes 0
expect_sql "SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM SYS.ALL_CATALOG WHERE OWNER <> 'SYS' AND TABLE_TYPE IN ('TABLE','VIEW')"
expect_sql "SELECT S.OWNER, S.SYNONYM_NAME FROM SYS.ALL_SYNONYMS S, SYS.ALL_OBJECTS O WHERE (S.TABLE_OWNER <> 'SYS' AND  O.OBJECT_NAME = S.TABLE_NAME AND  O.OWNER = S.TABLE_OWNER AND  O.OBJECT_TYPE IN ('VIEW','TABLE')) UNION SELECT Q.OWNER, Q.SYNONYM_NAME FROM SYS.ALL_SYNONYMS Q WHERE (Q.TABLE_OWNER <> 'SYS' AND  Q.DB_LINK IS NOT NULL)"
expect_sql "SELECT USERNAME FROM SYS.ALL_USERS"
expect_sql "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH,  DATA_PRECISION,  DATA_SCALE, NULLABLE, COLUMN_ID, DATA_DEFAULT FROM SYS.ALL_TAB_COLUMNS WHERE TABLE_NAME = 'EMP' AND OWNER = 'SCOTT' ORDER BY COLUMN_ID"
expect_sql "SELECT PRIVILEGE FROM SYS.DBA_TAB_PRIVS WHERE  OWNER = 'SCOTT' AND GRANTEE = 'PUBLIC' AND TABLE_NAME = 'EMP' AND PRIVILEGE IN ('ALTER','DELETE','INDEX','INSERT','REFERENCES','SELECT','UPDATE')"
expect_sql "SELECT PRIVILEGE FROM SYS.DBA_TAB_PRIVS WHERE  OWNER = 'SCOTT' AND GRANTEE = 'CLERK' AND TABLE_NAME = 'EMP' AND PRIVILEGE IN ('ALTER','DELETE','INDEX','INSERT','REFERENCES','SELECT','UPDATE')"
expect_sql "GRANT SELECT ON \"SCOTT\".\"EMP\" TO \"CLERK\""
show dialogs

send DISCONNECT
expect return_code 0
