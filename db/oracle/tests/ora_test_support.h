// Fixture of the Oracle driver tests: the driver's objects linked into the
// test, started up as the loader would start its library.
#pragma once

#include <gtest/gtest.h>

#include "db/common/lib_entry.h"
#include "db/oracle/ora_driver.h"
#include "platform/host/host_control.h"
#include "platform/sim/sim.h"

extern "C" const win16::ModuleResources qs_module_resources;

class OraTest : public ::testing::Test {
protected:
    void SetUp() override {
        instance_ = win16::register_module(&qs_module_resources);
        ASSERT_NE(drv_lib_main(instance_, 0, qs_module_resources.heap_size, const_cast<char*>("")), 0);
        ctx_ = qshost::new_context(QS_ORACLE_ROUT);
    }
    void TearDown() override {
        qshost::free_context(ctx_);
        win16::unregister_module(instance_);
        EXPECT_EQ(qshost::misuse_count(), 0);
        qshost::reset();
        win16::reset();
    }

    // Sends one command as the host does.
    DriverContext* send(uint16_t command) {
        ctx_->command = command;
        QS_ORACLE_ROUT(ctx_);
        return ctx_;
    }

    HINSTANCE instance_ = 0;
    DriverContext* ctx_ = nullptr;
};

