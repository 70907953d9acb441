// What the registry's module definition gives: its name, its exports with
// the ordinals the drivers import them by, and its local heap.  It has no
// string table and no dialogs.
#include "platform/win16/win16_resources.h"

namespace {

const win16::StringResource dblib_strings[] = {{0, nullptr}};

const win16::ExportEntry dblib_exports[] = {
    {"DBLIB_TASKINIT", 1},
    {"DBLIB_DBINIT", 2},
    {"DBLIB_DECRCONNECTS", 3},
    {"_DBWINERRORHANDLER", 4},
    {"_DBWINMESSAGEHANDLER", 5},
    {"DBLIB_GETERROR", 6},
    {"DBLIB_GETNEXTERROR", 7},
    {"DBLIB_REMOVEERROR", 8},
    {"DBLIB_REPLACEERRORMSG", 9},
    {"DBLIB_ADDPROCESS", 10},
    {"DBLIB_REMOVEPROCESS", 11},
    {"WEP", 12},
    {nullptr, 0},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const win16::ModuleResources qs_module_resources = {
    "QSDBLMSG", dblib_strings, dblib_exports, 4096,
};
