// Files picked in a dialog, carried out by the frame: the one-request slot,
// each kind's effect on the record, the copies written off the frame, and
// the names from a bundle or a path that must not leave their folder.

#include "app/frame/picked_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <vector>

#include "app/settings/foreign_copy.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/chase_replay/chase_replay_state.hpp"
#include "app/ui/palette_editor/palette_editor_state.hpp"
#include "app/ui/ui_state.hpp"
#include "base/fs.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"

namespace {

using gustline::PickedFile;
using gustline::PickKind;
namespace fs = std::filesystem;

// A failed assertion in this void helper returns from the helper alone: the failure is recorded
// and the calling test runs on without its file.
void picked_write(const fs::path& p, std::string_view text) {
  ASSERT_TRUE(base::write_file_atomic(p, text));
}

// The needle is looked for as a substring of one line at a time, so it cannot match across two log
// lines. The log is read afresh at each call, and lines from earlier steps of the same test still
// count.
bool picked_logged(const test_support::LogCapture& log, std::string_view needle) {
  const auto lines = log.lines();
  return std::ranges::any_of(lines,
                             [&](const std::string& l) { return l.find(needle) != std::string::npos; });
}

// With no toast yet it gives an empty string, so a comparison fails with readable text where
// back() on an empty list would be undefined.
std::string picked_last_toast(const gustline::App& app) {
  return app.toasts.empty() ? "" : app.toasts.back().text;
}

// Shared setup: one temporary folder, one record and the two target folders inside it. The record
// is passed three times to carry_out_picked_file, once for each part of the state it takes. With
// the record's default file writer, the outcome of an import can be checked as soon as that call
// returns; ImportsCopyOffTheFrameAndApplyWhenTaken replaces the writer's spawn to pull the two
// steps apart.
struct PickedFilesTest : ::testing::Test {
  test_support::TempDir dir;
  gustline::TestRecord app;
  // Built from dir, so dir has to stay declared above it: members are initialised in the order
  // they are declared.
  gustline::PickFolders folders{dir.path() / "colortables", dir.path() / "icons"};
  // The icon folder is made up front, the colour table folder is not, so the palette tests also
  // cover an import into a folder that does not exist yet.
  void SetUp() override { fs::create_directories(*folders.marker_icons); }
};

// A second store before a take replaces the first pick, and a take empties the slot. The slot is
// global to the process, so ending on a take also leaves nothing behind for the tests that follow.
TEST_F(PickedFilesTest, TheSlotHoldsOnlyTheLaterPick) {
  gustline::store_global_text_record({"", "/a.gpx", PickKind::GpxTrack});
  gustline::store_global_text_record({"REF", "/b.pal", PickKind::Palette});
  EXPECT_EQ(gustline::take_global_picked_file(), (PickedFile{"REF", "/b.pal", PickKind::Palette}));
  EXPECT_EQ(gustline::take_global_picked_file(), std::nullopt);
}

// The folders are passed empty here: a bundle that brings no palettes needs no place to write them
// and still imports. Compare the "no folder" case of the next test, where a single palette makes
// the same import fail.
TEST_F(PickedFilesTest, BundleWithoutPalettesIsAdoptedNotCopied) {
  // Set on this side and left unset in the bundle's settings, so the check below shows that
  // adopting a bundle does not blank the local key.
  app.settings.mapbox_key = "this machine's key";
  app.settings.share_name = "Van 1";
  gustline::Settings theirs;
  theirs.default_site = "KLOT";
  // A plugin names a program to run, which is why it must not slip in along with the other
  // settings.
  theirs.plugins = {{"hail", "/usr/bin/hail", {}, 60, true}};
  theirs.share_name = "Their van";
  picked_write(dir.path() / "b.json", gustline::settings_bundle_text(theirs, {}));
  gustline::carry_out_picked_file(app, app, app, {"", dir.path() / "b.json", PickKind::SettingsBundle}, {});
  EXPECT_EQ(picked_last_toast(app), "Settings imported");
  EXPECT_EQ(app.settings.default_site, "KLOT");
  EXPECT_EQ(app.settings.mapbox_key, "this machine's key");
  EXPECT_TRUE(app.settings.plugins.empty());  // waits for a yes
  // The plugins are held back as one pending confirmation, while the rest of the settings already
  // apply.
  ASSERT_EQ(app.pending_confirmations.size(), 1u);
  EXPECT_EQ(app.pending_confirmations[0].key, "plugins");
}

// A bundle's palette names become file names, so they are checked before anything is written. One
// bad name refuses the whole bundle, settings included; the last part shows that a plain name goes
// through with the same folders.
TEST_F(PickedFilesTest, BundlePalettesAreWrittenOnlyUnderPlainNames) {
  gustline::Settings theirs;
  theirs.default_site = "KLOT";
  // One refused bundle: the palettes it brings, the folder offered for them, and the exact toast,
  // which quotes the offending name.
  struct Case {
    const char* what;
    gustline::StringMap palettes;
    std::optional<fs::path> folder;
    std::string toast;
  };
  // The second case pairs a bad name with the good name REF, to show that the good one is not
  // written when its neighbour is refused.
  const Case cases[] = {
      {"no folder", {{"REF", "x"}}, std::nullopt, "Settings import failed: no colortables dir"},
      {"a parent step",
       {{"../../escaped", "x"}, {"REF", "x"}},
       folders.colortables,
       "Settings import failed: palette name '../../escaped' is not a plain file name"},
      {"a sub-folder",
       {{"a/b", "x"}},
       folders.colortables,
       "Settings import failed: palette name 'a/b' is not a plain file name"},
      {"dot-dot",
       {{"..", "x"}},
       folders.colortables,
       "Settings import failed: palette name '..' is not a plain file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    picked_write(dir.path() / "b.json", gustline::settings_bundle_text(theirs, c.palettes));
    // The folder comes from the case, so the first one runs without a colour table folder; the
    // icon folder is the same throughout.
    gustline::carry_out_picked_file(app, app, app, {"", dir.path() / "b.json", PickKind::SettingsBundle},
                                    {c.folder, folders.marker_icons});
    EXPECT_EQ(picked_last_toast(app), c.toast);
    // The bundle says KLOT, so a site still at its default proves that the refusal came before the
    // settings were touched. The record is shared by the cases, so one wrongly adopted bundle
    // would show in the later ones too.
    EXPECT_EQ(app.settings.default_site, gustline::Settings{}.default_site);
  }
  EXPECT_FALSE(fs::exists(dir.path() / "escaped.pal"));
  // REF came with the "no folder" and "a parent step" bundles, and neither may leave a file: the
  // refusal covers the palettes with good names as well.
  EXPECT_FALSE(fs::exists(*folders.colortables / "REF.pal"));

  picked_write(dir.path() / "b.json", gustline::settings_bundle_text(theirs, {{"REF", "color: 10 0 0 0\n"}}));
  gustline::carry_out_picked_file(app, app, app, {"", dir.path() / "b.json", PickKind::SettingsBundle},
                                  folders);
  EXPECT_EQ(picked_last_toast(app), "Settings imported");
  // The folder did not exist before this import, so reading the file back also shows that the
  // import makes it.
  EXPECT_EQ(base::read_build_tree_file(*folders.colortables / "REF.pal").value(), "color: 10 0 0 0\n");
  // The setting holds the full path of the written copy, not the palette's name or the bundle's
  // path.
  EXPECT_EQ(app.settings.palettes.at("REF"), (*folders.colortables / "REF.pal").string());
}

// A palette or icon the user has under the name an import brings keeps what
// it holds: the import's file goes beside it under the next free name and is
// the one given to the setting or the marker; a file holding the same bytes
// is taken as it is, so importing again piles nothing up.
TEST_F(PickedFilesTest, AnImportNeverWritesOverAFileOfTheUsers) {
  // The fixture makes the icon folder only; this one is needed before the user's own REF.pal can
  // be put in it.
  fs::create_directories(*folders.colortables);
  picked_write(*folders.colortables / "REF.pal", "color: 10 1 2 3\n");
  gustline::Settings theirs;
  theirs.default_site = "KLOT";
  picked_write(dir.path() / "b.json", gustline::settings_bundle_text(theirs, {{"REF", "color: 20 9 9 9\n"}}));
  // Round 0 finds REF.pal with other bytes and writes REF-2.pal. Round 1 meets REF.pal again, then
  // finds REF-2.pal holding the very bytes it brings and takes it, so no REF-3.pal appears.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    gustline::carry_out_picked_file(app, app, app, {"", dir.path() / "b.json", PickKind::SettingsBundle},
                                    folders);
    EXPECT_EQ(picked_last_toast(app), "Settings imported");
    EXPECT_EQ(base::read_build_tree_file(*folders.colortables / "REF.pal").value(), "color: 10 1 2 3\n");
    EXPECT_EQ(base::read_build_tree_file(*folders.colortables / "REF-2.pal").value(), "color: 20 9 9 9\n");
    // The product keeps its key REF; the path behind it points to the numbered copy. Leaving it on
    // REF.pal would show the user's old palette after an import that reported success.
    EXPECT_EQ(app.settings.palettes.at("REF"), (*folders.colortables / "REF-2.pal").string());
    EXPECT_FALSE(fs::exists(*folders.colortables / "REF-3.pal"));
  }

  // Two markers: one already shows the user's own van.png.
  app.settings.markers.resize(2);
  // Set after the bundle rounds, because adopting a bundle replaces the marker list and would
  // discard markers prepared earlier.
  app.settings.markers[0].icon = "van.png";
  picked_write(*folders.marker_icons / "van.png", "the user's van");
  fs::create_directories(dir.path() / "picked");
  // The copy takes its name from the picked file, so this one collides with the user's van.png
  // while holding other bytes.
  picked_write(dir.path() / "picked" / "van.png", "another van");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // For an icon the context is the marker's index as text: "1" is the second marker.
    gustline::carry_out_picked_file(app, app, app, {"1", dir.path() / "picked" / "van.png", PickKind::MarkerIcon},
                                    folders);
    EXPECT_EQ(base::read_build_tree_file(*folders.marker_icons / "van.png").value(), "the user's van");
    EXPECT_EQ(base::read_build_tree_file(*folders.marker_icons / "van-2.png").value(), "another van");
    // Marker 0 goes on showing the user's van because neither its setting nor the file behind the
    // name changed; had the import overwritten van.png, this setting would look right and the
    // picture would be wrong.
    EXPECT_EQ(app.settings.markers[0].icon, "van.png");
    EXPECT_EQ(app.settings.markers[1].icon, "van-2.png");
    EXPECT_FALSE(fs::exists(*folders.marker_icons / "van-3.png"));
  }
}

// The copies an import makes run on the record's file writer: until that
// write has run nothing is on disk and no setting moved; the frame's take of
// the answers applies the bundle and gives the icon to its marker.
TEST_F(PickedFilesTest, ImportsCopyOffTheFrameAndApplyWhenTaken) {
  std::vector<std::function<void()>> held;
  // Jobs are collected here instead of being run, so the test decides when the write happens.
  app.user_file_writer.set_spawn([&](std::function<void()> job) { held.push_back(std::move(job)); });
  gustline::Settings theirs;
  theirs.default_site = "KLOT";
  theirs.markers.resize(1);  // the bundle's settings replace the markers before the icon's answer
  picked_write(dir.path() / "b.json", gustline::settings_bundle_text(theirs, {{"REF", "color: 10 0 0 0\n"}}));
  picked_write(dir.path() / "van.png", "png bytes");
  app.settings.markers.resize(1);
  gustline::carry_out_picked_file(app, app, app, {"", dir.path() / "b.json", PickKind::SettingsBundle},
                                  folders);
  gustline::carry_out_picked_file(app, app, app, {"0", dir.path() / "van.png", PickKind::MarkerIcon},
                                  folders);
  // The second import does not spawn a job of its own: it waits behind the first, and running the
  // one held job below writes both files.
  ASSERT_EQ(held.size(), 1u) << "one write at a time";
  EXPECT_FALSE(fs::exists(*folders.colortables / "REF.pal"));
  EXPECT_FALSE(fs::exists(*folders.marker_icons / "van.png"));
  held[0]();
  EXPECT_TRUE(fs::exists(*folders.colortables / "REF.pal"));
  EXPECT_TRUE(fs::exists(*folders.marker_icons / "van.png")) << "the icon's copy is never dropped";
  EXPECT_EQ(app.settings.default_site, gustline::Settings{}.default_site) << "the writer leaves the settings";
  // The file is on disk by now, but its marker learns of it when the frame takes the answer, so
  // settings change on the frame alone.
  EXPECT_EQ(app.settings.markers[0].icon, std::nullopt);
  EXPECT_TRUE(app.toasts.empty());
  // Both answers are taken in one call, the bundle's first. In the other order the icon would go
  // to the old marker and be lost when the bundle's markers replace the list.
  gustline::take_picked_file_answers(app, app, app);
  EXPECT_EQ(app.settings.default_site, "KLOT");
  EXPECT_EQ(app.settings.palettes.at("REF"), (*folders.colortables / "REF.pal").string());
  EXPECT_EQ(picked_last_toast(app), "Settings imported");
  ASSERT_EQ(app.settings.markers.size(), 1u);
  EXPECT_EQ(app.settings.markers[0].icon, "van.png");
}

// One pick kind with two destinations, chosen by the context: a product name stores the path in
// the settings, the editor's own context loads the file's text into the editor.
TEST_F(PickedFilesTest, PalettesForAProductAndForTheEditor) {
  gustline::carry_out_picked_file(app, app, app, {"VEL", fs::path("/tmp/v\xFF.pal"), PickKind::Palette},
                                  folders);
  // The byte 0xFF cannot occur in UTF-8, so it is stored as the replacement character U+FFFD, the
  // bytes EF BF BD. The test makes no such file: for a product the path is stored without the file
  // having to be there.
  EXPECT_EQ(app.settings.palettes.at("VEL"), "/tmp/v\xEF\xBF\xBD.pal");
  picked_write(dir.path() / "e.pal", "color: 1 2 3 4\n");
  gustline::carry_out_picked_file(
      app, app, app, {std::string(gustline::kPaletteEditorContext), dir.path() / "e.pal", PickKind::Palette},
      folders);
  EXPECT_EQ(app.ui->palette_editor->picked_text, "color: 1 2 3 4\n");
  // Without the special case the editor's context would end up in the settings as if it were a
  // product.
  EXPECT_FALSE(app.settings.palettes.contains(std::string(gustline::kPaletteEditorContext)));
  gustline::carry_out_picked_file(
      app, app, app,
      {std::string(gustline::kPaletteEditorContext), dir.path() / "gone.pal", PickKind::Palette}, folders);
  // Only the start is compared, because the rest is the reason given by the failed read.
  EXPECT_TRUE(picked_last_toast(app).starts_with("Palette import failed: ")) << picked_last_toast(app);
}

// The copy and the giving to a marker are separate steps: a context that names no marker still
// leaves the file copied, and a failed copy still reports that the marker got nothing.
TEST_F(PickedFilesTest, MarkerIconsCopiedInAndGivenToTheMarker) {
  test_support::LogCapture log;
  app.settings.markers.resize(2);
  picked_write(dir.path() / "van.png", "png bytes");
  // A leading plus sign is accepted, so "+1" is index 1, the second of the two markers.
  gustline::carry_out_picked_file(app, app, app, {"+1", dir.path() / "van.png", PickKind::MarkerIcon},
                                  folders);
  EXPECT_EQ(app.settings.markers[1].icon, "van.png");
  EXPECT_EQ(base::read_build_tree_file(*folders.marker_icons / "van.png").value(), "png bytes");
  EXPECT_FALSE(picked_logged(log, "went nowhere"));

  // With two markers the valid indexes are 0 and 1. These are one past the end, negative, a number
  // with trailing text, and empty; "1x" must not be read as 1.
  for (const char* context : {"2", "-1", "1x", ""}) {
    SCOPED_TRACE(context);
    // Removed before each round so that the file found below is this round's copy and not one left
    // by an earlier round.
    fs::remove(*folders.marker_icons / "van.png");
    gustline::carry_out_picked_file(app, app, app, {context, dir.path() / "van.png", PickKind::MarkerIcon},
                                    folders);
    EXPECT_TRUE(fs::exists(*folders.marker_icons / "van.png"));  // copied, then nobody takes it
    // The log gathers lines over the whole test; the context in the message ties the line to this
    // round.
    EXPECT_TRUE(picked_logged(log, fmt::format("marker icon import went nowhere (marker {})", context)));
  }
  // Index 0 is a real marker, so what fails here is the copy alone. Both log lines follow, and the
  // marker must not be given the name of a file that was never copied.
  gustline::carry_out_picked_file(app, app, app, {"0", dir.path() / "missing.png", PickKind::MarkerIcon},
                                  folders);
  EXPECT_TRUE(picked_logged(log, "marker icon copy failed (missing.png): "));
  EXPECT_TRUE(picked_logged(log, "marker icon import went nowhere (marker 0)"));
  EXPECT_EQ(app.settings.markers[0].icon, std::nullopt);
}

// The context has to equal a row's label, capitals included. The picked path is stored as it is;
// these sound files do not exist, so nothing is read or copied.
TEST_F(PickedFilesTest, AlertSoundRowsByLabel) {
  test_support::LogCapture log;
  gustline::carry_out_picked_file(app, app, app, {"TDS", "/s/tds.ogg", PickKind::AlertSoundFile}, folders);
  gustline::carry_out_picked_file(app, app, app, {"Emergency", "/s/e.wav", PickKind::AlertSoundFile},
                                  folders);
  EXPECT_EQ(app.settings.tds_sound, gustline::AlertSound(gustline::alert_sound::Custom{"/s/tds.ogg"}));
  EXPECT_EQ(app.settings.emergency_sound, gustline::AlertSound(gustline::alert_sound::Custom{"/s/e.wav"}));
  // A copy of the whole settings, so that an unknown label is shown to change no field at all, not
  // just the two sounds above.
  const auto before = app.settings;
  gustline::carry_out_picked_file(app, app, app, {"warning", "/s/w.wav", PickKind::AlertSoundFile}, folders);
  EXPECT_EQ(app.settings, before);
  EXPECT_TRUE(picked_logged(log, "no alert sound row named 'warning'"));
}

// A track that cannot be used leaves the loaded one alone, and a usable one replaces the track,
// the label and the playback state together.
TEST_F(PickedFilesTest, GpxTracksForTheReplay) {
  app.ui->chase_replay->track.points = {{1, 1, 1}, {2, 2, 2}};
  app.ui->chase_replay->label = "old.gpx";
  // A single point is not accepted as a track, and the toast is the same one that speaks of no
  // track points.
  picked_write(dir.path() / "one.gpx", R"(<trkpt lat="35" lon="-97"/>)");
  gustline::carry_out_picked_file(app, app, app, {"", dir.path() / "one.gpx", PickKind::GpxTrack}, folders);
  EXPECT_EQ(picked_last_toast(app), "No track points in that file");
  EXPECT_EQ(app.ui->chase_replay->label, "old.gpx");

  picked_write(dir.path() / "drive.gpx",
               R"(<trkpt lat="35" lon="-97"/><trkpt lat="35.1" lon="-97"/><trkpt lat="35.2" lon="-97"/>)");
  // Moved off their resting values so that the resets below can be seen. A cursor kept from the
  // old track could point past the end of a shorter new one.
  app.ui->chase_replay->cursor = 1;
  app.ui->chase_replay->playing = true;
  gustline::carry_out_picked_file(app, app, app, {"", dir.path() / "drive.gpx", PickKind::GpxTrack}, folders);
  EXPECT_EQ(picked_last_toast(app), "Loaded 3 track points");
  EXPECT_EQ(app.ui->chase_replay->track.points.size(), 3u);
  // The label is the file name without its folder.
  EXPECT_EQ(app.ui->chase_replay->label, "drive.gpx");
  EXPECT_EQ(app.ui->chase_replay->cursor, 0u);
  EXPECT_FALSE(app.ui->chase_replay->playing);

  // A named pipe would block the frame's read until someone writes to it.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.gpx").c_str(), 0600), 0);
  // The refusal has to come before the read: if the pipe were opened for reading first, this call
  // would hang and the test would never reach its checks.
  gustline::carry_out_picked_file(app, app, app, {"", dir.path() / "pipe.gpx", PickKind::GpxTrack}, folders);
  EXPECT_TRUE(picked_last_toast(app).starts_with("GPX import failed: ")) << picked_last_toast(app);
  EXPECT_TRUE(picked_last_toast(app).ends_with("not a regular file")) << picked_last_toast(app);
}

}  // namespace
