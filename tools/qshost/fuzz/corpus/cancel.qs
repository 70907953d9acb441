# A query that the server never finishes, run without blocking.  With
# Async=1 and async_request 1 the driver waits for the reply in its message
# loop; DbGetTime=2 gives up after two seconds (of the virtual clock, so the
# run takes no real time) and cancels the request.
server server.json
driver ora73

set log_id scott
set log_pass tiger
set server_name "@T:orahost:ORCL"
set dbparm "Async=1,StaticBind='No',DbGetTime=2"
send LOGIN
expect return_code 0
send OPEN_DATABASE
expect return_code 0

set async_request 1
set text "SELECT * FROM BIG_REPORT"
send PREPARE_SELECT
expect return_code 0
expect_sql "SELECT * FROM BIG_REPORT"
send DESCRIBE_RESULT
expect return_code 0
send BIND_RESULT
expect return_code 0

send EXECUTE_SELECT_ASYNC
expect return_code 999
expect sql_code -1
expect message "Request has been cancelled."
expect async_state 0

send DISCONNECT
expect return_code 0
