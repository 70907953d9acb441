# A BYTE value of 200 KiB written and read back (blob.json).  The write
# sends the host's block through a locator bound to the update's "?" in a
# transaction of its own, committed when exactly one row changed; the read
# fetches the value into a locator whose buffer the client allocates and
# answers it as a block of the host's pool.  An update that reaches three
# rows is undone and answers SQL code 100; one without a row condition is
# refused before anything is sent.
server blob.json
driver ifx5

send LOGIN
expect return_code 0
set server_name ol_srv
set user_id bob
set db_pass secret
set database stores
send OPEN_DATABASE
expect return_code 0

# Never written: NULL, which reads as no block.
set second_arg text image
set text "from photos where empno = 7369"
set fourth_arg pool
set fifth_arg 1
send READ_BLOB
expect return_code 0
expect result 0

set first_arg blob 204800 pattern "EMPNO 7369 PHOTO "
set third_arg text photos
send WRITE_BLOB
expect return_code 0
expect sql_code 0
expect_sql "update photos set image = ? where empno = 7369"
show calls

send READ_BLOB
expect return_code 0
expect_sql "select image from photos where empno = 7369"
expect result_blob length 204800
expect result_blob same first_arg
show calls

# Three rows changed: undone, so the photo read back is still the first.
set first_arg blob 1000 byte 255
set text "from photos where empno > 7000"
send WRITE_BLOB
expect return_code 0
expect sql_code 100
expect_sql "update photos set image = ? where empno > 7000"
show calls

set first_arg blob 204800 pattern "EMPNO 7369 PHOTO "
set text "from photos where empno = 7369"
send READ_BLOB
expect return_code 0
expect result_blob same first_arg

# Without WHERE the update would reach every row.
set text "from photos"
send WRITE_BLOB
expect return_code 999
expect message "WRITEBLOB needs a row condition beginning with WHERE; nothing was updated."
expect calls none

send DISCONNECT
expect return_code 0
