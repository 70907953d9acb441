// Fuzz target: the server's date, time and timestamp texts into the host
// date-time record, each text in a block of exactly its width, and any
// fetched bytes converted into a host value of any type and length on both
// host paths.  Well-formed texts must read back as their fields; nothing
// may be read or written outside its block.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/common/catalog_records.h"
#include "db/ibmdb2/ibm_fetch.h"
#include "platform/sim/fuzz/fuzz_checks.h"

namespace {

// A block of exactly the text's bytes, with no NUL after them.
char* exact_block(const std::string& text) {
    char* block = static_cast<char*>(std::malloc(std::max<size_t>(text.size(), 1)));
    std::memcpy(block, text.data(), text.size());
    return block;
}

int number(const std::string& text, size_t at, size_t count) { return std::stoi(text.substr(at, count)); }

bool digits_at(const std::string& text, size_t at, size_t count) {
    return std::all_of(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(at + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

void check_timestamp(const std::string& text) {
    char* block = exact_block(text);
    HostDateTime record{};
    ibm_parse_date(&record, block, IBM_KIND_TIMESTAMP);
    ibm_parse_time(&record, block + 11, IBM_KIND_TIMESTAMP);
    std::free(block);
    const bool well_formed = digits_at(text, 0, 4) && digits_at(text, 5, 2) && digits_at(text, 8, 2) &&
                             digits_at(text, 11, 2) && digits_at(text, 14, 2) && digits_at(text, 17, 2) &&
                             digits_at(text, 20, 6);
    if (!well_formed) return;
    fuzz::check(record.year == static_cast<int16_t>(number(text, 0, 4) - 1900) &&
                    record.month == static_cast<uint8_t>(number(text, 5, 2) - 1) && record.day == number(text, 8, 2),
                "the date fields are the text's");
    fuzz::check(record.hour == number(text, 11, 2) && record.minute == number(text, 14, 2) &&
                    record.second == number(text, 17, 2) && record.microseconds == number(text, 20, 6),
                "the time fields are the text's");
}

void check_date_and_time(const std::string& date, const std::string& time) {
    char* block = exact_block(date);
    HostDateTime record{};
    ibm_parse_date(&record, block, IBM_KIND_DATE);
    std::free(block);
    fuzz::check(record.hour == HOST_DATE_NO_TIME && record.microseconds == 0, "a date has no time part");
    block = exact_block(time);
    ibm_parse_time(&record, block, IBM_KIND_TIME);
    std::free(block);
    fuzz::check(record.year == HOST_DATE_NO_DATE && record.month == 0 && record.day == 0 && record.microseconds == 0,
                "a time has no date part");
}

// Bytes as the client left them, converted for a host type and a length
// the host chose, in blocks of exactly the bound sizes.
void check_conversion(FuzzedDataProvider& in) {
    const auto length = in.ConsumeIntegralInRange<int32_t>(0, 80);
    const auto host_type = in.ConsumeIntegralInRange<uint16_t>(0, 23);
    const auto type = in.ConsumeIntegral<uint16_t>();
    const auto sqltype = static_cast<int16_t>(in.PickValueInArray({384, 388, 392, 448, 449, 452, 453, 456, 460, 480,
                                                                   484, 496, 500}));
    const auto sqllen = in.ConsumeIntegralInRange<int16_t>(0, 80);
    const auto returned_length = in.ConsumeIntegralInRange<int32_t>(-2, 100);
    const bool list = in.ConsumeBool();
    const bool cut_row = in.ConsumeBool();
    std::string bytes = in.ConsumeRemainingBytesAsString();
    // The client fills the bound buffer; a timestamp goes to its 26 bytes of the area.
    const bool timestamp = host_type == IBM_HOST_TIMESTAMP;
    bytes.resize(timestamp ? CAE_TIMESTAMP_LENGTH : static_cast<size_t>(length));
    char* fetched = exact_block(bytes);
    char* buffer = timestamp ? static_cast<char*>(std::malloc(static_cast<size_t>(std::max(length, 1)))) : fetched;
    // What the bind table gives the variable: never more than the buffer holds.
    int16_t bound = std::min<int16_t>(sqllen, static_cast<int16_t>(std::max(length - 1, 0)));
    if (cae_base_type(sqltype) == CAE_SQL_VARCHAR || cae_base_type(sqltype) == CAE_SQL_LONG_VARCHAR)
        bound = std::min<int16_t>(sqllen, static_cast<int16_t>(std::max(length - 3, 0)));
    if (cae_base_type(sqltype) == CAE_SQL_DECIMAL) bound = sqllen;
    int16_t indicator = 0;
    CaeSqlvar variable{};
    variable.sqltype = sqltype;
    variable.sqllen = bound;
    variable.sqldata = fetched;
    variable.sqlind = &indicator;
    int32_t host_indicator = 77;
    if (list) {
        ColumnEntry entry{};
        entry.buffer = buffer;
        entry.indicator = &host_indicator;
        entry.length = length;
        entry.host_type = host_type;
        entry.type_id = type;
        ibm_convert_list_value(entry, variable, cut_row);
        const char* read = static_cast<const char*>(entry.buffer);
        fuzz::check(read >= buffer && read <= buffer + std::max(length, 0), "the host reads inside its buffer");
    } else {
        HostColumnEntry entry{};
        entry.value = buffer;
        entry.indicator = &host_indicator;
        entry.length = length;
        entry.host_type = host_type;
        entry.kind = static_cast<uint16_t>(sqltype);
        entry.returned_length = returned_length;
        ibm_convert_host_value(entry, variable, cut_row);
    }
    fuzz::check(host_indicator == (cut_row ? length : 0), "the indicator is the row's");
    if (buffer != fetched) std::free(buffer);
    std::free(fetched);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::string timestamp = in.ConsumeBytesAsString(CAE_TIMESTAMP_LENGTH);
    timestamp.resize(CAE_TIMESTAMP_LENGTH, '0');
    check_timestamp(timestamp);
    check_date_and_time(timestamp.substr(0, CAE_DATE_LENGTH), timestamp.substr(11, CAE_TIME_LENGTH));
    check_conversion(in);
    return 0;
}
