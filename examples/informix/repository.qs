# The extended-attribute repository in the database stores on an OnLine
# server.  qscattbl and qscatcol exist (repository.json); the other three
# tables are created with CREATE_CATALOG, the older dictionary tables being
# missing, and seeded.  Then the display formats and the attributes of
# bob's customers and of its columns are read, and the statements that save
# and delete those attributes and clean the repository are generated as
# blocks of 120-character lines in the syntax list for the host to run (the
# host takes them after each command and prints them line by line).
server repository.json
driver ifx5

send LOGIN
set server_name ol_srv
set user_id bob
set db_pass secret
set database stores
send OPEN_DATABASE
expect return_code 0

# Each missing table is created, indexed and granted to PUBLIC; the
# formats and edit masks are seeded; the copies from the older tables fail
# and are skipped.  Every statement shows as a sql> line below.
send CREATE_CATALOG
expect return_code 0

send LIST_DISPLAY_FORMATS
expect return_code 0

# The table with its fonts and comment from qscattbl; the NULL label font
# is left as the list made it.
set owner bob
set text customers
send GET_TABLE_ATTRIBUTES
expect return_code 0
show result list TableEntry

# The columns, then the attributes of the table and of those columns:
# cust_id has a row in qscatcol, name none.
set first_arg record TableEntry name=customers owner=bob table_id=101
send LIST_COLUMNS
expect return_code 0
set second_arg result
set first_arg record TableEntry name=customers owner=bob columns=second_arg
send GET_TABLE_AND_COLUMN_ATTRIBUTES
expect return_code 0
set result second_arg
show result list ColumnEntry

# Saving: the driver asks which rows exist; qscattbl's and cust_id's are
# updated, name's inserted (label and heading take the column name), the
# quotes in the texts doubled.
set third_arg list first_arg
set first_arg third_arg
send SYNTAX_SAVE_ATTRIBUTES
expect return_code 0
show inputs

# Deleting the table's attributes and cleaning the repository: two
# statements each, nothing runs now.
set first_arg third_arg
send SYNTAX_DELETE_ATTRIBUTES
expect return_code 0
send SYNTAX_CLEAN_CATALOG
expect return_code 0

# Saving an edit style of three rows over the two stored under its name:
# the first two update them (their counters one on), the third is
# inserted, its empty work text written as NULL.
set first_arg record CatalogStyleEntry name="Bob's phone" text=old1 type=90 counter=4 flag=32 sequence=1 extra=00
set second_arg record CatalogStyleEntry name="Bob's phone" text=old2 type=90 counter=4 flag=32 sequence=2 extra=00
set edit_style_table keytable first_arg second_arg
set first_arg record CatalogStyleEntry name="Bob's phone" text="(###) ###-####" type=90 counter=0 flag=32 sequence=1 extra=00
set second_arg record CatalogStyleEntry name="Bob's phone" text="x'###" type=90 counter=0 flag=32 sequence=2 extra=00
set third_arg record CatalogStyleEntry name="Bob's phone" text="###" type=90 counter=0 flag=32 sequence=3
set first_arg list first_arg second_arg third_arg
send SYNTAX_SAVE_EDIT_STYLE
expect return_code 0

# Deleting an edit style is the one change the driver runs itself.
set text "Bob's phone"
send DELETE_EDIT_STYLE
expect return_code 0
expect_sql "DELETE FROM 'informix'.qscatedt where qse_name = 'Bob''s phone'"

send DISCONNECT
expect return_code 0
