// The rows the fetch benchmarks of every driver read: 8 mixed columns (an
// integer, a name, a decimal with two places, a float, a date, a short
// code, a small integer and a text that is NULL on every seventh row), the
// same values for each driver, which describes them in its own types.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/sim.h"

inline std::vector<sim::Row> fetch_bench_rows(int row_count) {
    using sim::Value;
    const auto numbered = [](const char* prefix, int n) { return std::string(prefix).append(std::to_string(n)); };
    std::vector<sim::Row> rows;
    rows.reserve(static_cast<size_t>(row_count));
    for (int i = 0; i < row_count; ++i)
        rows.push_back({Value::of_int(i), Value::of_text(numbered("name", i % 1000)),
                        Value::of_decimal(std::to_string(i % 5000).append(".25")), Value::of_float(i * 0.5),
                        Value::of_date({1990 + i % 30, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60}),
                        Value::of_text(numbered("C", i % 10)), Value::of_int(i % 100),
                        i % 7 ? Value::of_text("note") : Value::null()});
    return rows;
}
