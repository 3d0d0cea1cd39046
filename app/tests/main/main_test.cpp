// Runs the built executable as a user would, with the environment and working
// folder each case needs.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <fmt/core.h>

#include "app/icon/codec.hpp"
#include "app/main/instance.hpp"
#include "app/main/run_mode.hpp"
#include "test-support/data.hpp"
#include "test-support/disk_audio.hpp"
#include "test-support/file_size_limit.hpp"
#include "test-support/http_server.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::ReservedPort;
using test_support::slurp;
using Result = test_support::ProgramResult;
using test_support::run_gustline;

// GoogleTest builds a new fixture for each test, so each one starts with its own folders. Runs
// within one test share them, and files left by an earlier run are still there for the next.
class Executable : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::TempDir home;
  ReservedPort no_instance;
  // The per-user folders point into a temporary home, and the hand-off port
  // at one nobody answers on, unless a case says otherwise.
  Result run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
    // try_emplace leaves a key alone when the caller has already set it, so a case can override
    // any of these four defaults by passing its own value.
    env.try_emplace("XDG_CONFIG_HOME", (home.path() / "config").string());
    env.try_emplace("XDG_CACHE_HOME", (home.path() / "cache").string());
    env.try_emplace("XDG_DATA_HOME", (home.path() / "data").string());
    env.try_emplace("GUSTLINE_TEST_INSTANCE_PORT", no_instance.text());
    // The child works in dir, so a relative name in its arguments and the same name given to at()
    // mean the same file.
    return run_gustline(args, dir.path(), env);
  }
  std::filesystem::path at(const std::string& name) const { return dir.path() / name; }
};

TEST_F(Executable, VersionWinsFromAnywhere) {
  // The option is tried alone, in its short form, after a mode and between words that mean
  // nothing, so its place on the line must not matter.
  for (const auto& args : std::vector<std::vector<std::string>>{{"--version"},
                                                                {"-V"},
                                                                {"--serve", "--version"},
                                                                {"x", "-V", "y"},
                                                                {"--headless-icon", "--version"}}) {
    const auto r = run(args);
    EXPECT_EQ(r.status, 0) << args[0];
    // The whole output is compared, so this text has to change together with the program's
    // version.
    EXPECT_EQ(r.out, "gustline 0.12.0-beta.1\n") << args[0];
    EXPECT_EQ(r.err, "") << args[0];
  }
  // icon.png is the name --headless-icon writes to by default, so its absence shows that the icon
  // job in the last row never ran.
  EXPECT_FALSE(std::filesystem::exists(at("icon.png")));
}

TEST_F(Executable, IconPngAtTheAskedSize) {
  // Covers the default name and size, the smallest and largest size taken (16 and 1024), an
  // extension in capitals and the .apng extension.
  const std::tuple<std::vector<std::string>, std::string, std::uint32_t> cases[] = {
      {{"--headless-icon"}, "icon.png", 256},
      {{"--headless-icon", "OUT.PNG", "16"}, "OUT.PNG", 16},
      {{"--headless-icon", "big.png", "1024"}, "big.png", 1024},
      {{"--headless-icon", "odd.apng"}, "odd.apng", 256},
      {{"--headless-icon", "s.png", "48"}, "s.png", 48},
  };
  for (const auto& [args, file, size] : cases) {
    const auto r = run(args);
    // Stops the test here, because the checks below would read a file that a failed run did not
    // write.
    ASSERT_EQ(r.status, 0) << file << r.err;
    EXPECT_EQ(r.out, "wrote " + file + "\n");
    // The size is read from the decoded image, so a file with the right name and the wrong content
    // fails.
    const auto png = gustline::decode_image(slurp(at(file)));
    ASSERT_TRUE(png) << file;
    EXPECT_EQ(png->width, size) << file;
    EXPECT_EQ(png->height, size) << file;
  }
}

TEST_F(Executable, IconInOtherFormats) {
  auto r = run({"--headless-icon", "logo.jpg", "64"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string jpg = slurp(at("logo.jpg"));
  // The frame header holds height and width, big-endian.
  const auto sof = jpg.find("\xff\xc0");
  // The offsets below are counted from the marker, so without one they would point at unrelated
  // bytes.
  ASSERT_NE(sof, std::string::npos);
  // The marker takes two bytes, the segment length two and the sample precision one, so the height
  // starts at offset 5 and the width at 7. For 64 the bytes are 0 and 64. The casts matter because
  // a plain char may be signed, and a byte above 127 would turn negative.
  EXPECT_EQ(static_cast<std::uint8_t>(jpg[sof + 5]) << 8 | static_cast<std::uint8_t>(jpg[sof + 6]), 64);
  EXPECT_EQ(static_cast<std::uint8_t>(jpg[sof + 7]) << 8 | static_cast<std::uint8_t>(jpg[sof + 8]), 64);

  r = run({"--headless-icon", "a.gif", "32"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string gif = slurp(at("a.gif"));
  EXPECT_EQ(gif.substr(0, 6), "GIF89a");
  // Byte 6 is the low byte of the little-endian width that follows the six-byte signature; 32 fits
  // in it alone.
  EXPECT_EQ(static_cast<std::uint8_t>(gif[6]), 32);

  r = run({"--headless-icon", "a.bmp", "20"});
  ASSERT_EQ(r.status, 0) << r.err;
  // 14 bytes of file header and 108 of a version 4 info header make 122. At four bytes a pixel the
  // rows need no padding, so 20 by 20 adds 1600 and the file has 1722 bytes.
  EXPECT_EQ(slurp(at("a.bmp")).size(), 122u + 20 * 20 * 4);

  r = run({"--headless-icon", "one.ico", "128"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string ico = slurp(at("one.ico"));
  // The smallest ICO with one image has a 6-byte header and one 16-byte entry, and the bytes read
  // below lie within those 22.
  ASSERT_GE(ico.size(), 22u);
  EXPECT_EQ(ico[4], 1);
  // The entry keeps the width in one byte. 128 fits as it is, but would read as negative through a
  // signed char.
  EXPECT_EQ(static_cast<std::uint8_t>(ico[6]), 128);
}

// A name the icon cannot be written as, a folder that is not there or an
// ICO larger than the format holds is refused before anything is made.
TEST_F(Executable, IconFailuresCreateNoFile) {
  // Each row pairs the arguments with the full error line. The last one is a clash between two
  // values: 512 is a fine icon size for a PNG but not for an ICO.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--headless-icon", "out.webp"},
       "--headless-icon FILE: 'out.webp' is not an image file to write (.png, .jpg, .jpeg, .gif, .bmp, .ico)"},
      {{"--headless-icon", "noext"},
       "--headless-icon FILE: 'noext' is not an image file to write (.png, .jpg, .jpeg, .gif, .bmp, .ico)"},
      {{"--headless-icon", "no/such/folder/x.png"},
       "--headless-icon FILE: cannot write 'no/such/folder/x.png': the folder 'no/such/folder' does not exist"},
      {{"--headless-icon", "x.ico", "512"},
       "--headless-icon SIZE: '512' is too large for an ICO file, which takes 16 to 256"},
  };
  for (const auto& [args, line] : cases) {
    const auto r = run(args);
    // Status 2 stands for arguments that were refused; a job that started and then failed ends
    // with 1.
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_EQ(r.err, line + "\n");
    EXPECT_EQ(r.out, "");
    // Looks at the whole folder instead of the asked name, so a temporary file left behind would
    // show too.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << args[1];
  }
}

// A write cut off part way (a full disk, played by a file-size limit the
// child inherits) fails the export and leaves no piece of an icon: neither a
// new name nor an older icon of the same name is touched.
TEST_F(Executable, AnIconWriteCutShortLeavesNothingAndKeepsTheOldFile) {
  // Written with no limit in force, this is the older icon that the later runs must leave as it
  // is.
  auto r = run({"--headless-icon", "kept.png", "1024"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string before = slurp(at("kept.png"));
  // Makes sure that an icon of this size is well over the 4096 bytes allowed below; otherwise the
  // write would fit and nothing would be cut short.
  ASSERT_GT(before.size(), 8192u);
  // One run would replace an existing file, one would make a new PNG and one a new ICO, so both
  // export jobs and both starting points are covered.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--headless-icon", "kept.png", "512"}, "icon export failed: "},
      {{"--headless-icon", "fresh.png", "1024"}, "icon export failed: "},
      {{"--headless-ico", "fresh.ico"}, "ico export failed: "},
  };
  for (const auto& [args, prefix] : cases) {
    {
      // The inner block ends the limit as soon as the child has finished, so the checks that
      // follow run without it.
      const test_support::FileSizeLimit limit(4096);
      r = run(args);
    }
    // Going over a file-size limit can kill a process by signal. Status 1 with a message means the
    // program got the failure back as an error and reported it.
    EXPECT_EQ(r.status, 1) << args[1];
    EXPECT_EQ(r.out, "") << args[1];
    const auto lines = test_support::lines_of(r.err);
    ASSERT_FALSE(lines.empty()) << args[1];
    // Only the last line has to be the error, so log lines before it do no harm.
    EXPECT_TRUE(lines.back().starts_with(prefix + "cannot write ")) << lines.back();
    // The system's own text for EFBIG proves that the limit stopped the write, and not, say, a
    // missing folder.
    EXPECT_NE(lines.back().find(std::strerror(EFBIG)), std::string::npos) << lines.back();
    // Only the icon written whole before is there, as it was.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    // A directory is listed in no fixed order, so the names are sorted before the comparison.
    std::ranges::sort(names);
    EXPECT_EQ(names, std::vector<std::string>{"kept.png"}) << args[1];
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not the bytes of
    // two images.
    EXPECT_TRUE(slurp(at("kept.png")) == before) << "kept.png changed with " << args[1];
  }
}

TEST_F(Executable, IcoHoldsFourSizes) {
  // The name ends in .png on purpose: this job writes an ICO whatever the extension says, as the
  // header check below shows.
  const auto r = run({"--headless-ico", "app.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "wrote app.png\n");
  const std::string ico = slurp(at("app.png"));
  // A 6-byte header and four 16-byte entries make 70 bytes, which covers the reads of the table in
  // the loop.
  ASSERT_GE(ico.size(), 70u);
  // Three little-endian 16-bit numbers: 0 reserved, 1 for an icon, 4 images. The length 6 has to
  // be given because the text starts with a zero byte, where a plain C string would end.
  EXPECT_EQ(ico.substr(0, 6), std::string("\0\0\1\0\4\0", 6));
  const std::uint32_t sizes[] = {16, 32, 48, 256};
  for (int i = 0; i < 4; ++i) {
    // Entries follow the header without gaps, so the last one, i = 3, begins at byte 54.
    const char* e = ico.data() + 6 + 16 * i;
    // One byte cannot hold 256, so the format stores that size as 0.
    EXPECT_EQ(static_cast<std::uint8_t>(e[0]), sizes[i] == 256 ? 0 : sizes[i]);
    std::uint32_t len, off;
    // memcpy avoids reading a 32-bit number through a pointer that may not be aligned for it. The
    // file is little-endian, so this takes a little-endian machine for granted.
    std::memcpy(&len, e + 8, 4);
    std::memcpy(&off, e + 12, 4);
    // Widened to 64 bits before adding, since a bad offset plus a length could wrap round in 32
    // bits and look as if it lay within the file.
    ASSERT_LE(std::uint64_t{off} + len, ico.size());
    // Each entry's bytes are cut out and decoded alone, which shows that the offset and the length
    // frame one whole image.
    const auto png = gustline::decode_image(ico.substr(off, len));
    ASSERT_TRUE(png) << i;
    EXPECT_EQ(png->width, sizes[i]);
  }
  // Without a name the job writes icon.ico in the working folder.
  EXPECT_EQ(run({"--headless-ico"}).out, "wrote icon.ico\n");
  EXPECT_TRUE(std::filesystem::exists(at("icon.ico")));
  const auto bad = run({"--headless-ico", "missing/dir/x.ico"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "--headless-ico FILE: cannot write 'missing/dir/x.ico': the folder 'missing/dir' does not exist\n");
}

TEST_F(Executable, TrayTestAndUsageLine) {
  auto r = run({"--tray-test"});
  // Finding no tray host is an answer and not a failure, so the status is 0 and the line goes to
  // standard output.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "tray: no StatusNotifier host (would fall back to taskbar)\n");
  EXPECT_EQ(r.err, "");
  // The job needs three values and gets two, so the error is its usage line with an example and
  // not a message about one value.
  r = run({"--headless-verify", "OUN", "2013-05-20"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "usage: --headless-verify WFO START END   (e.g. OUN 2013-05-20 2013-05-21)\n");
}

TEST_F(Executable, ChimePlaysThroughTheAudioOutput) {
  const auto file = at("chime.raw");
  // SDL's disk driver writes the samples to a file instead of playing them, which lets the test
  // measure the sound without a sound card.
  auto r = run({"--chime"}, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file.string()}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const auto s = test_support::read_disk_audio_channel(file, 2, 0);
  const auto extent = test_support::sound_extent(s);
  // Without any sound there is no extent, and the checks below take their positions from it.
  ASSERT_TRUE(extent);
  // The 600 ms two-tone chime at volume 0.2: 880 Hz, then 660 Hz.
  EXPECT_NEAR(static_cast<double>(extent->size()), 600 * 48, 3.0);
  // Counts from where the sound begins: 1200 samples at 48 kHz are 25 ms, and the window of 12,000
  // samples runs to 275 ms. It holds exactly 220 periods of 880 Hz, so no part of a period
  // disturbs the measurement.
  EXPECT_NEAR(test_support::tone_amplitude(s, extent->first + 1200, 12'000, 880, 48'000), 0.2, 0.01);
  // Runs from about 292 to 583 ms, ending 800 samples before the 28,800th, so the end of the sound
  // stays out of the measurement.
  EXPECT_NEAR(test_support::tone_amplitude(s, extent->first + 14'000, 14'000, 660, 48'000), 0.2, 0.01);
  // Taken over the whole recording, so a click louder than the tones would be noticed even outside
  // the two windows.
  EXPECT_NEAR(test_support::peak(s, 0, s.size()), 0.2f, 1e-3f);

  // Without an audio device the process still ends normally; the sound
  // thread logs why nothing played.
  r = run({"--chime"}, {{"SDL_AUDIODRIVER", "no-such-driver"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("no audio output for alert sound: "), std::string::npos) << r.err;
}

// The mode earlier in the table wins wherever its option stands: the METAR
// job runs (and refuses the site before any request), not the alerts job.
TEST_F(Executable, TheEarlierModeOfTheTableWins) {
  const auto r = run({"--headless-alerts", "--headless-metar", "QQQQ"});
  // QQQQ has the form of a site, 3 to 5 letters or digits, so it is not refused as an argument
  // with status 2. The job itself looks it up and fails with 1.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "headless metar failed: unknown site QQQQ\n");
  EXPECT_EQ(r.out, "");
}

// The help is the README's table: every mode's example and what it does, in
// the table's order, whatever else stands on the line.
TEST_F(Executable, HelpListsTheModesAsTheReadmeDoes) {
  // Read from the source tree, so a change to a mode's row has to be made in the README as well or
  // this test fails.
  const std::string readme = slurp(test_support::source_dir() / "README.md");
  for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"x", "-h"}}) {
    // With no display, a run that missed the help option would fail to open a window and end with
    // status 1, not hang with one open.
    const auto r = run(args, {{"DISPLAY", ""}});
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_TRUE(r.out.starts_with("usage: gustline ")) << r.out;
    // Position of the row found last. Positions must keep growing, which is how the order of the
    // table is checked.
    std::size_t last = 0;
    for (const auto& row : gustline::run_mode_table()) {
      // Searches from the start each time, so a row in the wrong place is reported as out of order
      // and not as missing.
      const auto at = r.out.find(fmt::format("\n  {}\n      {}\n", row.example, row.what));
      ASSERT_NE(at, std::string::npos) << row.option;
      EXPECT_GT(at, last) << row.option;
      last = at;
      // The README row up to its third column, which pins the option and the example; what follows
      // is the description.
      std::string said = fmt::format("| `{}` | `./run {}` | ", row.option, row.example);
      const auto line = readme.find(said);
      // Must hold before the next step, whose arithmetic makes no sense on npos.
      ASSERT_NE(line, std::string::npos) << said;
      // Takes the text from the end of the found part to the end of the row. If the row starts at
      // 100, the found part is 40 long and the closing bar is at 190, that is 50 characters from
      // 140.
      std::string what = readme.substr(line + said.size(), readme.find(" |\n", line) - line - said.size());
      // The README marks code with backticks, which the table's text does not have, so they are
      // dropped before comparing.
      std::erase(what, '`');
      EXPECT_EQ(what, row.what) << row.option;
    }
  }
}

// Help after a mode is that mode's alone: its usage, what it does, each value
// with its kind, range and default, and an example, whatever else is on the line.
TEST_F(Executable, HelpAfterAModeIsThatModesHelp) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--headless-cappi", "--help"},
                                             {"--headless-cappi", "KLBB", "nonsense", "-h"},
                                             {"--help", "--headless-cappi"}}) {
    const auto r = run(args, {{"DISPLAY", ""}});
    // In the second line nonsense stands where the altitude belongs and is not complained about,
    // so help is settled before the values are checked.
    EXPECT_EQ(r.status, 0) << args[1];
    EXPECT_EQ(r.err, "") << args[1];
    // Compares the full text, so a changed default, range or column width in this mode has to be
    // changed here too.
    EXPECT_EQ(r.out,
              "usage: gustline --headless-cappi [SITE [ALTITUDE_KM [OUT]]]\n"
              "renders a constant-altitude slice (km) of the newest volume\n"
              "\n"
              "Values, in this order:\n"
              "      SITE                 a radar site (3 to 5 letters or digits, e.g. KTLX); default KTLX\n"
              "      ALTITUDE_KM          an altitude in km, a number from 0 to 20; default 3.0\n"
              "      OUT                  the image file to write (.png); default cappi.png\n"
              "\n"
              "example: gustline --headless-cappi KTLX 3.0 cappi.png\n")
        << args[1];
  }
  // A mode with options lists them apart, with their words and defaults.
  const auto r = run({"--snapshot", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("usage: gustline --snapshot [OUT [SITE]] [OPTIONS]\n")) << r.out;
  EXPECT_NE(
      r.out.find(
          "\nOptions, anywhere on the line (--opt=value too):\n      --moment VALUE       a moment (ref, "
          "vel, sw, zdr, phi, kdp, cc); the radar moment, any case (rho for cc too); default ref\n"),
      std::string::npos)
      << r.out;
  // The default here is a word and not a number: without the option the job renders once.
  EXPECT_NE(
      r.out.find("      --every VALUE        an interval in seconds, a whole number from 10 to 86400; render "
                 "again every so many seconds; default once\n"),
      std::string::npos)
      << r.out;
  EXPECT_TRUE(r.out.ends_with("\nexample: gustline --snapshot gustline.png KTLX --size 1024 --every 60\n"))
      << r.out;
  // The help of one mode must not carry the list of the others.
  EXPECT_EQ(r.out.find("--headless-cappi"), std::string::npos);
}

// Everything a job could be told is wrong about before the network is told
// before the network: a value outside the list the job holds, an address, a
// port, a folder, a period that ends before it starts, and every file it
// would write or read. Status 2, the one line, and not one request reached
// the services (all of them played here by one server that logs what it is asked).
TEST_F(Executable, RefusedBeforeAnyRequest) {
  test_support::FixtureServer services;
  // Answers any path with 404, so a request that should not have been made is counted and ends
  // quickly instead of waiting for a reply.
  services.route_prefix("*", "/", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{404, {}, "not here"};
  });
  // A comma-separated list of FROM=TO pairs that sends the services' addresses to the local
  // server; the comma is left out before the first pair.
  std::string rewrite;
  for (const std::string& from : std::vector<std::string>{
           test_support::ObjectStoreServer::public_url("unidata-nexrad-level2"),
           test_support::ObjectStoreServer::public_url("unidata-nexrad-level3"),
           test_support::ObjectStoreServer::public_url("noaa-hrrr-bdp-pds"),
           test_support::ObjectStoreServer::public_url("noaa-rap-pds"),
           test_support::ObjectStoreServer::public_url("noaa-mrms-pds"),
           test_support::ObjectStoreServer::public_url("noaa-gfs-bdp-pds"),
           std::string("https://data.ecmwf.int"), std::string("https://tgftp.nws.noaa.gov"),
           std::string("https://mesonet.agron.iastate.edu"), std::string("https://api.weather.gov"),
           std::string("https://tile.openstreetmap.org")})
    rewrite += fmt::format("{}{}={}", rewrite.empty() ? "" : ",", from, services.base_url());
  // A folder under the name of an output file is the obstacle for the cases that try to write
  // there.
  std::filesystem::create_directory(at("taken.png"));
  // The name --headless-multipane writes to when none is given, blocked to show that default names
  // are checked as well.
  std::filesystem::create_directory(at("pane0.png"));
  std::filesystem::create_directory(at("site"));
  // The temporary stream is closed at the end of this statement, so the text is on disk before a
  // child looks at the file.
  std::ofstream(at("notes.txt")) << "not a folder";

  const std::string folder_missing = "the folder 'nowhere' does not exist";
  // Not const, because one more case is added below for users who are not root. A row's line must
  // match the output to the letter, including the list of allowed values.
  std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--headless-global", "gfs", "mslpp", "g.png"},
       "--headless-global FIELD: 'mslpp' is not a global model field (mslp, gh500, t2m, wind10m, precip)"},
      {{"--headless-field", "bogus"},
       "--headless-field SLUG: 'bogus' is not an MRMS product slug (rotation30, rotation60, rotation120, "
       "mesh, azshear, qpe1h, qpe24h, preciptype, flashflood, hailswath)"},
      {{"--headless-l3grid", "bogus", "KLOT", "l.png"},
       "--headless-l3grid KIND: 'bogus' is not a Level III grid product (dvl, eet, hhc)"},
      {{"--headless-env", "bogus"},
       "--headless-env SLUG: 'bogus' is not an HRRR environment field (sbcape, mlcape, srh1, srh3)"},
      {{"--headless-contours", "bogus"},
       "--headless-contours FIELD: 'bogus' is not a contour field (mslp, t2m, td2m, cape, srh, stp, scp, "
       "ehi, lapse700, lapse850, ebwd, esrh, stpeff)"},
      {{"--headless-diff", "bogus"},
       "--headless-diff FIELD: 'bogus' is not a field both models have (mslp, gh500, t2m, wind10m, cape, "
       "srh)"},
      {{"--headless-icon", "i.xyz", "64"},
       "--headless-icon FILE: 'i.xyz' is not an image file to write (.png, .jpg, .jpeg, .gif, .bmp, .ico)"},
      {{"--serve", "8080", "--bind", "0.0.0.0.0"},
       "--bind: '0.0.0.0.0' is not an address (an IPv4 or IPv6 address such as 127.0.0.1, 0.0.0.0 or ::1, or "
       "localhost)"},
      {{"--serve", "+80"}, "--serve PORT: '+80' is not a port, a whole number from 0 to 65535"},
      {{"--serve", "8080", "--web-root", "nowhere"}, "--web-root: 'nowhere' is not a folder: no such folder"},
      {{"--serve", "8080", "--web-root", "notes.txt"},
       "--web-root: 'notes.txt' is not a folder: it is not a folder"},
      {{"--headless-verify", "OUN", "2024-05-10", "2024-05-01"},
       "--headless-verify END: '2024-05-01' is not after START '2024-05-10' (the period must end after it "
       "starts)"},
      {{"--headless-reports", "2024-05-02", "2024-05-01T23:00Z"},
       "--headless-reports END: '2024-05-01T23:00Z' is not after START '2024-05-02' (the period must end "
       "after it starts)"},
      {{""},
       "gustline: an empty argument is no mode, option or gustline:// link (gustline --help lists the "
       "modes)"},
      {{"--headless", "nowhere/out.png", "KLOT"},
       "--headless OUT: cannot write 'nowhere/out.png': " + folder_missing},
      {{"--headless", "taken.png", "KLOT"}, "--headless OUT: cannot write 'taken.png': it is a folder"},
      {{"--headless", "out.jpg", "KLOT"}, "--headless OUT: 'out.jpg' is not the image file to write (.png)"},
      {{"--headless", "out.png", "KLOT", "--pal", "missing.pal"},
       "--pal: cannot read 'missing.pal': no such file"},
      {{"--headless", "out.png", "KLOT", "--pal", "site"}, "--pal: cannot read 'site': it is a folder"},
      {{"--snapshot", "nowhere/s.png", "KLOT"},
       "--snapshot OUT: cannot write 'nowhere/s.png': " + folder_missing},
      {{"--headless-global", "gfs", "mslp", "nowhere/g.png"},
       "--headless-global OUT: cannot write 'nowhere/g.png': " + folder_missing},
      {{"--headless-xsection", "KLOT", "-88.9,41.6", "-87.3,41.6", "nowhere/x.png"},
       "--headless-xsection OUT: cannot write 'nowhere/x.png': " + folder_missing},
      {{"--headless-cappi", "KLOT", "3", "taken.png"},
       "--headless-cappi OUT: cannot write 'taken.png': it is a folder"},
      // The default file counts as much as a named one.
      {{"--headless-placefile"}, "--headless-placefile FILE: cannot read 'placefile.txt': no such file"},
      {{"--headless-multipane", "KLOT"}, "--headless-multipane: cannot write 'pane0.png': it is a folder"},
  };
  // A folder that takes no writes (root writes anywhere, so only for others).
  std::filesystem::create_directory(at("locked"));
  // Read and search rights stay, so the listing below can still walk into the folder; only making
  // files in it is barred.
  std::filesystem::permissions(at("locked"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::geteuid() != 0)
    cases.push_back(
        {{"--headless-l3grid", "dvl", "KLOT", "locked/l.png"},
         "--headless-l3grid OUT: cannot write 'locked/l.png': the folder 'locked' does not take writes "
         "(Permission denied)"});
  // Names of everything below the working folder, relative and sorted, so two listings can be
  // compared directly. It sees files that come or go, not changed contents.
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
      names.push_back(e.path().lexically_relative(dir.path()).string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Taken after the last preparation and before the first run, so any difference later comes from
  // a run.
  const auto before = listing();
  for (const auto& [args, line] : cases) {
    const auto r = run(args, {{"GUSTLINE_TEST_REWRITE", rewrite}, {"DISPLAY", ""}});
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    // The one line, after the test seams' own log records.
    const auto lines = test_support::lines_of(r.err);
    // Log records begin with a bracket and are left out. Comparing the rest as a list demands that
    // there is one line and no second.
    std::vector<std::string> said;
    for (const auto& l : lines)
      if (!l.starts_with("[")) said.push_back(l);
    EXPECT_EQ(said, std::vector<std::string>{line}) << r.err;
    // The count is never reset, so it covers the runs so far; once one case sends a request, the
    // later ones fail too and the first failure is the one to look at.
    EXPECT_EQ(services.request_count(), 0u) << args[0];
    EXPECT_EQ(listing(), before) << args[0];
  }
}

// In window mode a word that looks like an option and is none ends the
// program with status 2 before any window opens; a modifier's value may
// begin with "-".
TEST_F(Executable, UnknownOptionIsNamedNotIgnored) {
  // Each row names the word that must be reported. In the fourth, -1 is taken as the value of
  // --tilt, and --hedless is named although --json follows. In the last, the word is reported
  // whole, with its =80.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--headles"}, "--headles"},
      {{"--VERSION"}, "--VERSION"},
      {{"--decorated", "-x"}, "-x"},
      {{"gustline://goto/KTLX", "--tilt", "-1", "--hedless", "--json"}, "--hedless"},
      {{"--serve=80"}, "--serve=80"},
  };
  for (const auto& [args, named] : cases) {
    // The empty display guards the test: a word wrongly let through would lead to a window error
    // with status 1, not to an open window.
    const auto r = run(args, {{"DISPLAY", ""}});
    EXPECT_EQ(r.status, 2) << named;
    EXPECT_EQ(r.out, "") << named;
    EXPECT_EQ(r.err, fmt::format("unknown option {} (gustline --help lists the modes)\n", named));
  }
}

// What no job run may leave behind when its arguments were refused: no
// report, no file, one line.
void expect_refused(const Result& r, const std::filesystem::path& dir, const std::string& what) {
  EXPECT_EQ(r.status, 2) << what << "\n" << r.err;
  EXPECT_EQ(r.out, "") << what;
  // The first line break must also be the last character, which means exactly one line. The test
  // for empty comes first because with no text find gives npos and size() - 1 wraps to the same
  // number, so the comparison alone would hold.
  EXPECT_TRUE(!r.err.empty() && r.err.find('\n') == r.err.size() - 1) << what << "\n" << r.err;
  // Holds only if the folder was empty before the run, so a test that puts files there cannot use
  // this check.
  EXPECT_TRUE(std::filesystem::is_empty(dir)) << what;
}

// A typo never becomes a default that renders and exits 0: the job ends
// with status 2 before any request, naming the option, the value and what
// is allowed.
TEST_F(Executable, RefusedValuesEndTheJobWithStatusTwo) {
  // With two bad values the first on the line is reported: velocty hides abc in the first row, and
  // once the moment is right the second row names the tilt. A value that starts with a minus, such
  // as -5 after --size, is read as the value and refused for its range, not taken for an option.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--headless", "out.png", "KLBB", "--moment", "velocty", "--tilt", "abc"},
       "--moment: 'velocty' is not a moment (ref, vel, sw, zdr, phi, kdp, cc)"},
      {{"--headless", "out.png", "KLBB", "--moment=vel", "--tilt", "abc"},
       "--tilt: 'abc' is not a tilt index, a whole number from 0 to 31"},
      {{"--headless", "--date", "2024-02-30", "--time", "20:00"},
       "--date: '2024-02-30' is not a date (YYYY-MM-DD, a day of the calendar)"},
      {{"--headless", "--date=2024-02-28", "--time=25:61"},
       "--time: '25:61' is not a time of day (H:MM, 0:00 to 23:59)"},
      {{"--headless", "--tilt", "99999999999999999999999"},
       "--tilt: '99999999999999999999999' is not a tilt index, a whole number from 0 to 31"},
      {{"--headless", "--moment", "bogus"}, "--moment: 'bogus' is not a moment (ref, vel, sw, zdr, phi, kdp, cc)"},
      {{"--headless", "--srv", "nan"},
       "--srv: 'nan' is not a storm motion (DIR/SPEED: degrees 0 to 360 from north, knots 0 to 200)"},
      {{"--headless", "--srv", "inf"},
       "--srv: 'inf' is not a storm motion (DIR/SPEED: degrees 0 to 360 from north, knots 0 to 200)"},
      {{"--snapshot", "--size", "-5"}, "--size: '-5' is not a frame size in pixels, a whole number from 256 to 2048"},
      {{"--snapshot", "--size", "99999999999"},
       "--size: '99999999999' is not a frame size in pixels, a whole number from 256 to 2048"},
      {{"--snapshot", "--zoom", "NaN"}, "--zoom: 'NaN' is not a map zoom, a number from 1 to 14"},
      {{"--snapshot", "--zoom=-inf"}, "--zoom: '-inf' is not a map zoom, a number from 1 to 14"},
      {{"--headless-cappi", "KLBB", "abc"},
       "--headless-cappi ALTITUDE_KM: 'abc' is not an altitude in km, a number from 0 to 20"},
      {{"--headless-hrrr", "foo", "99", "h.png"},
       "--headless-hrrr FIELD: 'foo' is not an HRRR field (refc, radar, uh, rotation, smoke)"},
      {{"--headless-icon", "i.png", "-16"},
       "--headless-icon SIZE: '-16' is not an icon size in pixels, a whole number from 16 to 1024"},
      {{"--headless-icon", "i.png", "4294967296"},
       "--headless-icon SIZE: '4294967296' is not an icon size in pixels, a whole number from 16 to 1024"},
      {{"--headless-icon", "--decorated"},
       "--headless-icon: unknown option --decorated (--headless-icon takes no options)"},
      {{"--headless-metar", "KTLX", "--tilt", "1"},
       "--headless-metar: unknown option --tilt (--headless-metar takes no options)"},
      {{"--headless-live", "l.png", "--moment"},
       "--moment: missing value, expected a moment (ref, vel, sw, zdr, phi, kdp, cc)"},
      {{"--serve", "http"}, "--serve PORT: 'http' is not a port, a whole number from 0 to 65535"},
  };
  for (const auto& [args, line] : cases) {
    // These cases run without redirected services, so a value that slipped through could start a
    // real job.
    const auto r = run(args);
    expect_refused(r, dir.path(), line);
    EXPECT_EQ(r.err, line + "\n");
  }
}

// Every job of the table, every place and option it declares: a bad value,
// a missing value, an unknown option and a flag given a value are refused
// by the executable itself, each with status 2 and a line that names it.
TEST_F(Executable, EveryJobRefusesWhatItDoesNotTake) {
  using gustline::ValueKind;
  using gustline::ValueSpec;
  // Gives a value of the right kind for any spec, used to fill the places that are not under test.
  const auto good = [](const ValueSpec& s) -> std::string {
    switch (s.kind) {
      case ValueKind::site: return "KTLX";
      // A spec may bring its words through a function or as a fixed list; the function is asked
      // first, and the first word is used.
      case ValueKind::word: return std::string(s.word_list ? s.word_list().front() : s.words.front());
      // The lowest integer and, below, the highest number are used because limits count as
      // allowed.
      case ValueKind::integer: return fmt::format("{}", static_cast<std::uint64_t>(s.min));
      case ValueKind::number: return fmt::format("{}", s.max);
      case ValueKind::date: return "2024-02-29";
      case ValueKind::clock_time: return "23:59";
      case ValueKind::instant: return "2013-05-20T20:00:00Z";
      case ValueKind::day_or_instant: return "2013-05-20";
      case ValueKind::point: return "-97.5,35.3";
      case ValueKind::motion: return "240/30";
      // The words of an output file are its extensions, so a first word of png gives x.png.
      case ValueKind::output_file: return s.words.empty() ? "x" : "x." + std::string(s.words.front());
      case ValueKind::address: return "127.0.0.1";
      default: return "x";
    }
  };
  // The opposite of good: a value that its kind refuses. Some are well formed and wrong only in
  // meaning, like 2023-02-29, 24:00 or a latitude of 91.
  const auto bad = [](const ValueSpec& s) -> std::string {
    switch (s.kind) {
      case ValueKind::site: return "K_TLX";
      case ValueKind::word: return "nosuchword";
      // Too large for 64 bits, so it tests the overflow path and not just the upper limit.
      case ValueKind::integer: return "99999999999999999999999";
      case ValueKind::number: return "nan";
      case ValueKind::date: return "2023-02-29";
      case ValueKind::clock_time: return "24:00";
      // A day alone is refused as an instant, though the next kind takes it.
      case ValueKind::instant: return "2013-05-20";
      case ValueKind::day_or_instant: return "2013-02-30";
      case ValueKind::point: return "0,91";
      case ValueKind::motion: return "361/10";
      default: return "";
    }
  };
  // Counts the groups of checks made, for the test at the end.
  std::size_t checked = 0;
  // Driven by the program's own table, so a new mode or option is covered here without adding a
  // case. A new kind of value may need its own line in good and bad.
  for (const auto& row : gustline::run_mode_table()) {
    if (row.mode == gustline::RunMode::version) continue;  // wins over everything on the line
    const std::string job(row.option);
    auto r = run({job, "--no-such-option"});
    expect_refused(r, dir.path(), job);
    EXPECT_TRUE(r.err.starts_with(job + ": unknown option --no-such-option (")) << r.err;
    ++checked;
    const auto places = row.options.places;
    for (std::size_t k = 0; k < places.size(); ++k) {
      std::vector<std::string> args{job};
      // Only place k gets a bad value, so the message has to be about that place. For
      // --headless-cappi and k = 1 the line holds KTLX, nan and a good file name, and the error
      // must begin with --headless-cappi ALTITUDE_KM: 'nan' is not.
      for (std::size_t j = 0; j < places.size(); ++j) args.push_back(j == k ? bad(places[j]) : good(places[j]));
      r = run(args);
      expect_refused(r, dir.path(), fmt::format("{} {}", job, places[k].name));
      // Compares the beginning only, since the words after it depend on the kind and its range.
      EXPECT_TRUE(r.err.starts_with(fmt::format("{} {}: '{}' is not ", job, places[k].name, bad(places[k]))))
          << r.err;
      ++checked;
    }
    for (const auto& option : row.options.options) {
      const std::string name(option.name);
      // A flag has no value to get wrong or leave out, so the one mistake to try is giving it one.
      if (option.kind == ValueKind::flag) {
        r = run({job, name + "=1"});
        expect_refused(r, dir.path(), name);
        EXPECT_EQ(r.err, name + ": takes no value ('1' given)\n");
        checked += 1;
        continue;
      }
      // The option stands last on the line, so there is no word left that could serve as its
      // value.
      r = run({job, name});
      expect_refused(r, dir.path(), name);
      EXPECT_TRUE(r.err.starts_with(name + ": missing value, expected ")) << r.err;
      r = run({job, name, bad(option)});
      expect_refused(r, dir.path(), name);
      EXPECT_TRUE(r.err.starts_with(fmt::format("{}: '{}' is not ", name, bad(option)))) << r.err;
      checked += 2;
    }
  }
  // Guards against a table that is empty or has lost its places and options, in which case the
  // loops would check little and still pass.
  EXPECT_GT(checked, 150u);
}

// Without a display the window cannot open: one clear line and status 1,
// not a crash (the window itself is tested under Xvfb).
TEST_F(Executable, WindowWithoutADisplayFailsCleanly) {
  // The last line shows that -1 after --tilt is a value: it gets as far as the window and is not
  // reported as an unknown option.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--decorated"}, {"--tilt", "-1"}}) {
    const auto r = run(args, {{"DISPLAY", ""}});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("Error: cannot open the window: X11: ")) << r.err;
    // The one line break is the last character, so no second line follows the error.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(Executable, DeepLinkGoesToTheRunningInstance) {
  test_support::TempDir cache;
  // The same folder the child works out from XDG_CACHE_HOME below. Both sides have to agree on it,
  // because the token is what lets the child prove itself to the listener.
  const auto folder = cache.path() / "gustline" / "cache";
  // The test's own process plays the running window. Port 0 lets the system pick a free port, so
  // tests running side by side do not collide.
  const auto listener =
      gustline::start_instance_listener(0, {folder / "instance-token", folder / "goto.txt"});
  ASSERT_TRUE(listener);
  const auto port = std::optional(listener->port());
  const std::string link = "gustline://goto/KTLX,-97.3,35.3,9";
  // Two links are given and the first is the one handed over, whatever its name says. Both the
  // port and the cache folder override the fixture's defaults; without them the child would not
  // find this listener.
  const auto r =
      run({"gustline://goto/first-is-not-this", link},
          {{"GUSTLINE_TEST_INSTANCE_PORT", std::to_string(*port)}, {"XDG_CACHE_HOME", cache.path()}});
  // Status 0 means the start ended after the hand-off, without trying to open a window.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(" INFO  gustline] handed gustline://goto/first-is-not-this to the running instance\n"),
            std::string::npos)
      << r.err;
  // Read at once after the child has ended, with no waiting, so the link must be stored by then.
  // The file holds the link alone, without a line break.
  EXPECT_EQ(slurp(cache.path() / "gustline" / "cache" / "goto.txt"), "gustline://goto/first-is-not-this");
}

// The port is the whole machine's: a start of another user or another home
// has no token of the running window, and one whose token is not the
// window's is not greeted. Either opens its own window (here: tries to, with
// no display) and leaves the running window's goto.txt alone.
TEST_F(Executable, DeepLinkOfAnotherHomeIsNotHandedToTheRunningInstance) {
  // One home for the running window and one for the second start, which share nothing but the
  // port.
  test_support::TempDir cache, other;
  const auto folder = cache.path() / "gustline" / "cache";
  const auto listener =
      gustline::start_instance_listener(0, {folder / "instance-token", folder / "goto.txt"});
  ASSERT_TRUE(listener);
  const std::string port = std::to_string(listener->port());
  const auto other_token = other.path() / "gustline" / "cache" / "instance-token";
  for (const std::string& token : {std::string(), std::string(32, '0')}) {
    SCOPED_TRACE(token);
    // One round leaves the second home without a token file, the other stores a token that the
    // listener did not make. A file once written stays, so the round without one has to come
    // first.
    if (!token.empty()) {
      // An output stream does not make folders, so without this step the token would silently not
      // be written.
      std::filesystem::create_directories(other_token.parent_path());
      std::ofstream(other_token) << token;
    }
    const auto r =
        run({"gustline://goto/KTLX"},
            {{"GUSTLINE_TEST_INSTANCE_PORT", port}, {"XDG_CACHE_HOME", other.path()}, {"DISPLAY", ""}});
    // The start went on to open a window of its own, which fails for lack of a display. A link
    // handed over would have ended with 0.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("handed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" INFO  gustline] opening link gustline://goto/KTLX\n"), std::string::npos) << r.err;
    // Checked in both homes: the running window got nothing, and the second start did not leave
    // the link in its own cache either.
    EXPECT_FALSE(std::filesystem::exists(folder / "goto.txt"));
    EXPECT_FALSE(std::filesystem::exists(other.path() / "gustline" / "cache" / "goto.txt"));
  }
}

TEST_F(Executable, DeepLinkWithoutAnInstanceOpensItsOwnWindow) {
  // A port nobody listens on: the probe is refused at once.
  const auto r = run({"gustline://goto/KTLX"}, {{"DISPLAY", ""}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(" INFO  gustline] opening link gustline://goto/KTLX\n"), std::string::npos) << r.err;
  // The line break in front shows that the error begins a line of its own, after the log record.
  EXPECT_NE(r.err.find("\nError: cannot open the window: "), std::string::npos) << r.err;
}

TEST_F(Executable, LogFilterFromTheEnvironment) {
  // A link makes the program log one info line before the window fails, and that line is what
  // shows which filter is in force.
  const std::vector<std::string> link{"gustline://goto/KTLX"};
  // Errors only: the info line is gone.
  auto r = run(link, {{"GUSTLINE_LOG", ""}, {"DISPLAY", ""}});
  // The error is not a log record, so it appears whatever the filter; standing first, it shows
  // that nothing was logged before it.
  EXPECT_TRUE(r.err.starts_with("Error: cannot open the window: ")) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  // A level given for gustline wins over the general one: warn alone would hide the info line.
  r = run(link, {{"GUSTLINE_LOG", "warn,gustline=info"}, {"DISPLAY", ""}});
  EXPECT_NE(r.err.find("opening link"), std::string::npos) << r.err;
  // Only the part that cannot be read is dropped. The info before the comma still counts, so the
  // line appears after the warning.
  r = run(link, {{"GUSTLINE_LOG", "info,gustline=loud"}, {"DISPLAY", ""}});
  EXPECT_TRUE(r.err.starts_with("warning: invalid logging spec 'gustline=loud', ignoring it\n")) << r.err;
  EXPECT_NE(r.err.find("opening link"), std::string::npos) << r.err;
  // The child's error output is captured and is no terminal, so colour appears only because the
  // style asks for it; the codes around INFO switch green on and off.
  r = run(link, {{"GUSTLINE_LOG_STYLE", "always"}, {"DISPLAY", ""}});
  EXPECT_NE(r.err.find(" \x1b[32mINFO\x1b[0m  gustline] opening link"), std::string::npos) << r.err;
}

}  // namespace
