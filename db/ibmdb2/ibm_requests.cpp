// The program ids and the shapes of a request on any package, and the
// statements the connection runs itself, all in package 1: COMMIT and
// ROLLBACK in section 0, the connection test in section 1, the
// decimal-comma query in section 2.  Each is one request: start, its
// settings, one call, stop; the outcome is in the driver's SQLCA.
#include <cstring>

#include "db/ibmdb2/ibm_driver.h"

namespace {

constexpr int kPackage1 = 1;

// The program ids of the five packages, from the tokens they are bound with.
struct ProgramIds {
    CaeProgramId ids[CAE_PACKAGE_COUNT];
    ProgramIds() : ids{} {
        for (int i = 0; i < CAE_PACKAGE_COUNT; ++i) {
            CaeProgramId& id = ids[i];
            std::memcpy(id.header, CAE_PROGRAM_HEADER, sizeof id.header);
            std::memcpy(id.creator, CAE_PACKAGE_CREATOR, sizeof id.creator);
            std::memcpy(id.package, cae_package_tokens[i].package, sizeof id.package);
            std::memcpy(id.token, cae_package_tokens[i].token, sizeof id.token);
            std::memcpy(id.trailer, CAE_PROGRAM_TRAILER, sizeof id.trailer);
        }
    }
};

void start(int package = kPackage1) { cae_rt_start(ibm_program_id(package), nullptr, &ibm_sqlca()); }

void call(uint16_t call_type, uint16_t section, uint16_t input, uint16_t output) {
    cae_rt_call(call_type, section, input, output, nullptr);
}

void stop() { cae_rt_stop(nullptr); }

}  // namespace

const char* ibm_program_id(int package) {
    static const ProgramIds program_ids;
    return reinterpret_cast<const char*>(&program_ids.ids[package - 1]);
}

void ibm_request_prepare(int package, uint16_t section, const char* text, uint16_t length) {
    start(package);
    cae_rt_set_text(length, text, nullptr);
    call(CAE_CALL_PREPARE, section, 0, 0);
    stop();
}

void ibm_request_execute_immediate(int package, uint16_t section, const char* text, uint16_t length) {
    start(package);
    cae_rt_set_text(length, text, nullptr);
    call(CAE_CALL_EXECUTE_IMMEDIATE, section, 0, 0);
    stop();
}

void ibm_request_call(int package, uint16_t call_type, uint16_t section) {
    start(package);
    call(call_type, section, 0, 0);
    stop();
}

void ibm_request_into_sqlda(int package, uint16_t call_type, uint16_t section, CaeSqlda* sqlda) {
    start(package);
    cae_rt_use_descriptor(CAE_DESCRIPTOR_CALLER, sqlda, nullptr);
    call(call_type, section, 0, CAE_DESCRIPTOR_CALLER);
    stop();
}

void ibm_package1_prepare(uint16_t section, const char* text) {
    ibm_request_prepare(kPackage1, section, text, static_cast<uint16_t>(std::strlen(text)));
}

void ibm_package1_open(uint16_t section) { ibm_request_call(kPackage1, CAE_CALL_OPEN, section); }

void ibm_package1_fetch_text(uint16_t section, uint16_t statement, char* buffer, uint16_t size) {
    start();
    cae_rt_alloc_descriptor(CAE_DESCRIPTOR_OUTPUT, 1, statement, nullptr);
    cae_rt_set_variable(CAE_DESCRIPTOR_OUTPUT, 0, CAE_SQL_NTS, static_cast<int16_t>(size), buffer, nullptr, nullptr);
    call(CAE_CALL_FETCH, section, 0, CAE_DESCRIPTOR_OUTPUT);
    stop();
}

void ibm_package1_close(uint16_t section) { ibm_request_call(kPackage1, CAE_CALL_CLOSE, section); }

void ibm_package1_transaction(uint16_t call_type) { ibm_request_call(kPackage1, call_type, 0); }
