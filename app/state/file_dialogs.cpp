/*
 * Shows a save dialog on a background task and writes the given text to the path it yields. The
 * task owns the text and both message prefixes and holds only a toast channel and a stop token
 * from the application record. Its outcome goes out through that channel, so the caller gets no
 * result back.
 */
#include "app/state/file_dialogs.hpp"

#include "app/platform/file_dialog.hpp"
#include "app/state/app_services.hpp"
#include "app/tasks/task_errors.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

constexpr std::string_view kFileDialogsLog = "gustline::app";

}  // namespace

void save_text_via_dialog(AppServices& app, std::string suggested_name, std::string extension, std::string text,
                          std::string failure_prefix, std::string success_prefix) {
  // Without a runtime the call ends here, with no dialog and no toast.
  if (!app.runtime) return;
  spawn_task(*app.runtime, "file dialog",
             [suggested_name = std::move(suggested_name), extension = std::move(extension),
              text = std::move(text), failure_prefix = std::move(failure_prefix),
              success_prefix = std::move(success_prefix), toasts = app.dialog_toasts,
              stop = app.dialog_stop.get_token()]() -> base::Status {
               auto answer = run_save_dialog(suggested_name, save_filter_for(extension), stop);
               if (!answer) {
                 toasts->send({answer.error(), ToastKind::Error});
                 return {};
               }
               if (!*answer) return {};
               const auto& path = **answer;
               if (auto s = base::write_file_atomic(path, text); !s) {
                 // Prefix and error are joined with nothing between them, so a prefix has to bring
                 // its own trailing space, as the default "Saved to " does.
                 base::log_warn(kFileDialogsLog, "{}{}", failure_prefix, s.error());
                 toasts->send({failure_prefix + s.error(), ToastKind::Error});
               } else {
                 toasts->send({success_prefix + path.string(), ToastKind::Success});
               }
               return {};
             });
}

}  // namespace gustline
