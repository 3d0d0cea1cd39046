#include "app/state/file_dialogs.hpp"

#include "app/platform/file_dialog.hpp"
#include "app/tasks/task_errors.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

constexpr std::string_view kFileDialogsLog = "gustline::app";

FileDialogFilter dialog_pick_filter(PickKind kind) {
  const auto f = pick_filter(kind);
  FileDialogFilter out{std::string(f.name), {}};
  for (auto e : f.extensions) out.extensions.emplace_back(e);
  return out;
}

}  // namespace

void request_file_pick(App& app, PickKind kind, std::string context) {
  if (!app.runtime) return;
  spawn_task(*app.runtime, "file dialog",
             [kind, context = std::move(context), toasts = app.dialog_toasts,
              stop = app.dialog_stop.get_token()]() -> base::Status {
               auto answer = run_open_dialog(dialog_pick_filter(kind), stop);
               if (!answer) {
                 toasts->send({answer.error(), ToastKind::Error});
                 return {};
               }
               if (*answer) store_global_text_record({context, **answer, kind});
               return {};
             });
}

void save_text_via_dialog(App& app, std::string suggested_name, std::string extension, std::string text,
                          std::string failure_prefix, std::string success_prefix) {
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
                 base::log_warn(kFileDialogsLog, "{}{}", failure_prefix, s.error());
                 toasts->send({failure_prefix + s.error(), ToastKind::Error});
               } else {
                 toasts->send({success_prefix + path.string(), ToastKind::Success});
               }
               return {};
             });
}

}  // namespace gustline
