# A statement that the server never finishes, run asynchronously.  With
# Async=1 and async_request 1 the driver sends it and waits in its message
# loop, polling once per 100 ms; DbGetTime=2 cancels it once two seconds
# have passed (on the virtual clock, so the run takes no real time).  The
# cancellation is reported on the next turn of the loop, without dbsqlok,
# and the connection goes on working.
server cancel.json
driver mssql

set log_id bob
set log_pass secret
set server_name SRV
set dbparm "Async=1,DbGetTime=2"
send LOGIN
expect return_code 0

set async_request 1
set text "waitfor delay '23:59:59'"
send EXECUTE
expect return_code 999
expect message "Request has been cancelled."
expect async_state 0
expect_sql "waitfor delay '23:59:59'"
# Sent, polled at 0, 100, ... 2100 ms, cancelled at 2100 ms: no dbsqlok.
expect call 3 "3 call msdblib3 s1 dbsqlsend 1 batch \"waitfor delay '23:59:59'\" -> 1"
expect call 25 "25 call msdblib3 s1 dbapi_reply_ready 1 -> 0"
expect call 27 "27 call msdblib3 s1 dbcancel 1 -> 1"
show calls

send COMMIT
expect return_code 0
expect_sql "commit tran"

send DISCONNECT
expect return_code 0
