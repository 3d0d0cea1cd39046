/*
 * Runs an open-file dialog on a background task and puts the chosen path, with the caller's
 * context and kind, into the process-wide slot.
 */
#include "app/state/file_pick.hpp"

#include <utility>

#include "app/platform/file_dialog.hpp"
#include "app/tasks/task_errors.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

FileDialogFilter dialog_filter_of(PickKind kind) {
  const auto f = pick_filter(kind);
  FileDialogFilter out{std::string(f.name), {}};
  // The table holds views; the dialog's filter gets its own strings, for a palette "pal" and
  // "pal3".
  for (auto e : f.extensions) out.extensions.emplace_back(e);
  return out;
}

}  // namespace

void request_file_pick(AppServices& services, PickKind kind, std::string context) {
  if (!services.runtime) return;
  spawn_task(*services.runtime, "file dialog",
             [kind, context = std::move(context), toasts = services.dialog_toasts,
              stop = services.dialog_stop.get_token()]() -> base::Status {
               auto answer = run_open_dialog(dialog_filter_of(kind), stop);
               if (!answer) {
                 toasts->send({answer.error(), ToastKind::Error});
                 return {};
               }
               // An answer without a path leaves the slot alone, so an earlier pick still waiting
               // there survives.
               if (*answer) store_global_text_record({context, **answer, kind});
               return {};
             });
}

}  // namespace gustline
