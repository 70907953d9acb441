# A stored procedure called as a remote procedure call (rpc.json).
# order_totals takes a region and hands back, through output arguments, the
# count of its orders, their balance and the date of the last one, and a
# note that it leaves NULL; it returns a status.  The arguments go by
# position; the balance is a decimal and goes as its text, so that no digit
# is lost on the way.
server rpc.json
driver mssql

set log_id bob
set log_pass secret
set server_name SRV
send LOGIN
expect return_code 0

set second_arg text dbo.order_totals
set first_arg args region:text=north orders:long:out=0 balance:decimal:out=0 last:date:out=1990-01-01 note:text:out=none
set third_arg arg rc:long=0
send CALL_PROCEDURE
expect return_code 0
expect fifth_arg 3
show calls
show args third_arg
# The date argument now points to a block of the driver's, and first_arg
# to the block it had before: the values are checked by name.
expect arg region north
expect arg orders 12
expect arg balance -12.3456
expect arg last "1997-10-29 00:00:00"
expect arg note NULL
expect arg rc 3

# The second time the procedure gives fewer values than the call has
# output arguments.
set first_arg args region:text=south orders:long:out=0 balance:decimal:out=0
set third_arg arg rc:long=0
send CALL_PROCEDURE
expect return_code 999
expect message "Number of parameters do not agree."

send DISCONNECT
expect return_code 0
