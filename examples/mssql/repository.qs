# The extended-attribute repository on a server that has its five tables
# (repository.json), under the catalog owner the QSCatalogOwner DBParm
# names (dbo without it).  The style lists come back as key tables of
# CatalogStyleEntry records by name; the catalog commands read the
# attributes of dbo's table orders and of its columns into their records,
# and the statements that save and delete them go to the host's syntax
# stream.  Names between quotes are string literals.
server repository.json
driver mssql

set log_id bob
set log_pass secret
set server_name SRV
set dbparm "QSCatalogOwner='repo'"
send LOGIN
expect return_code 0

# The display formats, the validation rules with their messages, and the
# edit styles: shipped has two rows under one name, in sequence order.
send LIST_DISPLAY_FORMATS
expect return_code 0
expect_sql "SELECT qsf_name, qsf_frmt, qsf_type, qsf_cntr FROM repo.qscatfmt"
show result keytable CatalogStyleEntry
send LIST_VALIDATION_RULES
expect return_code 0
expect_sql "SELECT qsv_name, qsv_vald, qsv_type, qsv_cntr, qsv_msg FROM repo.qscatvld"
show result keytable CatalogStyleEntry
send LIST_EDIT_STYLES
expect return_code 0
expect_sql "select qse_name, qse_edit, qse_type, qse_cntr, qse_work, qse_seqn, qse_flag FROM repo.qscatedt ORDER BY qse_name, qse_seqn"
show result keytable CatalogStyleEntry

# The table with its fonts and comment: the label font is italic, the
# heading font underlined.
set text orders
set owner dbo
send GET_TABLE_ATTRIBUTES
expect return_code 0
expect_sql "exec sp_tables @table_name = \"orders\", @table_owner = \"dbo\""
expect_sql "SELECT qsd_fhgt, qsd_fwgt, qsd_fitl, qsd_funl, qsd_fchr, qsd_fptc, qsd_ffce, qsh_fhgt, qsh_fwgt, qsh_fitl, qsh_funl, qsh_fchr, qsh_fptc, qsh_ffce, qsl_fhgt, qsl_fwgt, qsl_fitl, qsl_funl, qsl_fchr, qsl_fptc, qsl_ffce, qst_cmnt FROM  repo.qscattbl WHERE qst_ownr = 'dbo' AND qst_tnam = 'orders'"
show result list TableEntry

# The columns with their attributes: the table's row first (into the
# record in first_arg, whose attributes_read becomes 1), then the
# defaults, then one qscatcol row per column; id has none.
set first_arg record TableEntry name=orders owner=dbo
set word_arg 1
send LIST_COLUMNS
expect return_code 0
expect_sql "SELECT qsd_fhgt, qsd_fwgt, qsd_fitl, qsd_funl, qsd_fchr, qsd_fptc, qsd_ffce, qsh_fhgt, qsh_fwgt, qsh_fitl, qsh_funl, qsh_fchr, qsh_fptc, qsh_ffce, qsl_fhgt, qsl_fwgt, qsl_fitl, qsl_funl, qsl_fchr, qsl_fptc, qsl_ffce, qst_cmnt FROM  repo.qscattbl WHERE qst_ownr = 'dbo' AND qst_tnam = 'orders'"
expect_sql "sp_columns @table_name = \"orders\", @table_owner = \"dbo\""
expect_sql "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = 'customer' and y.id = OBJECT_ID(\"dbo.orders\") "
expect_sql "select x.text, y.cdefault from syscomments x, syscolumns y where x.id = y.cdefault and y.name = 'price' and y.id = OBJECT_ID(\"dbo.orders\") "
expect_sql "SELECT qsc_labl, qsc_lpos, qsc_hdr, qsc_hpos, qsc_jtfy, qsc_mask, qsc_case, qsc_hght, qsc_wdth, qsc_ptrn, qsc_bmap, qsc_cmnt, qsc_init, qsc_edit FROM repo.qscatcol WHERE qsc_tnam = 'orders' AND qsc_ownr = 'dbo' AND qsc_cnam = 'id'"
expect_sql "SELECT qsc_labl, qsc_lpos, qsc_hdr, qsc_hpos, qsc_jtfy, qsc_mask, qsc_case, qsc_hght, qsc_wdth, qsc_ptrn, qsc_bmap, qsc_cmnt, qsc_init, qsc_edit FROM repo.qscatcol WHERE qsc_tnam = 'orders' AND qsc_ownr = 'dbo' AND qsc_cnam = 'customer'"
expect_sql "SELECT qsc_labl, qsc_lpos, qsc_hdr, qsc_hpos, qsc_jtfy, qsc_mask, qsc_case, qsc_hght, qsc_wdth, qsc_ptrn, qsc_bmap, qsc_cmnt, qsc_init, qsc_edit FROM repo.qscatcol WHERE qsc_tnam = 'orders' AND qsc_ownr = 'dbo' AND qsc_cnam = 'price'"
show result list ColumnEntry
# The saves below take these columns: keep the list.
set second_arg result
set result first_arg
show result TableEntry

# One column, copied from the host's record with its attributes.
set first_arg record ColumnEntry name=price
set text orders
set owner dbo
send GET_COLUMN_ATTRIBUTES
expect return_code 0
expect_sql "SELECT qsc_labl, qsc_lpos, qsc_hdr, qsc_hpos, qsc_jtfy, qsc_mask, qsc_case, qsc_hght, qsc_wdth, qsc_ptrn, qsc_bmap, qsc_cmnt, qsc_init, qsc_edit FROM repo.qscatcol WHERE qsc_tnam = 'orders' AND qsc_ownr = 'dbo' AND qsc_cnam = 'price'"
show result list ColumnEntry

# Saving takes a list whose first item is the table record with its
# columns.  The driver asks which rows exist (the table's and those of
# customer and price do, id's does not), then hands an UPDATE or an INSERT
# for each to the syntax stream for the host to run.  The list is kept in
# third_arg, so that the delete below is handed the same list.
set first_arg record TableEntry name=orders owner=dbo comment="The orders of every customer" data_font.height=10 data_font.weight=400 data_font.face=Arial columns=second_arg
set third_arg list first_arg
set first_arg third_arg
send SYNTAX_SAVE_ATTRIBUTES
expect return_code 0
expect_sql "SELECT qst_tid FROM repo.qscattbl WHERE qst_tnam = 'orders' AND qst_ownr = 'dbo'"
expect_sql "SELECT qsc_tid FROM repo.qscatcol WHERE qsc_tnam = 'orders' AND qsc_ownr = 'dbo' AND qsc_cnam = 'id'"
expect_sql "SELECT qsc_tid FROM repo.qscatcol WHERE qsc_tnam = 'orders' AND qsc_ownr = 'dbo' AND qsc_cnam = 'customer'"
expect_sql "SELECT qsc_tid FROM repo.qscatcol WHERE qsc_tnam = 'orders' AND qsc_ownr = 'dbo' AND qsc_cnam = 'price'"
show syntax

# Deleting the table's attributes: two statements, nothing runs now.
set first_arg third_arg
send SYNTAX_DELETE_ATTRIBUTES
expect return_code 0
expect_sql none
show syntax

send DISCONNECT
expect return_code 0
