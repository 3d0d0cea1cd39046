/*
 * Turns a request into a PNG: it chooses a colour table, loads one sweep from the archive, fetches
 * the basemap, and hands everything to the offscreen renderer as one frame. With a date, the
 * volume is chosen by time from that day's listing; without one, the search steps back from today
 * until a volume is found. Radar and palette failures end the job, while basemap failures become a
 * note on the picture. Besides the returned error, a caller can receive a separate, shorter cause
 * meant for the user.
 */
#include "app/headless/snapshot.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/headless/basemap.hpp"
#include "app/headless/frame.hpp"
#include "app/headless/offscreen.hpp"
#include "app/headless/radar_volume.hpp"
#include "app/headless/vector_basemap.hpp"
#include "app/headless/view.hpp"
#include "app/render/colormap.hpp"
#include "app/render/palettes.hpp"
#include "app/render/radar_lut.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tiles/tile_store.hpp"
#include "base/fs.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/dealias.hpp"
#include "dezova/radar/archive_fetch.hpp"

namespace gustline {
namespace {

// Reads an optional sign and then the digits, so "-7" gives -7. The upper bound keeps the later
// hours times 60 far from overflowing.
std::optional<long long> signed_integer(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const auto v = base::parse_u64(s);
  // A second sign ("+-5") is not a number; parse_u64 takes its own "+".
  if (!v || s.starts_with('+') || *v > 1'000'000'000ull) return std::nullopt;
  const auto n = static_cast<long long>(*v);
  return negative ? -n : n;
}

// A fixed-width field of a volume name: digits only.
std::optional<int> snapshot_digits(std::string_view s) {
  if (s.starts_with('+')) return std::nullopt;
  const auto v = base::parse_u32(s);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

std::string iso_day(std::chrono::sys_days day) {
  const std::chrono::year_month_day ymd{day};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

base::Result<ColorTable> color_table_for(const SnapshotRequest& r) {
  if (!r.palette) {
    const auto& tables = builtin_color_tables();
    // A moment number beyond the list takes the last table instead of indexing past the end. The
    // subtraction relies on the list having at least one table.
    return tables[std::min<std::size_t>(r.moment, tables.size() - 1)].table;
  }
  // The user names the table: a pipe or a device must not hold the job.
  auto text = base::read_regular_file(*r.palette, kMaxPaletteFileBytes);
  if (!text) return base::fail(text.error());
  // Named, as a file that cannot be read is: the job's line is all a script sees.
  auto table = parse_pal_color_table(*text);
  if (!table) return base::fail(fmt::format("{}: {}", r.palette->string(), table.error()));
  return table;
}

}  // namespace

std::optional<long long> archive_target_minute(std::string_view time) {
  const auto colon = time.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto h = signed_integer(time.substr(0, colon));
  const auto m = signed_integer(time.substr(colon + 1));
  if (!h || !m) return std::nullopt;
  // Neither part is limited to a clock's range, and each keeps its own sign: "1:-30" gives 30 and
  // "25:10" gives 1510. Such a target still selects the nearest volume.
  return *h * 60 + *m;
}

long long volume_minute_of_day(std::string_view name) {
  // The fixed offsets expect four characters of site, eight of date, a separator and six of time.
  // In "KTLX20130520_201643" the time starts at index 13 and reads 20, 16, 43, which gives minute
  // 1216. The 19 characters are checked first, because `substr` throws when its start lies past
  // the end.
  if (name.size() < 19) return 0;
  const auto y = snapshot_digits(name.substr(4, 4)), mo = snapshot_digits(name.substr(8, 2)),
             d = snapshot_digits(name.substr(10, 2));
  const auto hh = snapshot_digits(name.substr(13, 2)), mm = snapshot_digits(name.substr(15, 2)),
             ss = snapshot_digits(name.substr(17, 2));
  if (!y || !mo || !d || !hh || !mm || !ss) return 0;
  const std::chrono::year_month_day ymd{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*mo)),
                                        std::chrono::day(static_cast<unsigned>(*d))};
  // Second 60 is accepted as a leap second, so 23:59:60 gives 1440, one more than the last
  // ordinary minute. The date does not enter the result, but an impossible one makes the whole
  // name unreadable.
  if (!ymd.ok() || *hh > 23 || *mm > 59 || *ss > 60) return 0;
  return (*hh * 3600 + *mm * 60 + *ss) / 60;
}

const std::string& choose_archive_volume(const std::vector<std::string>& names,
                                         const std::optional<std::string>& time) {
  const auto target = time ? archive_target_minute(*time) : std::nullopt;
  // A missing time and an unreadable one are treated alike. Both this line and the next need a
  // non-empty list, which the caller checks. The returned reference points into `names`, so the
  // list has to outlive it.
  if (!target) return names.back();
  const std::string* best = &names.front();
  long long best_distance = -1;
  for (const auto& name : names) {
    const long long d = std::llabs(volume_minute_of_day(name) - *target);
    // A distance of -1 means nothing has been compared yet. The strict comparison keeps the
    // earlier name on a tie: with volumes at minutes 600 and 610 and a target of 605, the one at
    // 600 stays.
    if (best_distance < 0 || d < best_distance) best = &name, best_distance = d;
  }
  return *best;
}

base::Result<dezova::SweepImage> load_headless_sweep(base::Runtime& runtime, std::string_view site,
                                                     const std::optional<std::chrono::year_month_day>& date,
                                                     const std::optional<std::string>& time,
                                                     std::uint8_t moment, std::size_t tilt, bool dealias,
                                                     const base::Clock& clock, std::string* cause) {
  const auto m = dezova::moment_or_last(moment);
  // One volume per job: references carried between volumes have nothing to carry.
  dezova::DealiasReferences refs;
  // Only the asked tilt's cuts are decoded. The scan then holds those alone
  // (their tilt is its first), or the whole volume when the pattern named none.
  auto picked = std::make_shared<std::vector<std::uint8_t>>();
  // The callback records the cuts it asked for, and `sweep_image` reads them after the download.
  // The list is held through a shared pointer so that a copy of the callback still writes to the
  // same list.
  const radar_archive::WantedElevations first_cuts = [tilt, picked](const radar_archive::CoveragePattern& p) {
    *picked = radar_archive::first_cuts_at_tilt(p, tilt);
    return *picked;
  };
  const auto sweep_image = [&](const radar_archive::RadarScan& scan) {
    note_if_partial(scan);
    // The tilt number has to be translated for a reduced scan. If tilt 3 was asked for and every
    // sweep belongs to the picked cuts, that tilt is now number 0. If no cuts were picked, or a
    // sweep outside them is present, the scan is indexed with the original number.
    const bool only_picked = !picked->empty() && std::ranges::all_of(scan.sweeps, [&](const auto& sweep) {
      return std::ranges::find(*picked, sweep.elevation_number) != picked->end();
    });
    return dezova::build_sweep_image(scan, m, only_picked ? 0 : tilt, dealias ? &refs : nullptr);
  };
  if (date) {
    const std::chrono::sys_days day{*date};
    // Sends one failure two ways: the caller's `cause` gets the short wording for the user, while
    // the returned error keeps the full text.
    const auto failed = [&](std::string error) -> base::Result<dezova::SweepImage> {
      if (cause) *cause = volume_failure_cause(error, site, day);
      return base::fail(std::move(error));
    };
    auto names = dezova::level2::list_level2_volumes(site, day, clock);
    if (!names) return failed(names.error());
    // The opening words matter, because `volume_failure_cause` recognises an empty day by the
    // prefix "no volumes for ".
    if (names->empty()) return failed(fmt::format("no volumes for {} on {}", site, iso_day(day)));
    const std::string& name = choose_archive_volume(*names, time);
    progress("archive frame: {}", name);
    auto scan = dezova::level2::download_level2_volume_shared(runtime, name, first_cuts);
    if (!scan) return failed(scan.error());
    return sweep_image(*scan);
  }
  std::chrono::sys_days day = std::chrono::floor<std::chrono::days>(clock.now());
  const std::chrono::sys_days asked = day;
  VolumeWalkFailure why;
  // For the user: the day asked's failure, or when that day was merely
  // empty the first failure of another kind, or that every day was empty.
  std::optional<std::string> told;
  // Counts 0 to 3, so up to four days are tried: today and the three before it.
  for (int tries = 0; tries <= 3; ++tries, day -= std::chrono::days{1}) {
    auto scan = dezova::level2::fetch_latest_level2_volume_shared(runtime, site, day, clock, first_cuts);
    if (scan) return sweep_image(*scan);
    why.failed(scan.error());
    // `told` keeps the first failure that is not an empty day, whereas `why` keeps the last. If
    // today fails with a 500 and yesterday with a 403, the user's cause names today's 500 and the
    // returned error ends with yesterday's text.
    if (!told && !scan.error().starts_with("no volumes for ")) told = volume_failure_cause(scan.error(), site, day);
    // The other days would only ask the same silent server again.
    if (nothing_answered()) break;
    progress("{}: {}", iso_day(day), scan.error());
  }
  if (cause)
    *cause = told ? *told
                  : fmt::format("the radar bucket has no volume of {} for {} or the 3 days before", site,
                                iso_day(asked));
  return base::fail(why.text(fmt::format("no volumes for {} in last 3 days", site),
                             fmt::format("no volume of {} in the last 3 days could be read", site),
                             fmt::format("could not list the volumes of {}", site)));
}

base::Status run_headless_snapshot(const SnapshotRequest& r) {
  // A site text that does not pass is refused before the job frame is entered and anything is
  // fetched.
  if (auto ok = check_site_text(r.site); !ok) return ok;
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    // The colours are settled before the radar is loaded, so an unreadable palette ends the job
    // without a download.
    auto table = color_table_for(r);
    if (!table) return base::fail(table.error());
    auto sweep = load_headless_sweep(frame.runtime(), r.site, r.date, r.time, r.moment, r.tilt, r.dealias,
                                     base::clock(), r.failure_cause);
    if (!sweep) return base::fail(sweep.error());
    std::size_t echoes = 0;
    // Each comparison adds 0 or 1, so codes 0 and 1 are left out of the echo count.
    for (std::uint8_t c : sweep->codes) echoes += c >= 2;
    report("sweep: {} {}deg {}x{} grid, {} echo gates, radar {},{}", r.site,
           base::fixed_number(sweep->elevation_deg, 2), sweep->gate_count, sweep->az_bins, echoes,
           base::fixed_number(sweep->radar_lat, 3), base::fixed_number(sweep->radar_lon, 3));

    const HeadlessView view =
        r.framing ? camera_from_cam_env_zoomed(sweep->radar_lon, sweep->radar_lat, 7.0, r.framing->zoom)
                  : camera_from_cam_env(sweep->radar_lon, sweep->radar_lat, 7.0);
    const std::uint32_t edge = r.framing ? r.framing->edge : headless_image_size();
    // Every tile of this picture by then, or the plain background for what is missing.
    std::optional<base::HttpDeadline> tiles_by;
    // The clock starts here, after the sweep has been loaded, so a slow radar download takes
    // nothing from the time allowed for tiles.
    if (r.tile_deadline) tiles_by = base::HttpDeadline{std::chrono::steady_clock::now() + *r.tile_deadline, *r.tile_deadline};
    HeadlessFrame f;
    // The basemap only places the radar: a basemap that fails (index, any
    // tile) leaves the plain background and a note on the picture, never a
    // failed picture.
    std::string_view note;
    if (r.basemap == BasemapKind::dark || r.basemap == BasemapKind::light) {
      const bool dark = r.basemap == BasemapKind::dark;
      base::HttpClientOptions options = tile_http_client_options();
      // The deadline bounds the whole basemap; no single tile's time-out cuts it shorter.
      if (tiles_by) options.timeout = std::max(options.timeout, tiles_by->limit);
      options.deadline = tiles_by;
      const base::HttpClient client(std::move(options));
      auto vector =
          fetch_headless_vector_basemap(client, dark ? VectorStyle::Dark : VectorStyle::Light, view, edge);
      if (!vector) {
        // Counts of 0 out of 1 report the basemap as wholly missing, since no tile list exists to
        // count from.
        note = basemap_shortfall(0, 1, vector.error());
      } else {
        report("tilejson template: {}", vector->tile_template);
        std::size_t verts = 0;
        for (const auto& u : vector->uploads) verts += u.vertices.size();
        report("vector basemap {}: {} tiles, {} verts, {} labels", dark ? "Dark" : "Light",
               vector->uploads.size(), verts, vector->labels.size());
        for (std::size_t i = 0; i < vector->labels.size() && i < 8; ++i)
          report("  label: {} (rank {}, city {})", vector->labels[i].text, vector->labels[i].rank,
                 vector->labels[i].is_city);
        // The counts have to be taken before the uploads and the draw list are moved into the
        // frame below, as the moved-from vectors can no longer be relied on for their sizes.
        note = basemap_shortfall(
            vector->uploads.size(), vector->draw_list.size(),
            fmt::format("{} of {} vector tiles arrived", vector->uploads.size(), vector->draw_list.size()));
        f.vector_uploads = std::move(vector->uploads);
        f.vector_draw_list = std::move(vector->draw_list);
      }
      // Set whether or not the vector tiles arrived, so a failed basemap still has its source
      // recorded in the frame.
      f.tile_source = basemap_source_index(r.basemap);
    } else if (is_raster_basemap(r.basemap)) {
      // The settings are loaded in this branch alone, because the raster sources are the ones
      // handed the stored map keys.
      const Settings settings = load_settings();
      HeadlessBasemap basemap =
          fetch_raster_basemap(r.basemap, view, edge, settings.mapbox_key, settings.maptiler_key, tiles_by);
      report("basemap {}: {} tiles fetched", basemap_label(r.basemap), basemap.tile_uploads.size());
      // As with the vector tiles, the shortfall is worked out while `basemap` still owns its
      // lists; the next step moves it into the frame.
      note = basemap.note = basemap_shortfall(
          basemap.tile_uploads.size(), basemap.visible_tiles.size(),
          fmt::format("{} of {} {} tiles arrived", basemap.tile_uploads.size(), basemap.visible_tiles.size(),
                      basemap_label(r.basemap)));
      move_basemap_into(std::move(basemap), f);
    } else {
      f.tile_source = basemap_source_index(r.basemap);
    }
    std::optional<StormMotion> motion;
    if (r.storm_motion) motion = StormMotion{(*r.storm_motion)[0], (*r.storm_motion)[1]};
    f.radar = build_radar_uniform_and_lut(*sweep, *table, std::nullopt, r.smooth, motion, nullptr);
    f.draw_radar = true;
    f.view_id = 0;
    f.camera = headless_camera(view, edge);
    // The one step pictures take in turn: the drawing itself.
    std::unique_lock<std::mutex> drawing;
    // Without a lock in the request, `drawing` owns nothing. Otherwise the lock is held until the
    // function returns, which covers the whole render call. Failures above return before this
    // point and so never wait for it.
    if (r.draw_lock) drawing = std::unique_lock(*r.draw_lock);
    return render_offscreen_frame(std::move(f), r.out, note, edge, r.report_written);
  });
}

}  // namespace gustline
