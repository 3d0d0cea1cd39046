#pragma once
// The run modes the program entry serves, one function each. The one-shot
// commands print and return the exit status; the modes that need a subsystem
// of their own return nothing or its error.

#include <functional>
#include <string_view>

#include "app/alerts/home_status.hpp"
#include "app/main/run_mode.hpp"
#include "base/result.hpp"

namespace gustline {

// One-shot commands.
int print_version();
int run_status(const cmd::Status& status);
int export_icon_png(const cmd::IconPng& icon);
int export_icon_ico(const cmd::IconIco& icon);
int tray_test();
int play_chime();

// The status report for the spots that `value` names (or the saved markers,
// or the radar site), printed in the chosen form.
// The status of `spots`, printed once in the given form.
base::Status report_status(StatusMode mode, const std::vector<Spot>& spots);
// The local server without a window; returns only when serving fails.
base::Status serve_without_window(const cmd::Serve& serve);
// Plays the built-in chime and waits for it.
base::Status play_builtin_chime();
// The two renders of one radar picture.
base::Status run_headless_render(const cmd::Render& render);
base::Status run_snapshot(const cmd::Snapshot& snapshot);
// Opens the window and runs it until it closes; `on_closing` runs as soon as
// closing starts (before the saves and the shutdown of the record's tasks).
base::Status run_window(bool decorated,  // builds window_options(decorated)
                        const std::function<void()>& on_closing = {});

// Whether the window has system decorations: fixed at the first call from the
// process's arguments (`--decorated`).
bool window_decorated();
void set_process_args(const ArgList& args);

// Runs the chosen mode to its exit status.
int run_command(const Command& command);

}  // namespace gustline
