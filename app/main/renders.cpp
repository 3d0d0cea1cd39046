// --headless and --snapshot: the values of the command line become one render
// request; --snapshot also keeps its image up to date through a temporary file.

#include <chrono>
#include <cstdio>
#include <thread>

#include <fmt/core.h>

#include "app/headless/frame.hpp"
#include "app/headless/offscreen.hpp"
#include "app/headless/snapshot.hpp"
#include "app/headless/view.hpp"
#include "app/main/modes.hpp"

namespace gustline {
namespace {

BasemapKind basemap_from_text(std::string_view text) {
  return text == "sat" ? BasemapKind::satellite : basemap_kind_from_key(text);
}

}  // namespace

base::Status run_headless_render(const cmd::Render& c) {
  SnapshotRequest r;
  r.out = c.out;
  r.site = c.site;
  r.moment = c.moment;
  r.tilt = static_cast<std::size_t>(c.tilt);
  r.smooth = c.smooth;
  if (c.palette) r.palette = *c.palette;
  if (c.storm_motion) r.storm_motion = std::array{c.storm_motion->east, c.storm_motion->north};
  r.date = c.date;
  r.time = c.time;
  r.basemap = c.basemap ? basemap_from_text(*c.basemap) : BasemapKind::none;
  r.dealias = c.dealias;
  return run_headless_snapshot(r);
}

base::Status run_snapshot(const cmd::Snapshot& c) {
  if (c.size) set_headless_image_size(*c.size);
  if (c.zoom) set_headless_zoom_override(*c.zoom);
  SnapshotRequest r;
  r.site = c.site;
  r.moment = c.moment;
  r.smooth = true;
  r.basemap = basemap_from_text(c.basemap);
  // The temporary file is gone once renamed: only OUT is named.
  r.report_written = false;
  for (std::uint64_t n = 1;; ++n) {
    const std::filesystem::path tmp = c.out + ".tmp.png";
    r.out = tmp;
    base::Status pass = run_headless_snapshot(r);
    if (pass) pass = rename_file(tmp, c.out);
    if (pass) {
      fmt::print("wrote {}\n", c.out);
      std::fflush(stdout);
    } else {
      std::error_code ignored;
      std::filesystem::remove(tmp, ignored);
    }
    if (!c.every) return pass;
    if (!pass) {
      fmt::print(stderr, "snapshot failed: {}\n", pass.error());
      std::fflush(stderr);
    }
    // The loop runs until it is stopped: one line per pass says it is alive.
    progress("snapshot pass {} {}; the next in {} s", n, pass ? "done" : "failed", *c.every);
    std::this_thread::sleep_for(std::chrono::seconds(*c.every));
  }
}

}  // namespace gustline
