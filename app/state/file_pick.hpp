#pragma once
// The open-file dialog started for a pick: it runs on the blocking pool, so
// while it is open the frame goes on; the picked file reaches the slot of
// picked_file.hpp, a failure the dialogs' toasts, on a later frame.

#include <string>

#include "app/state/app_services.hpp"
#include "app/state/picked_file.hpp"

namespace gustline {

// Starts the open dialog of `kind`; a picked file goes to the slot with
// `context`. Nothing starts without a runtime.
void request_file_pick(AppServices& services, PickKind kind, std::string context);

}  // namespace gustline
