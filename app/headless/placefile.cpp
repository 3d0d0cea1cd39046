// --headless-placefile [FILE [OUT]]: a local placefile parsed, reported,
// tessellated and drawn centred on the mean of its positions. No network.

#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/offscreen.hpp"
#include "app/headless/placefile_mesh.hpp"
#include "app/headless/view.hpp"
#include "app/render/mercator.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "dezova/features/placefile.hpp"

namespace gustline {
namespace {

namespace ps = dezova::placefile_shape;

// Anchored items count their anchor once; others every position they carry.
struct PositionSum {
  double lon = 0, lat = 0;
  std::size_t n = 0;
  // Only a place on the earth: one NaN or 1e308 among the positions would
  // carry the centre off the map, and the picture would show nothing.
  void add(double x, double y) {
    if (!(std::abs(x) <= 180.0 && std::abs(y) <= 90.0)) return;
    lon += x;
    lat += y;
    ++n;
  }
  void add_item(const dezova::PlacefileItem& item) {
    if (item.anchor) return add(item.anchor->first, item.anchor->second);
    std::visit(
        [&](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, ps::Line>) {
            for (const auto& p : s.points) add(p.first, p.second);
          } else if constexpr (std::is_same_v<S, ps::Polygon>) {
            for (const auto& ring : s.rings)
              for (const auto& p : ring) add(p.first, p.second);
          } else if constexpr (std::is_same_v<S, ps::Triangles>) {
            for (const auto& v : s.vertices) add(v.position.first, v.position.second);
          } else {
            add(s.position.first, s.position.second);
          }
        },
        item.shape);
  }
};

}  // namespace

base::Status run_headless_placefile(const std::string& placefile, const std::string& out) {
  return run_in_job_frame([&](JobFrame&) -> base::Status {
    // The user names the file: a pipe or a device must not hold the job, and
    // a local file is held to the cap of a downloaded one.
    const auto text = base::read_regular_file(placefile, dezova::kPlacefileBodyLimit);
    if (!text) return base::fail(text.error());
    // As a downloaded placefile is: one byte of another encoding (a name
    // typed in Latin-1) costs that character, not the file.
    const bool utf8 = base::is_valid_utf8(*text);
    const dezova::Placefile parsed = dezova::parse_placefile(utf8 ? *text : base::decode_utf8_lossy(*text));
    PositionSum sum;
    for (const auto& item : parsed.items) sum.add_item(item);
    // Junk (another kind of file, a placefile of headers alone) fails before
    // any line about it: a report of "0 items" would read as a file that was
    // understood and happened to be empty.
    if (sum.n == 0) return base::fail(fmt::format("{} holds no placefile item with a place on the map", placefile));
    if (!utf8)
      base::log_warn("gustline::app", "placefile {} is not valid UTF-8; its other bytes read as U+FFFD",
                     placefile);
    report("placefile '{}': {} items, refresh {}s", parsed.title, parsed.items.size(),
           parsed.refresh_seconds);
    const double lon = sum.lon / static_cast<double>(sum.n);
    const double lat = sum.lat / static_cast<double>(sum.n);

    std::vector<PlacefileOverlayEntry> entries;
    for (const auto& item : parsed.items) entries.push_back({&item, 1.0f});
    constexpr double kZoom = 8.0;
    OverlayGeometry mesh = build_placefile_overlay(entries, kZoom);
    report("tessellated {} verts / {} indices", mesh.vertices.size(), mesh.indices.size());

    HeadlessFrame frame;
    frame.view_id = 0;
    frame.camera =
        headless_camera(HeadlessView{mercator_x(lon), mercator_y(lat), kZoom}, headless_image_size());
    frame.overlay = std::move(mesh);
    frame.draw_overlay = true;
    return render_offscreen_frame(std::move(frame), out);
  });
}

}  // namespace gustline
