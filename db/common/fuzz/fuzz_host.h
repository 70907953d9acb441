// The host context the fuzz targets of every driver run on, made once, and
// the count of its pool's live blocks, by which a target checks for leaks.
#pragma once

#include "db/common/host_services.h"
#include "platform/host/host_control.h"

namespace fuzz {

inline DriverContext* context() {
    static DriverContext* ctx = qshost::new_context(nullptr);
    return ctx;
}

inline int live_blocks() { return qshost::pool_stats(context()->pool).live_blocks; }

}  // namespace fuzz
