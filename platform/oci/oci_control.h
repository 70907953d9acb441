// Test control of the client stand-in: what the server received at the
// latest execution (read from the journal, which keeps every execution's
// inputs), and the long-value behaviour a test may ask of the server.  Each
// client library (7.3, 7.2, 7.1) keeps its own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim.h"

#define OCI_CONTROL_API __attribute__((visibility("default")))

namespace oci {

// The input values of the latest execution that bound any, by placeholder,
// as the server received them: a value sent in pieces arrives assembled.
// The journal shows long values only by their length and first bytes.
struct Received {
    std::string statement;
    std::vector<std::pair<std::string, sim::Value>> values;
};
OCI_CONTROL_API const Received& last_received();

struct LongOptions {
    uint32_t server_piece_size = 0;  // most bytes the server hands out per fetched piece; 0: all the driver offers
    int fail_at_piece = 0;           // the k-th piece fetched or sent from now on fails once with `failure`; 0 never
    sim::Error failure;
};
OCI_CONTROL_API void set_long_options(const LongOptions& options);

}  // namespace oci
