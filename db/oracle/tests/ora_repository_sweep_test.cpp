// Allocation failures swept over the repository reads that hang attributes
// on the host's own records, and over the creation of the repository.
#include <string>

#include "db/oracle/tests/ora_allocation_sweep_support.h"

namespace {

using OraRepositorySweepTest = OraAllocationSweepTest;

// The bytes of a table's record and of each of its columns' records.
std::string record_bytes(const TableEntry* table) {
    std::string bytes(reinterpret_cast<const char*>(table), sizeof *table);
    HostList* columns = table->columns;
    for (HostListNode* node = columns ? columns->head : nullptr; node; node = node->next)
        bytes.append(static_cast<const char*>(node->item), sizeof(ColumnEntry));
    return bytes;
}

// The attribute reads into the host's own records, one record read again
// at every step as a painter reads it: a read that fails leaves the table
// and its columns as they were, so that nothing it made is lost when the
// next read hangs its own texts there.
TEST_F(OraRepositorySweepTest, AttributeReadsIntoTheHostsRecords) {
    open_repository();
    // The example's attributes of EMPNO, read for that column alone.
    std::string why;
    ASSERT_TRUE(server_.load_text(R"({"rules": [{"sql": "SELECT QSC_CNAM,QSC_TNAM,QSC_OWNR,QSC_LABL,QSC_LPOS,QSC_HDR,QSC_HPOS,QSC_JTFY,QSC_MASK,QSC_CASE,QSC_HGHT,QSC_WDTH,QSC_PTRN,QSC_BMAP,QSC_INIT,QSC_EDIT,QSC_CMNT FROM SYSTEM.QSCATCOL WHERE QSC_TNAM = 'EMP' AND QSC_OWNR = 'SCOTT' AND QSC_CNAM = 'EMPNO'",
        "columns": [{"name": "QSC_CNAM", "type": "text", "size": 30}, {"name": "QSC_TNAM", "type": "text", "size": 30},
                    {"name": "QSC_OWNR", "type": "text", "size": 30}, {"name": "QSC_LABL", "type": "text", "size": 254},
                    {"name": "QSC_LPOS", "type": "integer"}, {"name": "QSC_HDR", "type": "text", "size": 254},
                    {"name": "QSC_HPOS", "type": "integer"}, {"name": "QSC_JTFY", "type": "integer"},
                    {"name": "QSC_MASK", "type": "text", "size": 31}, {"name": "QSC_CASE", "type": "integer"},
                    {"name": "QSC_HGHT", "type": "integer"}, {"name": "QSC_WDTH", "type": "integer"},
                    {"name": "QSC_PTRN", "type": "text", "size": 31}, {"name": "QSC_BMAP", "type": "fixed_text", "size": 1},
                    {"name": "QSC_INIT", "type": "text", "size": 254}, {"name": "QSC_EDIT", "type": "text", "size": 31},
                    {"name": "QSC_CMNT", "type": "text", "size": 254}],
        "rows": [["EMPNO", "EMP", "SCOTT", "Employee's number:", 23, "Emp No", 25, 1, "#,##0", 0, 0, 0, null, "N",
                  null, null, "Unique number of the employee"]]}]})",
                                  "empno attributes", &why))
        << why;
    TableEntry* table = host_table();
    run_until_memory_suffices(
        {kept("table and column attributes",
              [this, table] {
                  const std::string before = record_bytes(table);
                  ctx_->first_arg = u32_from_ptr(table);
                  send(CMD_GET_TABLE_AND_COLUMN_ATTRIBUTES);
                  if (ctx_->return_code != 0) {
                      EXPECT_EQ(record_bytes(table), before) << "the host's records changed";
                  }
              }),
         kept("column attributes",
              [this, table] {
                  set(&ctx_->text, "emp");
                  set(&ctx_->owner, "scott");
                  ctx_->first_arg = u32_from_ptr(table->columns->head->item);
                  send(CMD_GET_COLUMN_ATTRIBUTES);
              })},
        150);
    qshost::release_host_objects(ctx_);
    set(&ctx_->owner, nullptr);
}

}  // namespace
