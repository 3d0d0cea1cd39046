/*
 * Pairs each fuzz entry with a name; the replay test runs the table's entries and uses the name as
 * the folder of kept inputs and as the test's suffix.
 */
#include "fuzz/entries.hpp"

#include <array>

namespace gustline::fuzz {

std::span<const Target> targets() {
  // Names must be unique and made of letters, digits and underscores, as gtest requires. A new row
  // needs a corpus folder of that name with a real- or valid- seed that decodes, or its replay
  // fails.
  static constexpr std::array kTargets{
      Target{"level2_volume", fuzz_level2_volume},
      Target{"level2_chunks", fuzz_level2_chunks},
      Target{"level3_product", fuzz_level3_product},
      Target{"level3_storm_table", fuzz_level3_storm_table},
      Target{"grib", fuzz_grib},
      Target{"hdf5", fuzz_hdf5},
      Target{"odim", fuzz_odim},
      Target{"settings_text", fuzz_settings_text},
      Target{"settings_salvage", fuzz_settings_salvage},
      Target{"geojson", fuzz_geojson},
      Target{"color_table", fuzz_color_table},
      Target{"json_reader", fuzz_json_reader},
      Target{"placefile", fuzz_placefile},
      Target{"surface_fronts", fuzz_surface_fronts},
      Target{"recon_bulletin", fuzz_recon_bulletin},
      Target{"spotter_feed", fuzz_spotter_feed},
      Target{"product_text", fuzz_product_text},
      Target{"feed_json", fuzz_feed_json},
      Target{"glm_flashes", fuzz_glm_flashes},
      Target{"aviation_text", fuzz_aviation_text},
      Target{"station_tables", fuzz_station_tables},
      Target{"report_replies", fuzz_report_replies},
      Target{"idx_inventory", fuzz_idx_inventory},
      Target{"vector_tile", fuzz_vector_tile},
      Target{"picture", fuzz_picture},
      Target{"mjpeg_stream", fuzz_mjpeg_stream},
      Target{"share_datagram", fuzz_share_datagram},
      Target{"serve_request", fuzz_serve_request},
  };
  // Static storage keeps the span valid after return, and begin() and end() from separate calls
  // belong to the same array.
  return kTargets;
}

}  // namespace gustline::fuzz
