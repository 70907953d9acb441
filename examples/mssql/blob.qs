# Long values written and read back while a result set stays open on the
# main connection.  The editor context writes: it finds the row's text
# pointer on its own connection (a NULL image is first set to null in the
# one row, under a savepoint, to get one) and sends the value through the
# host's second context "side": a 200 KiB image announced and sent in
# pieces of 32000 bytes, a short text whole.  The main context, its rows
# half read, reads both back on a connection made for each command (a
# first select under TEXTSIZE 270 for the type and the row, then the whole
# value in pieces of 32767 bytes); then it reads the rest of its rows.
server blob.json
driver mssql

set log_id bob
set log_pass secret
set server_name SRV
send LOGIN
expect return_code 0

set text "select empno, ename from emp"
set word_arg 1
send PREPARE_SELECT
expect return_code 0
send DESCRIBE_RESULT
send BIND_RESULT
send FETCH_NEXT_RESULT
expect return_code 0
expect column empno 7369

context side
set log_id bob
set log_pass secret
set server_name SRV
send LOGIN
expect return_code 0

context editor
set log_id bob
set log_pass secret
set server_name SRV
send LOGIN
expect return_code 0
set second_connection context side
set fourth_arg pool
set sixth_arg 1

set first_arg blob 204800 pattern "EMPNO 7369 PHOTO"
set second_arg text image
set third_arg text photos
set text "from photos where empno = 7369"
send WRITE_BLOB
expect return_code 0
expect_sql "SELECT photos.image from photos where empno = 7369"
expect_sql "begin tran"
expect_sql "save tran qs_blob_update"
expect_sql "update photos set image = null where empno = 7369"
expect_sql "commit tran"
expect_sql "SELECT photos.image from photos where empno = 7369"
# TEXTSIZE 204800 on side: an option item alone, so the batch has no text.
expect_sql ""

set first_arg blob 5000 pattern "Smith, in the garden. "
set second_arg text caption
send WRITE_BLOB
expect return_code 0
expect_sql "SELECT photos.caption from photos where empno = 7369"
expect_sql ""

# Without WHERE the write would reach every row: refused at once.
set text "from photos"
send WRITE_BLOB
expect return_code 999
expect message "WRITEBLOB needs a row condition beginning with WHERE; nothing was updated."
expect calls none

context main
set fourth_arg pool
set sixth_arg 1
set second_arg text image
set text "from photos where empno = 7369"
set first_arg blob 204800 pattern "EMPNO 7369 PHOTO"
send READ_BLOB
expect return_code 0
expect_sql "select @@langid "
expect_sql "select dateformat from master.dbo.syslanguages where langid = 0"
expect_sql "SELECT image from photos where empno = 7369"
expect_sql " select image  from photos where empno = 7369"
expect result_blob length 204800
expect result_blob same first_arg

set second_arg text caption
set first_arg blob 5000 pattern "Smith, in the garden. "
send READ_BLOB
expect return_code 0
expect result_blob length 5000
expect result_blob same first_arg

send FETCH_NEXT_RESULT
expect return_code 0
expect column empno 7499
send FETCH_NEXT_RESULT
expect column empno 7521

context editor
send DISCONNECT
context side
send DISCONNECT
context main
send DISCONNECT
