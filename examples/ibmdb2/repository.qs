# The extended-attribute repository in a DB2/6000 database under the
# catalog owner dba: QSCATTBL and QSCATCOL exist (repository.json), the
# other three tables are created, indexed, seeded and granted to PUBLIC in
# section 2 of package QSIBM3, and the unit of work committed.  Then the
# display formats, the attributes of bob's STAFF and of its SALARY column
# are read back, each read on its own section of the same package.
server repository.json
driver ibmdb2

set dbparm "qscatalogowner=dba,delimitidentifier='no'"
send LOGIN
set user_id bob
set db_pass secret
set database AIXDB
send OPEN_DATABASE
expect return_code 0

# The owner is upper-cased for the creation, the names delimiting being off.
send CREATE_CATALOG
expect return_code 0

# The library of display formats, the owner between double quotes: the
# same upper-cased owner, so that it names the tables just made.
send LIST_DISPLAY_FORMATS
expect return_code 0

# The table with its fonts and comment from QSCATTBL; the NULL label font
# is left as the catalog read made it.
set owner bob
set text staff
send GET_TABLE_ATTRIBUTES
expect return_code 0
show result list TableEntry

# One column: the stored attributes on a copy of the host's column.
set owner BOB
set text STAFF
set first_arg record ColumnEntry name=SALARY
send GET_COLUMN_ATTRIBUTES
expect return_code 0
show result list ColumnEntry

# The repository's own columns are known by their exact names.
set text QSCATCOL
set first_arg text QSC_MASK
send IS_CATALOG_COLUMN
expect result 1
set first_arg text qsc_mask
send IS_CATALOG_COLUMN
expect result 0

# Saving the attributes of STAFF and its column: the driver asks package 5
# which rows exist; the table's row is updated, SALARY's inserted, each
# fragment on a line of its own for the host to run.
set first_arg record ColumnEntry name=SALARY label="Bob's pay" heading=Salary width=300
set second_arg list first_arg
set first_arg record TableEntry name=STAFF owner=BOB table_id=7 comment="Staff by department" columns=second_arg
set third_arg list first_arg
set first_arg third_arg
send SYNTAX_SAVE_ATTRIBUTES
expect return_code 0

# Deleting them: two statements, nothing runs now.
set first_arg third_arg
send SYNTAX_DELETE_ATTRIBUTES
expect return_code 0

send DISCONNECT
expect return_code 0
