# Running a query and fetching its rows.  After DESCRIBE_RESULT qshost gives
# every result column a buffer, as a host does; each FETCH fills them with
# one row, which qshost prints as a "row:" line.  With Block=3 the driver
# asks the server for three rows at a time.
server server.json
driver ora73

set log_id scott
set log_pass tiger
set server_name "@T:orahost:ORCL"
set dbparm "Block=3"
send LOGIN
expect return_code 0
send OPEN_DATABASE
expect return_code 0

set text "SELECT EMPNO, ENAME, SAL, RATE, HIREDATE, COMM FROM EMP"
send PREPARE_SELECT
expect return_code 0
expect_sql "SELECT EMPNO, ENAME, SAL, RATE, HIREDATE, COMM FROM EMP"

send DESCRIBE_RESULT
expect return_code 0
send BIND_RESULT
expect return_code 0
send EXECUTE_SELECT
expect return_code 0

# The first row alone, then the rest.
send FETCH
expect return_code 0
show row
expect column empno 7369
expect column ename SMITH
expect column sal 800.00
expect column rate 0.5
expect column hiredate "1980-12-17 00:00:00"
expect column comm NULL

fetch FETCH limit 3
expect column ename JONES
expect column hiredate "1981-04-02 09:30:00"

fetch FETCH
# The last send found no more rows; its buffers still hold the tenth row.
expect return_code 1
expect sql_code 100
expect column ename TURNER
expect column comm 0.00

send DISCONNECT
expect return_code 0
