# Reading the catalog: what a host asks while it paints a table.  The
# simulated server (catalog.json) holds dbo's table orders with its
# primary key pk_orders and its index orders_customer_ix, the view
# order_totals and the system table sysobjects in the database sales.  The
# driver answers from the catalog procedures (sp_tables, sp_columns,
# sp_statistics, sp_pkeys, sp_databases) and reads column defaults and the
# view's text from syscomments; the repository holds no attributes.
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
# scale 4; the stored "(getdate())" comes back as CURRENT_TIMESTAMP.  The
# repository is asked for the attributes of the table and of each column
# (it holds none here).
set first_arg record TableEntry name=orders owner=dbo
set word_arg 1
send LIST_COLUMNS
expect return_code 0
expect_sql "SELECT qsd_fhgt, qsd_fwgt, qsd_fitl, qsd_funl, qsd_fchr, qsd_fptc, qsd_ffce, qsh_fhgt, qsh_fwgt, qsh_fitl, qsh_funl, qsh_fchr, qsh_fptc, qsh_ffce, qsl_fhgt, qsl_fwgt, qsl_fitl, qsl_funl, qsl_fchr, qsl_fptc, qsl_ffce, qst_cmnt FROM  dbo.qscattbl WHERE qst_ownr = 'dbo' AND qst_tnam = 'orders'"
expect_sql "sp_columns @table_name = \"orders\", @table_owner = \"dbo\""
expect_sql "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = 'customer' and y.id = OBJECT_ID(\"dbo.orders\") "
expect_sql "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = 'price' and y.id = OBJECT_ID(\"dbo.orders\") "
expect_sql "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = 'booked' and y.id = OBJECT_ID(\"dbo.orders\") "
expect_sql "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = 'shipped' and y.id = OBJECT_ID(\"dbo.orders\") "
expect_sql "SELECT qsc_labl, qsc_lpos, qsc_hdr, qsc_hpos, qsc_jtfy, qsc_mask, qsc_case, qsc_hght, qsc_wdth, qsc_ptrn, qsc_bmap, qsc_cmnt, qsc_init, qsc_edit FROM dbo.qscatcol WHERE qsc_tnam = 'orders' AND qsc_ownr = 'dbo' AND qsc_cnam = 'id'"
expect_sql "SELECT qsc_labl, qsc_lpos, qsc_hdr, qsc_hpos, qsc_jtfy, qsc_mask, qsc_case, qsc_hght, qsc_wdth, qsc_ptrn, qsc_bmap, qsc_cmnt, qsc_init, qsc_edit FROM dbo.qscatcol WHERE qsc_tnam = 'orders' AND qsc_ownr = 'dbo' AND qsc_cnam = 'customer'"
expect_sql "SELECT qsc_labl, qsc_lpos, qsc_hdr, qsc_hpos, qsc_jtfy, qsc_mask, qsc_case, qsc_hght, qsc_wdth, qsc_ptrn, qsc_bmap, qsc_cmnt, qsc_init, qsc_edit FROM dbo.qscatcol WHERE qsc_tnam = 'orders' AND qsc_ownr = 'dbo' AND qsc_cnam = 'price'"
expect_sql "SELECT qsc_labl, qsc_lpos, qsc_hdr, qsc_hpos, qsc_jtfy, qsc_mask, qsc_case, qsc_hght, qsc_wdth, qsc_ptrn, qsc_bmap, qsc_cmnt, qsc_init, qsc_edit FROM dbo.qscatcol WHERE qsc_tnam = 'orders' AND qsc_ownr = 'dbo' AND qsc_cnam = 'booked'"
expect_sql "SELECT qsc_labl, qsc_lpos, qsc_hdr, qsc_hpos, qsc_jtfy, qsc_mask, qsc_case, qsc_hght, qsc_wdth, qsc_ptrn, qsc_bmap, qsc_cmnt, qsc_init, qsc_edit FROM dbo.qscatcol WHERE qsc_tnam = 'orders' AND qsc_ownr = 'dbo' AND qsc_cnam = 'shipped'"
show result list ColumnEntry
# The key commands below find their columns in this list: keep it.
set second_arg result

# The indexes of orders, the table record holding its columns: one
# IndexEntry per index, its key columns as numbers in the column list
# (customer 2, booked 4).  The index behind the primary key is left out:
# the host shows it as the key.
set first_arg record TableEntry name=orders owner=dbo columns=second_arg
send LIST_INDEXES
expect return_code 0
expect_sql "sp_statistics @table_name = \"orders\", @table_owner = \"dbo\""
expect_sql "SELECT OBJECT_NAME(constid) FROM sysconstraints x WHERE  x.id = OBJECT_ID(\"dbo.orders\") "
show result list IndexEntry

# The primary key: one KeyEntry whose column is id, number 1.
set first_arg record TableEntry name=orders owner=dbo columns=second_arg
set text orders
set owner dbo
send LIST_PRIMARY_KEY_COLUMNS
expect return_code 0
expect_sql "sp_pkeys  \"orders\", \"dbo\""
show result KeyEntry

# A view's text, from its query on, in lines that end with CR LF.
set text order_totals
set owner dbo
send GET_VIEW_TEXT
expect return_code 0
expect_sql "select object_id('dbo.order_totals')"
expect_sql "select text from dbo.syscomments where id = OBJECT_ID(\"dbo.order_totals\")"
expect result_text "select customer, sum(price) total from orders group by customer\r\n"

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
