// Fixture of the registry's tests: its objects started as the loader starts
// the module, in front of NVXDBAPI and a strict simulated server that
// journals what the registry asked of DB-Library.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/tests/driver_test_support.h"
#include "db/dblib/msg/dblib_registry.h"
#include "db/dblib/msg/dblib_registry_control.h"
#include "platform/dblib/dblib_control.h"

class RegistryTest : public DriverTest {
protected:
    RegistryTest() : DriverTest(no_entry) {}

    void SetUp() override {
        DriverTest::SetUp();
        dblib::reset();
        dblib_registry_reset();
        install_server();
        local_blocks_before_ = win16::stats().local_blocks;
        misuse_before_ = win16::stats().misuse;
    }
    void TearDown() override {
        EXPECT_EQ(win16::stats().misuse, misuse_before_) << "the registry freed what it did not hold";
        dblib_registry_reset();
        EXPECT_EQ(win16::stats().local_blocks, local_blocks_before_) << "the reset left blocks allocated";
        dblib::reset();
        DriverTest::TearDown();
    }

    // The queue from its head, as a host reads it.
    static std::vector<const DblibMessage*> queued() {
        std::vector<const DblibMessage*> records;
        for (const DblibMessage* m = dblib_queue_head(); m; m = m->next) records.push_back(m);
        return records;
    }
    // The names of the DB-Library calls journaled since the last look.
    std::vector<std::string> new_calls() {
        std::vector<std::string> names = calls();
        names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(calls_seen_));
        calls_seen_ += names.size();
        return names;
    }

    static std::string text_of(const DblibMessage* m) { return m->text ? m->text : "<null>"; }

private:
    static int16_t no_entry(DriverContext*) { return 0; }

    size_t calls_seen_ = 0;
    int local_blocks_before_ = 0;
    int misuse_before_ = 0;
};
