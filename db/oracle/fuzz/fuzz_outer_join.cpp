// Fuzz target: CMD_FORMAT_OUTER_JOIN with arbitrary operands, operator and
// outer column.  The condition must be written whole into a buffer of
// exactly its size, with "(+)" once, on the side the join kind says.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/sql_records.h"
#include "db/oracle/fuzz/fuzz_support.h"
#include "db/oracle/ora_text.h"

namespace {

// A text of the input as the host hands it: up to its first NUL.
std::string host_text(FuzzedDataProvider& in, std::size_t max) {
    const std::string text = in.ConsumeRandomLengthString(max);
    return text.substr(0, std::strlen(text.c_str()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string left = host_text(in, 300);
    const std::string right = host_text(in, 300);
    const std::string op = host_text(in, 20);
    const bool outer_is_left = in.ConsumeBool();
    const int16_t join_kind = in.ConsumeIntegral<int16_t>();
    const std::string outer = outer_is_left ? left : host_text(in, 300);

    // " (+) " or the two blanks and " (+)": six characters beside the texts.
    const std::size_t length = left.size() + op.size() + right.size() + 6;
    char* output = static_cast<char*>(std::malloc(length + 1));
    OuterJoinRequest request{};
    request.left = left.c_str();
    request.right = right.c_str();
    request.operator_text = op.c_str();
    request.outer_column = outer.c_str();
    request.output = output;
    request.join_kind = join_kind;

    DriverContext* ctx = fuzz::context();
    const int before = fuzz::live_blocks();
    ctx->text = reinterpret_cast<char*>(&request);
    ora_outer_join_text(ctx);
    ctx->text = nullptr;

    const bool mark_left = (left == outer) != (join_kind > 300);
    const std::string expected = mark_left ? left + " (+) " + op + " " + right : left + " " + op + " " + right + " (+)";
    fuzz::check(std::strlen(output) == length && expected == output, "the condition as the join kind says");
    fuzz::check(fuzz::live_blocks() == before, "nothing leaks");
    fuzz::check(qshost::misuse_count() == 0, "no misuse of the host");
    std::free(output);
    return 0;
}
