// The dialog services: modal dialogs of a driver's templates, run by the
// Windows stand-in's engine with the user actions a test or the command-line
// host queued for them.
#include "platform/host/host_internal.h"

using namespace qshost::detail;

int16_t host_dialog_box_param(uint16_t instance, uint16_t template_id, uint16_t parent, HostDialogProc procedure,
                              uint32_t parameter) {
    return static_cast<int16_t>(
        DialogBoxParam(instance, template_id, parent, procedure, static_cast<LPARAM>(parameter)));
}

int16_t host_dialog_box(uint16_t instance, uint16_t template_id, uint16_t parent, HostDialogProc procedure) {
    return host_dialog_box_param(instance, template_id, parent, procedure, 0);
}

// What the host does for a dialog at its start is the host's own business;
// this one only keeps the call.
void host_dialog_init(uint16_t window) { state().dialog_inits.push_back(window); }

namespace qshost {

const std::vector<uint16_t>& dialog_init_calls() { return state().dialog_inits; }

}  // namespace qshost
