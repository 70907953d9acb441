# Reading the catalog: what a host asks while it paints a table.  The
# simulated server (catalog.json) holds dbo's table orders, its view
# order_totals and the system table sysobjects in the database sales.  The
# driver answers from the catalog procedures sp_tables, sp_columns and
# sp_databases and reads column defaults from syscomments.
server catalog.json
driver mssql

set log_id bob
set log_pass secret
set server_name SRV
send LOGIN
expect return_code 0

# Every table and view, whatever the host left in text: one TableEntry
# each (order_totals is_view=1, sysobjects is_system=1).
set text orders
send LIST_TABLES
expect return_code 0
expect_sql "exec sp_tables "
show result list TableEntry

# One table by name and owner: sp_tables matches with LIKE, so the "_" of
# the name is bracketed to find only itself.
set text order_totals
set owner dbo
send GET_TABLE
expect return_code 0
expect_sql "exec sp_tables @table_name = \"order[_]totals\", @table_owner = \"dbo\""
show result list TableEntry

# The columns of orders with their defaults: id is an identity (type 22)
# and gets no default query; a bit is always not null (21); money has
# scale 4; the stored "(getdate())" comes back as CURRENT_TIMESTAMP.
set first_arg record TableEntry name=orders owner=dbo
set word_arg 1
send LIST_COLUMNS
expect return_code 0
expect_sql "sp_columns @table_name = \"orders\", @table_owner = \"dbo\""
expect_sql "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = 'customer' and y.id = OBJECT_ID(\"dbo.orders\") "
expect_sql "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = 'price' and y.id = OBJECT_ID(\"dbo.orders\") "
expect_sql "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = 'booked' and y.id = OBJECT_ID(\"dbo.orders\") "
expect_sql "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = 'shipped' and y.id = OBJECT_ID(\"dbo.orders\") "
show result list ColumnEntry

# The databases: consecutive texts ended by an empty one.
send LIST_DATABASES
expect return_code 0
expect_sql "sp_databases"
show texts

# The keywords a column default may name, the last one empty.
send LIST_DEFAULT_KEYWORDS
expect return_code 0
expect_sql none

send DISCONNECT
expect return_code 0
