# The extended-attribute repository: the tables where a host keeps the
# fonts, labels, headings and formats of tables and columns.  On a server
# without them (repository.json: every probe fails with ORA-00942) the
# catalog owner creates them with CREATE_CATALOG; then the display formats,
# the attributes of SCOTT's EMP and of its columns are read back, and the
# statements that save and delete those attributes are generated.  Reads run
# at once (sql> lines); the writes go to the host's syntax stream (syntax>
# lines) for the host to run.
server repository.json
driver ora73

# Only the catalog owner (SYSTEM unless the QSCatalogOwner DBParm names
# another) may create the tables: for anyone else the run stops at the
# first missing table, after the probes.
context scott
set log_id scott
set log_pass tiger
set server_name "@T:orahost:ORCL"
send LOGIN
expect return_code 0
send OPEN_DATABASE
expect return_code 0
send CREATE_CATALOG
expect return_code 999
expect message "Please connect as the Quillstone Catalog Owner. This is necessary for the initial connection to Oracle to GRANT privileges on the repository."
expect_sql "SELECT qst_tnam FROM SYSTEM.qscattbl WHERE 1=2"
expect_sql "SELECT qsc_cnam FROM SYSTEM.qscatcol WHERE 1=2"
send DISCONNECT
expect return_code 0

context main
set log_id system
set log_pass manager
set server_name "@T:orahost:ORCL"
send LOGIN
expect return_code 0
send OPEN_DATABASE
expect return_code 0

send CREATE_CATALOG
expect return_code 0
expect message ""
# qscattbl and qscatcol are probed first; each missing one is created, given
# its unique index and granted to PUBLIC, then the rows of the older SYSTEM
# tables are copied (they do not exist here: the copies fail and are
# skipped) and the comments taken from the dictionary.
expect_sql "SELECT qst_tnam FROM SYSTEM.qscattbl WHERE 1=2"
expect_sql "SELECT qsc_cnam FROM SYSTEM.qscatcol WHERE 1=2"
expect_sql "CREATE TABLE SYSTEM.qscattbl (qst_tnam VARCHAR2(30) not null,qst_tid integer,qst_ownr VARCHAR2(30) not null,qsd_fhgt smallint,qsd_fwgt smallint,qsd_fitl char(1),qsd_funl char(1),qsd_fchr smallint,qsd_fptc smallint,qsd_ffce VARCHAR2(18),qsh_fhgt smallint,qsh_fwgt smallint,qsh_fitl char(1),qsh_funl char(1),qsh_fchr smallint,qsh_fptc smallint,qsh_ffce VARCHAR2(18),qsl_fhgt smallint,qsl_fwgt smallint,qsl_fitl char(1),qsl_funl char(1),qsl_fchr smallint,qsl_fptc smallint,qsl_ffce VARCHAR2(18),qst_cmnt VARCHAR2(254) )  "
expect_sql "CREATE UNIQUE INDEX SYSTEM.QSSYSCATQST_IDX  ON SYSTEM.qscattbl (qst_tnam,qst_ownr) "
expect_sql "GRANT SELECT, UPDATE, INSERT, DELETE ON SYSTEM.qscattbl TO PUBLIC "
expect_sql "INSERT INTO SYSTEM.qscattbl  ( qst_tnam,qst_ownr,qsd_fhgt,qsd_fwgt,qsd_fitl,qsd_funl,qsd_fchr,qsd_fptc,qsd_ffce,qsh_fhgt,qsh_fwgt,qsh_fitl,qsh_funl,qsh_fchr,qsh_fptc,qsh_ffce,qsl_fhgt,qsl_fwgt,qsl_fitl,qsl_funl,qsl_fchr,qsl_fptc,qsl_ffce)SELECT qssystablesdict.qst_table_name,qssystablesdict.qst_table_owner,qssystablesdict.qsd_fheight,qssystablesdict.qsd_fweight,qssystablesdict.qsd_fitalic,qssystablesdict.qsd_funderline,qssystablesdict.qsd_fcharset,qssystablesdict.qsd_fpitchandf,qssystablesdict.qsd_ffacename,qssystablesdict.qsh_fheight,qssystablesdict.qsh_fweight,qssystablesdict.qsh_fitalic,qssystablesdict.qsh_funderline,qssystablesdict.qsh_fcharset,qssystablesdict.qsh_fpitchandf,qssystablesdict.qsh_ffacename,qssystablesdict.qsl_fheight,qssystablesdict.qsl_fweight,qssystablesdict.qsl_fitalic,qssystablesdict.qsl_funderline,qssystablesdict.qsl_fcharset,qssystablesdict.qsl_fpitchandf,qssystablesdict.qsl_ffacename from SYSTEM.qssystablesdict"
expect_sql "UPDATE SYSTEM.qscattbl SET QST_CMNT = SYS.ALL_TAB_COMMENTS.COMMENTS WHERE SYS.ALL_TAB_COMMENTS.TABLE_NAME = qst_tnam AND SYS.ALL_TAB_COMMENTS.OWNER = qst_ownr "
expect_sql "CREATE TABLE SYSTEM.qscatcol ( qsc_tnam VARCHAR2(30) not null,qsc_tid integer,qsc_ownr VARCHAR2(30) not null,qsc_cnam VARCHAR2(30) not null,qsc_cid smallint,qsc_labl VARCHAR2(254),qsc_lpos smallint,qsc_hdr VARCHAR2(254),qsc_hpos smallint,qsc_jtfy smallint,qsc_mask VARCHAR2(31),qsc_case smallint,qsc_hght smallint,qsc_wdth smallint,qsc_ptrn VARCHAR2(31),qsc_bmap char(1),qsc_init VARCHAR2(254),qsc_cmnt VARCHAR2(254),qsc_edit VARCHAR2(31),qsc_tag VARCHAR2(254)) "
expect_sql "CREATE UNIQUE INDEX SYSTEM.QSSYSCATCOLDICT_IDX  ON SYSTEM.qscatcol(qsc_tnam,qsc_ownr,qsc_cnam) "
expect_sql "GRANT SELECT, UPDATE, INSERT, DELETE ON SYSTEM.qscatcol TO PUBLIC "
expect_sql "INSERT INTO SYSTEM.QSCATCOL  ( QSC_TNAM,QSC_OWNR,QSC_CNAM,QSC_LABL,QSC_LPOS,QSC_HDR, QSC_HPOS,QSC_JTFY,QSC_MASK,QSC_CASE,QSC_HGHT,QSC_WDTH,QSC_PTRN,QSC_BMAP,QSC_INIT) SELECT qssyscolumnsdict.qsc_table_name, qssyscolumnsdict.qsc_table_owner, qssyscolumnsdict.qsc_column_name, qssyscolumnsdict.qsc_label, qssyscolumnsdict.qsc_labposition, qssyscolumnsdict.qsc_heading,   qssyscolumnsdict.qsc_headposition, qssyscolumnsdict.qsc_justify, qssyscolumnsdict.qsc_mask,  qssyscolumnsdict.qsc_case,  qssyscolumnsdict.qsc_height,  qssyscolumnsdict.qsc_width,  qssyscolumnsdict.qsc_pattern, qssyscolumnsdict.qsc_bitmap,  qssyscolumnsdict.qsc_init from  SYSTEM.qssyscolumnsdict"
expect_sql "UPDATE SYSTEM.qscatcol SET QSC_CMNT = SYS.ALL_COL_COMMENTS.COMMENTS WHERE SYS.ALL_COL_COMMENTS.COLUMN_NAME =   qsc_cnam AND SYS.ALL_COL_COMMENTS.TABLE_NAME = qsc_tnam AND SYS.ALL_COL_COMMENTS.OWNER = qsc_ownr "
# qscatfmt: created, indexed, copied, seeded with the display formats, then
# granted.
expect_sql "SELECT qsf_name FROM SYSTEM.qscatfmt WHERE 1=2"
expect_sql "CREATE TABLE SYSTEM.qscatfmt (qsf_name VARCHAR2(30),qsf_frmt VARCHAR2(254),qsf_type smallint NOT NULL,qsf_cntr integer) "
expect_sql "CREATE UNIQUE INDEX SYSTEM.QSSYSCATFRMTS_IDX  ON SYSTEM.qscatfmt(qsf_name) "
expect_sql "INSERT INTO SYSTEM.qscatfmt  ( qsf_name,qsf_frmt,qsf_type,qsf_cntr) SELECT qssysformats.qsf_name,qssysformats.qsf_format,qssysformats.qsf_type,qssysformats.qsf_counter FROM SYSTEM.qssysformats"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('[General]','[General]',81, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('0','0',81, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('0.00','0.00',81, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('#,##0','#,##0',81, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('#,##0.00','#,##0.00',81, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('$#,##0;($#,##0)','$#,##0;($#,##0)',81, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('$#,##0;[RED]($#,##0)','$#,##0;[RED]($#,##0)',81, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('$#,##0.00;($#,##0.00)','$#,##0.00;($#,##0.00)',81, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('$#,##0.00;[RED]($#,##0.00)','$#,##0.00;[RED]($#,##0.00)',81, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('0%','0%',81, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('0.00%','0.00%',81, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('0.00E+00','0.00E+00',81, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('m/d/yy','m/d/yy',82, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('d-mmm-yy','d-mmm-yy',82, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('d-mmm','d-mmm',82, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('mmm-yy','mmm-yy',82, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('h:mm AM/PM','h:mm AM/PM',83, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('h:mm:ss AM/PM','h:mm:ss AM/PM',83, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('h:mm:ss','h:mm:ss',83, 0)"
expect_sql "INSERT INTO SYSTEM.qscatfmt VALUES ('m/d/yy h:mm','m/d/yy h:mm',84, 0)"
expect_sql "GRANT SELECT, UPDATE, INSERT, DELETE ON SYSTEM.qscatfmt TO PUBLIC "
# qscatvld: the validation rules, copied only.
expect_sql "SELECT qsv_name FROM SYSTEM.qscatvld WHERE 1=2"
expect_sql "CREATE TABLE SYSTEM.qscatvld (qsv_name VARCHAR2(30),qsv_vald VARCHAR2(254),qsv_type smallint,qsv_cntr integer,qsv_msg VARCHAR2(254)) "
expect_sql "CREATE UNIQUE INDEX SYSTEM.QSSYSCATVLDS_IDX  ON SYSTEM.qscatvld(qsv_name) "
expect_sql "GRANT SELECT, UPDATE, INSERT, DELETE ON SYSTEM.qscatvld TO PUBLIC "
expect_sql "INSERT INTO SYSTEM.qscatvld  ( qsv_name,qsv_vald,qsv_type,qsv_cntr) select * from SYSTEM.qssysvalids"
# qscatedt: the edit styles, seeded.  The run ends with a COMMIT (a call of
# the client library, not a statement).
expect_sql "SELECT qse_name FROM SYSTEM.qscatedt WHERE 1=2"
expect_sql "CREATE TABLE SYSTEM.qscatedt (qse_name VARCHAR2(30),qse_edit VARCHAR2(254),qse_type smallint,qse_cntr integer,qse_seqn smallint,qse_flag integer,qse_work VARCHAR2(32)) "
expect_sql "CREATE UNIQUE INDEX SYSTEM.QSSYSQSE_IDX ON SYSTEM.qscatedt(qse_name,qse_seqn) "
expect_sql "GRANT SELECT, UPDATE, INSERT, DELETE ON SYSTEM.qscatedt TO PUBLIC "
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('###,###.00', '###,###.00', 90, 1, 1, 32, '10')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('#####', '#####', 90, 1, 1, 32, '10')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('###-##-####', '###-##-####', 90, 1, 1, 32, '00')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('MM/DD/YY', 'MM/DD/YY', 90, 1, 1, 32, '20')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('DD/MM/YY', 'DD/MM/YY', 90, 1, 1, 32, '20')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('MM/DD/YYYY', 'MM/DD/YYYY', 90, 1, 1, 32, '20')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('DD/MM/YYYY', 'DD/MM/YYYY', 90, 1, 1, 32, '20')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('DD/MMM/YY', 'DD/MMM/YY', 90, 1, 1, 32, '20')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('JJJ/YY', 'JJJ/YY', 90, 1, 1, 32, '20')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('JJJ/YYYY', 'JJJ/YYYY', 90, 1, 1, 32, '20')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('HH:MM:SS', 'HH:MM:SS', 90, 1, 1, 32, '30')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('HH:MM:SS:FFF', 'HH:MM:SS:FFF', 90, 1, 1, 32, '30')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('HH:MM:SS:FFFFFF', 'HH:MM:SS:FFFFFF', 90, 1, 1, 32, '30')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('MM/DD/YY HH:MM:SS', 'MM/DD/YY HH:MM:SS', 90, 1, 1, 32, '40')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('DD/MM/YY HH:MM:SS', 'DD/MM/YY HH:MM:SS', 90, 1, 1, 32, '40')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('MM/DD/YYYY HH:MM:SS', 'MM/DD/YYYY HH:MM:SS', 90, 1, 1, 32, '40')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('DD/MM/YYYY HH:MM:SS', 'DD/MM/YYYY HH:MM:SS', 90, 1, 1, 32, '40')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('DD/MMM/YY HH:MM:SS', 'DD/MMM/YY HH:MM:SS', 90, 1, 1, 32, '40')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('JJJ/YY HH:MM:SS', 'JJJ/YY HH:MM:SS', 90, 1, 1, 32, '40')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('JJJ/YYYY HH:MM:SS', 'JJJ/YYYY HH:MM:SS', 90, 1, 1, 32, '40')"
expect_sql "INSERT INTO SYSTEM.qscatedt VALUES ('DD/MM/YY HH:MM:SS:FFFFFF', 'DD/MM/YY HH:MM:SS:FFFFFF', 90, 1, 1, 32, '40')"

# The display formats: a key table of the driver's records, by name.
send LIST_DISPLAY_FORMATS
expect return_code 0
expect_sql "SELECT QSF_NAME,QSF_FRMT,QSF_TYPE,QSF_CNTR FROM SYSTEM.QSCATFMT"

# EMP from the dictionary, with its fonts and comment from qscattbl.
set text emp
set owner scott
send GET_TABLE_ATTRIBUTES
expect return_code 0
expect_sql "SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM SYS.ALL_CATALOG WHERE TABLE_TYPE IN ('TABLE','VIEW')AND OWNER = 'SCOTT' AND TABLE_NAME = 'EMP'"
expect_sql "SELECT QSD_FHGT,QSD_FWGT,QSD_FITL,QSD_FUNL,QSD_FCHR,QSD_FPTC,QSD_FFCE,QSH_FHGT,QSH_FWGT,QSH_FITL,QSH_FUNL,QSH_FCHR,QSH_FPTC,QSH_FFCE,QSL_FHGT,QSL_FWGT,QSL_FITL,QSL_FUNL,QSL_FCHR,QSL_FPTC,QSL_FFCE,QST_CMNT  FROM SYSTEM.QSCATTBL   WHERE QST_OWNR = 'SCOTT' AND QST_TNAM = 'EMP'"
show result list TableEntry

# EMP's columns, then the attributes of the table and of those columns,
# written into the host's records: EMPNO has a row in qscatcol, ENAME none.
set first_arg record TableEntry name=emp owner=scott
send LIST_COLUMNS
expect return_code 0
set second_arg result
set first_arg record TableEntry name=emp owner=scott columns=second_arg
send GET_TABLE_AND_COLUMN_ATTRIBUTES
expect return_code 0
expect_sql "SELECT QSD_FHGT,QSD_FWGT,QSD_FITL,QSD_FUNL,QSD_FCHR,QSD_FPTC,QSD_FFCE,QSH_FHGT,QSH_FWGT,QSH_FITL,QSH_FUNL,QSH_FCHR,QSH_FPTC,QSH_FFCE,QSL_FHGT,QSL_FWGT,QSL_FITL,QSL_FUNL,QSL_FCHR,QSL_FPTC,QSL_FFCE,QST_CMNT  FROM SYSTEM.QSCATTBL   WHERE QST_OWNR = 'SCOTT' AND QST_TNAM = 'EMP'"
expect_sql "SELECT QSC_CNAM,QSC_TNAM,QSC_OWNR,QSC_LABL,QSC_LPOS,QSC_HDR,QSC_HPOS,QSC_JTFY,QSC_MASK,QSC_CASE,QSC_HGHT,QSC_WDTH,QSC_PTRN,QSC_BMAP,QSC_INIT,QSC_EDIT,QSC_CMNT FROM SYSTEM.QSCATCOL WHERE QSC_TNAM = 'EMP' AND QSC_OWNR  = 'SCOTT' "
set result first_arg
show result TableEntry
set result second_arg
show result list ColumnEntry

# Saving takes a list whose first item is the table record.  The driver
# asks which rows exist: qscattbl's and EMPNO's are updated, ENAME's
# inserted, and the quote in EMPNO's label is doubled.  The writers leave
# first_arg and result at their last quoted text, so the list is kept in
# third_arg.
set third_arg list first_arg
set first_arg third_arg
send SYNTAX_SAVE_ATTRIBUTES
expect return_code 0
expect_sql "SELECT QST_TNAM FROM SYSTEM.QSCATTBL WHERE QST_TNAM = 'EMP'  AND QST_OWNR = 'SCOTT' "
expect_sql "SELECT QSC_TNAM FROM SYSTEM.QSCATCOL WHERE QSC_TNAM = 'EMP'  AND QSC_OWNR = 'SCOTT'  AND QSC_CNAM = 'EMPNO'"
expect_sql "SELECT QSC_TNAM FROM SYSTEM.QSCATCOL WHERE QSC_TNAM = 'EMP'  AND QSC_OWNR = 'SCOTT'  AND QSC_CNAM = 'ENAME'"

# Deleting the table's attributes: two statements, nothing runs now.
set first_arg third_arg
send SYNTAX_DELETE_ATTRIBUTES
expect return_code 0

send DISCONNECT
expect return_code 0
