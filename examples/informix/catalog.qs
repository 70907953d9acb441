# Reading the system catalog of a small schema in the database stores on
# an OnLine server: bob's tables customers and order_lines (its primary key
# of two columns, order_no and line_no, and its foreign key cust_id to
# customers), the view order_totals and the synonym cust for customers.
# Every statement is a fixed text whose "?" marks take the host's names as
# values; every read ends with the commit step, which a logging database
# without an open transaction answers -255, no failure.
server catalog.json
driver ifx5

send LOGIN
set server_name ol_srv
set user_id bob
set db_pass secret
set database stores
send OPEN_DATABASE
expect return_code 0

# Every table but the version row: one TableEntry each, the table id kept
# (systables is a system table, order_totals a view).
send LIST_TABLES
expect return_code 0
show calls
show result list TableEntry

# One table by owner and name.
set owner bob
set text order_lines
send GET_TABLE
expect return_code 0
expect result list 1 TableEntry table_id 102

# The columns by the table's id: NOT NULL is the coltype's 256, DECIMAL's
# precision and scale are the bytes of collength, and booked defaults to
# TODAY.  Each column's default is asked by table id and column number.
set first_arg record TableEntry name=order_lines owner=bob table_id=102
send LIST_COLUMNS
expect return_code 0
show result list ColumnEntry

# The indexes, their key columns as column numbers.
set first_arg record TableEntry name=order_lines owner=bob table_id=102
send LIST_INDEXES
expect return_code 0
show result list IndexEntry

# The primary key with both its columns.
set owner bob
set text order_lines
send LIST_PRIMARY_KEY_COLUMNS
expect return_code 0
show result KeyEntry

# The unique key: the first unique index (ol_cust is not), then the names
# of its columns by number, packed one after another.
send GET_UNIQUE_KEY
expect return_code 0
expect_sql " select tabid , idxname , idxtype , part1 , part2 , part3 , part4 , part5 , part6 , part7 , part8 , part9 , part10 , part11 , part12 , part13 , part14 , part15 , part16 from 'informix' . sysindexes where tabid = ( select tabid from 'informix' . systables where 'informix' . systables . tabname = ? and 'informix' . systables . owner = ? )"
expect_sql "select colname from 'informix'.syscolumns  where tabid = 102 and ( colno = 1 or colno = 2)"
show calls
show texts

# The foreign keys, each naming the table it refers to.
send LIST_FOREIGN_KEYS
expect return_code 0
show result list ForeignKeyEntry

# The tables whose foreign keys refer to customers.
set text customers
send LIST_REFERENCING_KEYS
expect return_code 0
show result list TableEntry

# The view's text from its query on: the catalog cut "select" between two
# pieces, and the closing ";" becomes a blank.
set text order_totals
send GET_VIEW_TEXT
expect return_code 0
expect result_text "select cust_id, sum(amount) from order_lines group by cust_id \r\n"

# The synonym cust (table id 104) for a table of the same database.
set text cust
set first_arg 104
send GET_SYNONYM_SYNTAX
expect return_code 0
expect result_text "create synonym bob.cust for bob.customers"

# The databases of the server.
send LIST_DATABASES
expect return_code 0
show texts

send DISCONNECT
expect return_code 0
