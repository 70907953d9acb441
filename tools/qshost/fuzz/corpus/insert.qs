# Inserting a row with bound values.  The values line builds the host's
# list of bind values: each is NAME:TYPE=VALUE, the name as the statement
# writes the placeholder; "null" binds a NULL.
server server.json
driver ora73

set log_id scott
set log_pass tiger
set server_name "@T:orahost:ORCL"
send LOGIN
expect return_code 0
send OPEN_DATABASE
expect return_code 0

set text "INSERT INTO EMP (EMPNO, ENAME, SAL, HIREDATE) VALUES (:1, :2, :3, :4)"
send PREPARE
expect return_code 0
expect_sql "INSERT INTO EMP (EMPNO, ENAME, SAL, HIREDATE) VALUES (:1, :2, :3, :4)"

set first_arg values :1:long=7934 :2:text=MILLER :3:decimal=1300.00 :4:date=1982-01-23
send BIND_VALUES
expect return_code 0

send EXECUTE
expect return_code 0
send ROWS_AFFECTED
expect result 1

# The same statement again, with other values and no hire date.
set first_arg values :1:long=7935 :2:text="VAN DYKE" :3:decimal=950 :4:date=null
send BIND_VALUES
expect return_code 0
send EXECUTE
expect return_code 0
send ROWS_AFFECTED
expect result 1

send COMMIT
expect return_code 0

send DISCONNECT
expect return_code 0
