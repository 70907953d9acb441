// The dialog services on the Windows stand-in's engine, and the release of a
// kept table list.
#include <cstring>

#include "db/common/catalog_records.h"
#include "platform/host/tests/host_test_support.h"

namespace {

using win16::ControlClass;

// Runs dialogs from a small registered module whose procedure behaves like a driver's, with user
// actions queued in advance instead of a real user. The procedure leaves the parameter it got in
// seen_parameter and ends the dialog with a number that the tests read as the result of the call.
// The remaining tests build lists in the pool and count live blocks to see that the release
// services take everything with them. Pointers from outside the pool must be refused and counted
// as misuse.
const win16::DialogControl controls[] = {
    {311, ControlClass::Edit, "", WS_TABSTOP},
    {1, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {2, ControlClass::Button, "Cancel", WS_TABSTOP},
};
// The tables of a module have no length field; an entry with zero and null marks the end of each.
const win16::DialogTemplate templates[] = {win16::dialog_template(1103, "Login", controls), {0, nullptr, nullptr, 0}};
const win16::StringResource strings[] = {{0, nullptr}};
const win16::ExportEntry exports[] = {{nullptr, 0}};
const win16::ModuleResources module = {"HOSTDLG", strings, exports, 4096, templates};

// Written when the dialog starts and read by the tests after it has ended, as the procedure has no
// other way to hand it over.
uint32_t seen_parameter = 0;

// Calls host_dialog_init as every driver procedure does; OK ends with the
// length of the edit's text, Cancel with 0.
int16_t procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        seen_parameter = static_cast<uint32_t>(lparam);
        host_dialog_init(dialog);
        return 1;
    }
    // The value given to EndDialog becomes the answer of the dialog box call, so typing "scott"
    // and clicking OK answers 5.
    if (message == WM_COMMAND && wparam == IDOK) EndDialog(dialog, GetWindowTextLength(GetDlgItem(dialog, 311)));
    if (message == WM_COMMAND && wparam == IDCANCEL) EndDialog(dialog, 0);
    return message == WM_COMMAND;
}

class HostDialogTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        win16::reset();
        instance_ = win16::register_module(&module);
    }
    void TearDown() override {
        win16::unregister_module(instance_);
        // Must come before the reset, which clears the count. A test that provokes misuse on
        // purpose has to check it and reset by itself.
        EXPECT_EQ(win16::stats().misuse, 0);
        win16::reset();
        HostTest::TearDown();
    }
    HINSTANCE instance_ = 0;
};

TEST_F(HostDialogTest, DialogBoxRunsTheDriversTemplateWithTheQueuedActions) {
    HWND owner = win16::create_dialog_window();
    // Queued before the call, because the dialog box does not return until the dialog has ended.
    win16::queue_dialog(1103, {win16::user::type(311, "scott"), win16::user::click(IDOK)});
    EXPECT_EQ(host_dialog_box_param(instance_, 1103, owner, procedure, 0xCAFEF00D), 5);
    EXPECT_EQ(seen_parameter, 0xCAFEF00Du);
    const win16::DialogRecord* record = win16::last_dialog(1103);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->owner, owner);
    EXPECT_EQ(qshost::dialog_init_calls(), (std::vector<uint16_t>{record->window}));

    // The earlier queue was used up by the first dialog. Without a parameter the procedure sees 0,
    // which also shows that the old value was overwritten.
    EXPECT_EQ(host_dialog_box(instance_, 1103, 0, procedure), 0) << "no actions: Cancel";
    EXPECT_EQ(seen_parameter, 0u);
    EXPECT_EQ(qshost::dialog_init_calls().size(), 2u);
    qshost::reset();
    EXPECT_TRUE(qshost::dialog_init_calls().empty());
}

TEST_F(HostDialogTest, UnknownTemplateAnswersMinusOne) {
    EXPECT_EQ(host_dialog_box(instance_, 1104, 0, procedure), -1);
    EXPECT_EQ(win16::stats().misuse, 1);
    // Clears the misuse provoked above, since TearDown expects none.
    win16::reset();
}

// A table list as CMD_LIST_TABLES leaves it, with columns and indexes hung
// on its entries by CMD_LIST_COLUMNS and CMD_LIST_INDEXES.
HostList* table_list(HostPool* pool) {
    // Each text becomes a pool block of its own, so the release has to free it separately from the
    // record that points to it.
    auto text = [pool](const char* t) { return host_mem_strdup(pool, t, 0); };
    HostList* tables = host_list_create(pool, 0);
    // EMP gets a comment, columns and an index; DEPT keeps null pointers there, so the release
    // also meets a table with nothing hung on it.
    for (const char* name : {"EMP", "DEPT"}) {
        auto* table = static_cast<TableEntry*>(host_mem_alloc(pool, sizeof(TableEntry), 0));
        std::memset(table, 0, sizeof *table);
        std::strcpy(table->name, name);
        table->owner = text("SCOTT");
        if (std::strcmp(name, "EMP") == 0) {
            table->comment = text("Employees");
            HostList* columns = host_list_create(pool, 0);
            for (const char* column : {"EMPNO", "ENAME"}) {
                auto* c = static_cast<ColumnEntry*>(host_mem_alloc(pool, sizeof(ColumnEntry), 0));
                std::memset(c, 0, sizeof *c);
                c->name = text(column);
                c->label = text("Label");
                c->default_value = text("0");
                // Points back to the owning table. The release must not treat it as one more block
                // to free.
                c->table = table;
                host_list_append(columns, c);
            }
            table->columns = columns;
            HostList* indexes = host_list_create(pool, 0);
            auto* index = static_cast<IndexEntry*>(host_mem_alloc(pool, sizeof(IndexEntry), 0));
            std::memset(index, 0, sizeof *index);
            host_list_append(indexes, index);
            table->indexes = indexes;
        }
        host_list_append(tables, table);
    }
    return tables;
}

TEST_F(HostDialogTest, FreeCatalogListTakesTheColumnListsWithIt) {
    host_free_catalog_list(pool_, table_list(pool_));
    // With one block per list, node, record and text, EMP accounts for 18 blocks, DEPT for 3 and
    // the outer list for 1: all 22 must be gone.
    EXPECT_EQ(live(), 0);
    host_free_catalog_list(pool_, nullptr);
    EXPECT_EQ(qshost::misuse_count(), 0);
}

TEST_F(HostDialogTest, FreeCatalogListRefusesWhatIsNotThePools) {
    HostList* tables = table_list(pool_);
    static char foreign[] = "not a pool block";
    auto* first = static_cast<TableEntry*>(tables->head->item);
    char* owner = first->owner;
    // The real owner text is kept aside, because once it is replaced the release can no longer
    // reach it and the test must free it.
    first->owner = foreign;
    host_free_catalog_list(pool_, tables);
    host_mem_free(pool_, owner);
    EXPECT_EQ(live(), 0) << "everything else went";
    host_free_catalog_list(pool_, tables);  // twice: no longer a list
    // One for the foreign owner text and one for releasing the list a second time.
    expected_misuse_ = 2;
}

// The database names of a driver's list command come back as one block or
// as a list of blocks; anything else is refused.
TEST_F(HostDialogTest, FreeResultListTakesABlockOrAListOfBlocks) {
    // The service gets just an address, so it must find out by itself whether this is a single
    // block or a list.
    ctx_->first_arg = u32_from_ptr(host_mem_alloc(pool_, 16, 0));
    host_free_result_list(ctx_);
    HostList* names = host_list_create(pool_, 0);
    for (const char* name : {"master", "sales"}) host_list_append(names, host_mem_strdup(pool_, name, 0));
    ctx_->first_arg = u32_from_ptr(names);
    host_free_result_list(ctx_);
    EXPECT_EQ(live(), 0);
    // Zero means there is nothing to free and is no misuse, which the count below confirms before
    // the foreign pointer is tried.
    ctx_->first_arg = 0;
    host_free_result_list(ctx_);
    EXPECT_EQ(qshost::misuse_count(), 0);
    static char foreign[] = "master";
    ctx_->first_arg = u32_from_ptr(foreign);
    host_free_result_list(ctx_);
    expected_misuse_ = 1;
}

}  // namespace
