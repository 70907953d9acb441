# What the Oracle driver answers without a connection: limits, capability
# flags, and the text it gives for EXPLAIN.
driver ora73

send MAX_NAME_LENGTH
expect result 30
expect return_code 0

send MAX_OWNER_LENGTH
expect result 30

send MAX_DECIMAL_PRECISION
expect result 127

send MAX_INDEX_COLUMNS
expect result 16

send MAX_STRING_LITERAL
expect result 4000

# Capability flags: 77 is answered yes, 79 no.
send 77
expect result 1
send 79
expect result 0

send EXPLAIN
expect return_code 999
expect sql_code -1
expect message "Please refer to the Advanced Performance\n Tuning Guide for a description of EXPLAIN PLAN\n And follow the specified steps."

# Answers written for the host: a bind name into the host's buffer, and the
# name of the public owner as a text of the context's pool.
set first_arg buffer 16
set word_arg 3
send FORMAT_BIND_NAME
expect result_text ":3"
expect first_arg_text ":3"

send GET_PUBLIC_NAME
expect result_text PUBLIC
