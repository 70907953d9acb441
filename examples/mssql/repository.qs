# The extended-attribute repository created and used on a fresh database.
# The interactive connect finds none of its five tables (repository.json)
# under the catalog owner the QSCatalogOwner DBParm names (dbo without it)
# and creates them.  A later login then reads the style lists, as key
# tables of CatalogStyleEntry records by name, and the attributes of dbo's
# table orders and of its columns into the catalog commands' records; the
# statements that save and delete them go to the host's syntax stream.
# Names between quotes are string literals.
server repository.json
driver mssql

# The interactive connect on a database without the repository: bob logs
# in through the Login dialog and picks sales in the Change Database
# dialog; the probe finds none of the five tables under repo, so each is
# created with its unique index and granted to PUBLIC, and the display
# formats and edit styles are seeded.
set dbms_name MSSQL
set dbparm "QSCatalogOwner='repo'"
set first_arg record ConnectRequest connect_string=SRV user=bob caption="SQL Server Login" mode=4
dialog 1104
user type 313 secret
user enter
dialog 1103
user double_click 303 sales
send CONNECT
expect return_code 0
expect database sales
expect catalog_off 0
expect boxes 0
expect_sql "select @@langid "
expect_sql "select dateformat from master.dbo.syslanguages where langid = 0"
expect_sql "sp_databases"
expect_sql "select object_id(\"repo.qscattbl\"), object_id(\"repo.qscatcol\"), object_id(\"repo.qscatfmt\"), object_id(\"repo.qscatvld\"), object_id(\"repo.qscatedt\")"
# qscattbl and qscatcol in one batch, their grants in another.
expect_sql "create table repo.qscattbl (qst_tnam char(30) NULL,qst_tid int NULL,qst_ownr char(30) NULL,qsd_fhgt smallint NULL,qsd_fwgt smallint NULL,qsd_fitl char(1) NULL,qsd_funl char(1) NULL,qsd_fchr smallint NULL,qsd_fptc smallint NULL,qsd_ffce char(18) NULL,qsh_fhgt smallint NULL,qsh_fwgt smallint NULL,qsh_fitl char(1) NULL,qsh_funl char(1) NULL,qsh_fchr smallint NULL,qsh_fptc smallint NULL,qsh_ffce char(18) NULL,qsl_fhgt smallint NULL,qsl_fwgt smallint NULL,qsl_fitl char(1) NULL,qsl_funl char(1) NULL,qsl_fchr smallint NULL,qsl_fptc smallint NULL,qsl_ffce char(18) NULL,qst_cmnt varchar(254) NULL)create unique index qscattbl_idx  on repo.qscattbl (qst_tnam, qst_ownr) create table repo.qscatcol ( qsc_tnam char(30) NULL,qsc_tid int NULL,qsc_ownr char(30) NULL,qsc_cnam char(30) NULL,qsc_cid smallint NULL,qsc_labl varchar(254) NULL,qsc_lpos smallint NULL,qsc_hdr varchar(254) NULL,qsc_hpos smallint NULL,qsc_jtfy smallint NULL,qsc_mask varchar(31) NULL,qsc_case smallint NULL,qsc_hght smallint NULL,qsc_wdth smallint NULL,qsc_ptrn varchar(31) NULL,qsc_bmap char(1) NULL,qsc_init varchar(254) NULL,qsc_cmnt varchar(254) NULL,qsc_edit varchar(31) NULL,qsc_tag varchar(254) NULL)create unique index qscatcol_idx  on repo.qscatcol(qsc_tnam, qsc_ownr, qsc_cnam) "
expect_sql "grant select, update, insert, delete on repo.qscatcol  to PUBLIC grant select, update, insert, delete on repo.qscattbl  to PUBLIC "
# qscatfmt, then its display formats: every date and time format is 84.
expect_sql "create table repo.qscatfmt (qsf_name varchar(30) NOT NULL,qsf_frmt varchar(254) NOT NULL,qsf_type smallint NOT NULL,qsf_cntr int NULL) create unique clustered index qscatfmt_idx  on repo.qscatfmt(qsf_name) "
expect_sql "grant select, update, insert, delete on repo.qscatfmt  to PUBLIC "
expect_sql "insert repo.qscatfmt values ('[General]', '[General]', 81, 0)"
expect_sql "insert repo.qscatfmt values ('0', '0', 81, 0)"
expect_sql "insert repo.qscatfmt values ('0.00', '0.00', 81, 0)"
expect_sql "insert repo.qscatfmt values ('#,##0', '#,##0', 81, 0)"
expect_sql "insert repo.qscatfmt values ('#,##0.00', '#,##0.00', 81, 0)"
expect_sql "insert repo.qscatfmt values ('$#,##0;($#,##0)', '$#,##0;($#,##0)', 81, 0)"
expect_sql "insert repo.qscatfmt values ('$#,##0;[RED]($#,##0)', '$#,##0;[RED]($#,##0)', 81, 0)"
expect_sql "insert repo.qscatfmt values ('$#,##0.00;($#,##0.00)', '$#,##0.00;($#,##0.00)', 81, 0)"
expect_sql "insert repo.qscatfmt values ('$#,##0.00;[RED]($#,##0.00)', '$#,##0.00;[RED]($#,##0.00)', 81, 0)"
expect_sql "insert repo.qscatfmt values ('0%', '0%', 81, 0)"
expect_sql "insert repo.qscatfmt values ('0.00%', '0.00%', 81, 0)"
expect_sql "insert repo.qscatfmt values ('0.00E+00', '0.00E+00', 81, 0)"
expect_sql "insert repo.qscatfmt values ('m/d/yy', 'm/d/yy', 84, 0)"
expect_sql "insert repo.qscatfmt values ('d-mmm-yy', 'd-mmm-yy', 84, 0)"
expect_sql "insert repo.qscatfmt values ('d-mmm', 'd-mmm', 84, 0)"
expect_sql "insert repo.qscatfmt values ('mmm-yy', 'mmm-yy', 84, 0)"
expect_sql "insert repo.qscatfmt values ('h:mm AM/PM', 'h:mm AM/PM', 84, 0)"
expect_sql "insert repo.qscatfmt values ('h:mm:ss AM/PM', 'h:mm:ss AM/PM', 84, 0)"
expect_sql "insert repo.qscatfmt values ('h:mm:ss', 'h:mm:ss', 84, 0)"
expect_sql "insert repo.qscatfmt values ('m/d/yy h:mm', 'm/d/yy h:mm', 84, 0)"
# qscatvld has no seed rows.
expect_sql "create table repo.qscatvld (qsv_name varchar(30),qsv_vald varchar(254),qsv_type smallint,qsv_cntr int NULL ,qsv_msg varchar(254) NULL) create unique clustered index qscatvld_idx  on repo.qscatvld(qsv_name) "
expect_sql "grant select, update, insert, delete on repo.qscatvld to PUBLIC "
# qscatedt, then its edit styles, with the day of the year as DDD.
expect_sql "create table repo.qscatedt (qse_name varchar(30),qse_edit varchar(254) NULL ,qse_type smallint,qse_cntr int NULL ,qse_seqn smallint,qse_flag int NULL,qse_work char(32) NULL ) create unique clustered index qscatedt_idx  on repo.qscatedt(qse_name,qse_seqn) "
expect_sql "grant select, update, insert, delete on repo.qscatedt to PUBLIC "
expect_sql "insert repo.qscatedt values ('###,###.00', '###,###.00', 90, 1, 1, 32, '10')"
expect_sql "insert repo.qscatedt values ('#####', '#####', 90, 1, 1, 32, '10')"
expect_sql "insert repo.qscatedt values ('###-##-####', '###-##-####', 90, 1, 1, 32, '00')"
expect_sql "insert repo.qscatedt values ('MM/DD/YY', 'MM/DD/YY', 90, 1, 1, 32, '20')"
expect_sql "insert repo.qscatedt values ('DD/MM/YY', 'DD/MM/YY', 90, 1, 1, 32, '20')"
expect_sql "insert repo.qscatedt values ('MM/DD/YYYY', 'MM/DD/YYYY', 90, 1, 1, 32, '20')"
expect_sql "insert repo.qscatedt values ('DD/MM/YYYY', 'DD/MM/YYYY', 90, 1, 1, 32, '20')"
expect_sql "insert repo.qscatedt values ('DD/MMM/YY', 'DD/MMM/YY', 90, 1, 1, 32, '20')"
expect_sql "insert repo.qscatedt values ('DDD/YY', 'DDD/YY', 90, 1, 1, 32, '20')"
expect_sql "insert repo.qscatedt values ('DDD/YYYY', 'DDD/YYYY', 90, 1, 1, 32, '20')"
expect_sql "insert repo.qscatedt values ('HH:MM:SS', 'HH:MM:SS', 90, 1, 1, 32, '30')"
expect_sql "insert repo.qscatedt values ('HH:MM:SS:FFF', 'HH:MM:SS:FFF', 90, 1, 1, 32, '30')"
expect_sql "insert repo.qscatedt values ('HH:MM:SS:FFFFFF', 'HH:MM:SS:FFFFFF', 90, 1, 1, 32, '30')"
expect_sql "insert repo.qscatedt values ('MM/DD/YY HH:MM:SS', 'MM/DD/YY HH:MM:SS', 90, 1, 1, 32, '40')"
expect_sql "insert repo.qscatedt values ('DD/MM/YY HH:MM:SS', 'DD/MM/YY HH:MM:SS', 90, 1, 1, 32, '40')"
expect_sql "insert repo.qscatedt values ('MM/DD/YYYY HH:MM:SS', 'MM/DD/YYYY HH:MM:SS', 90, 1, 1, 32, '40')"
expect_sql "insert repo.qscatedt values ('DD/MM/YYYY HH:MM:SS', 'DD/MM/YYYY HH:MM:SS', 90, 1, 1, 32, '40')"
expect_sql "insert repo.qscatedt values ('DD/MMM/YY HH:MM:SS', 'DD/MMM/YY HH:MM:SS', 90, 1, 1, 32, '40')"
expect_sql "insert repo.qscatedt values ('DDD/YY HH:MM:SS', 'DDD/YY HH:MM:SS', 90, 1, 1, 32, '40')"
expect_sql "insert repo.qscatedt values ('DDD/YYYY HH:MM:SS', 'DDD/YYYY HH:MM:SS', 90, 1, 1, 32, '40')"
expect_sql "insert repo.qscatedt values ('DD/MM/YY HH:MM:SS:FFFFFF', 'DD/MM/YY HH:MM:SS:FFFFFF', 90, 1, 1, 32, '40')"
send DISCONNECT
expect return_code 0

# The repository in use: a new login reads and writes the tables made above.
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
