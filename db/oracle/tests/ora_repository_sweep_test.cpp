// Allocation failures swept over the repository reads that hang attributes
// on the host's own records, and over the creation of the repository.
#include <memory>
#include <string>
#include <vector>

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

// The creation by the catalog owner, on a database that lacks the
// repository or has it whole: a step whose probe or statement could not be
// sent for want of memory stops the run with the out-of-memory message (a
// probe that never reached the server is no missing table, a seed row the
// driver could not send is no row the server refused); the run that gets
// through sends what a run with memory enough sends.
class OraCreationSweepTest : public OraAllocationSweepTest {
protected:
    void sweep_creation(bool present, size_t statements_of_a_run) {
        server_.add_login({"system", "manager", kTestServer, std::nullopt});
        for (const char* probe : {"SELECT qst_tnam FROM SYSTEM.qscattbl WHERE 1=2",
                                  "SELECT qsc_cnam FROM SYSTEM.qscatcol WHERE 1=2",
                                  "SELECT qsf_name FROM SYSTEM.qscatfmt WHERE 1=2",
                                  "SELECT qsv_name FROM SYSTEM.qscatvld WHERE 1=2",
                                  "SELECT qse_name FROM SYSTEM.qscatedt WHERE 1=2"}) {
            sim::Rule rule;
            rule.match.text = probe;
            if (!present) rule.reply.parse_error = sim::Error{942, "ORA-00942: table or view does not exist"};
            server_.add_rule(rule);
        }
        sim::Rule writes;  // every statement of the creation succeeds
        writes.match.how = sim::Match::How::Pattern;
        writes.match.text = "(CREATE|GRANT|INSERT|UPDATE) .*";
        server_.add_rule(writes);
        login(ctx_, "", "system", "manager");  // the creation reads log_id: the texts stay
        send(CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;

        auto sent = std::make_shared<std::vector<std::string>>();
        const auto create = [this, sent] {
            ctx_->catalog_off = 0;  // a run that stopped leaves it set
            server_.clear_journal();
            send(CMD_CREATE_CATALOG);
            *sent = statements();
        };
        create();
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        const std::vector<std::string> whole = *sent;
        ASSERT_EQ(whole.size(), statements_of_a_run);
        AllocationFailureCase c{"repository creation", create};
        c.ran_through = [sent, whole](const DriverContext* ctx) { return ctx->return_code == 0 && *sent == whole; };
        run_until_memory_suffices(c, 200);
    }
};

TEST_F(OraCreationSweepTest, OnAnEmptyDatabase) { sweep_creation(false, 67); }

TEST_F(OraCreationSweepTest, OnACompleteRepository) { sweep_creation(true, 5); }

}  // namespace
