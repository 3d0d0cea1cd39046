#pragma once
// The record a test needs, from a few options instead of by hand: panes on
// sites at the view most cases stand at (or at the case's own), a runtime,
// an HTTP client through the process's rewrite seam, settled settings, the
// built-in colour tables. Everything else is the record's own default; a
// test sets what it is about itself.
//
//   TestRecord app({.panes = {"KLOT"}, .runtime = RuntimeThreads{1, 1}});

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pane/pane.hpp"
#include "app/render/colormap.hpp"
#include "app/render/palettes.hpp"
#include "app/state/app.hpp"
#include "base/http.hpp"
#include "base/runtime.hpp"

namespace gustline {

// The view of a test pane: Oklahoma and the plains in a window's width.
inline constexpr double kTestPaneX = 0.25, kTestPaneY = 0.37, kTestPaneZoom = 8;

// Where the test panes stand: the centre (Mercator x and y) and the zoom.
struct TestPaneView {
  double x = kTestPaneX, y = kTestPaneY, zoom = kTestPaneZoom;
};

struct RuntimeThreads {
  int workers = 1;
  int blocking = 1;
};

struct TestRecordOptions {
  // One pane per entry, each at `view`; an empty entry has no site.
  std::vector<std::optional<std::string>> panes{};
  // The view of every pane: the test view unless a case stands at its own
  // place or zoom (`.view = {.zoom = 6}`).
  TestPaneView view{};
  // A runtime of these threads (none: the record has no runtime, so nothing
  // the frame starts runs).
  std::optional<RuntimeThreads> runtime{};
  // An HTTP client, which reaches the loopback servers through the rewrite seam.
  bool http_client = false;
  // The default settings with the setup done and motion still, taken as the
  // copy last saved (the settings check then writes nothing).
  bool settled_settings = false;
  // Each moment's built-in colour table in its slot (a record's own tables
  // are empty until the configured ones are loaded).
  bool builtin_color_tables = false;
};

// A record that runs whole frames as the window does (a runtime, a client,
// settled settings) over one pane without a site, whose data step starts no
// fetch: what the frame's rows do is the case's alone.
inline TestRecordOptions siteless_frame_record() {
  return {.panes = {std::optional<std::string>{}},
          .runtime = RuntimeThreads{2, 2},
          .http_client = true,
          .settled_settings = true};
}

// The record itself, made as the options say; used wherever an App is.
class TestRecord : public App {
 public:
  explicit TestRecord(const TestRecordOptions& options = {}) {
    if (options.runtime)
      runtime = std::make_unique<base::Runtime>(
          base::RuntimeOptions{options.runtime->workers, options.runtime->blocking});
    if (options.http_client) http_client = std::make_shared<base::HttpClient>();
    if (options.settled_settings) {
      settings = default_settings();
      settings.setup_done = true;
      settings.reduce_motion = true;
      saved_settings = settings;
    }
    if (options.builtin_color_tables) color_tables = load_configured_color_tables({});
    for (const auto& site : options.panes)
      App::panes.push_back(new_pane(site, options.view.x, options.view.y, options.view.zoom));
  }
};

}  // namespace gustline
