# The 7.1 build has no non-blocking calls: an asynchronous request runs to
# completion inside one blocking call, so DbGetTime, which would give up on
# this three-second query after one second in the 7.3 and 7.2 builds
# (cancel.qs), is never read.
server server.json
driver ora71

set log_id scott
set log_pass tiger
set server_name "@T:orahost:ORCL"
set dbparm "Async=1,StaticBind='No',DbGetTime=1"
send LOGIN
expect return_code 0
send OPEN_DATABASE
expect return_code 0

set async_request 1
set text "SELECT * FROM SLOW_REPORT"
send PREPARE_SELECT
expect return_code 0
send DESCRIBE_RESULT
expect return_code 0
send BIND_RESULT
expect return_code 0

send EXECUTE_SELECT_ASYNC
expect return_code 0
expect async_state 0

fetch FETCH
expect return_code 1
expect column line "second line"

send DISCONNECT
expect return_code 0
