// The voice download against a loopback model hub: what is fetched, checked
// and written, and the one final status line of every outcome.

#include "app/tasks/voice_download.hpp"

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cstdlib>
#include <filesystem>

#include "app/frame/frame.hpp"
#include "app/platform/folders.hpp"
#include "app/state/app.hpp"
#include "app/tasks/radar_messages.hpp"
#include "app/tests/test_record.hpp"
#include "base/fs.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::ScopedEnv;

namespace fs = std::filesystem;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Downloads a voice from a loopback hub and checks the files on disk, the requests made and the
// final status line. The fixture rewrites the hub's address for the process, serves a
// configuration and a model, and pins the digests of what it serves. The configuration is fetched
// and checked first, then the model, and the pair is installed together. Further tests fail each
// rename of that install in turn and cover the digest function and the folder for voices.
const std::string kModelPath =
    "/rhasspy/piper-voices/resolve/main/en/en_US/lessac/medium/en_US-lessac-medium.onnx";
const std::string kConfigPath = kModelPath + ".json";

class VoiceDownload : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::FixtureServer hub;
  fs::path model = dir.path() / "voices" / "en_US-lessac-medium.onnx";
  fs::path config = dir.path() / "voices" / "en_US-lessac-medium.onnx.json";
  fs::path part = dir.path() / "voices" / "en_US-lessac-medium.part";
  fs::path config_part = dir.path() / "voices" / "en_US-lessac-medium.onnx.json.part";
  // The status line seen while the configuration was being served. Once the download has returned,
  // the busy line has been replaced by the final one.
  std::optional<gustline::StatusLine> status_at_config;
  // The test's own pins: the digests of what the hub serves, unless a case
  // pins something else.
  std::string model_pin, config_pin;

  // The rewrites hold for the whole process, so TearDown must clear them; a later test would
  // otherwise be sent to a hub that no longer exists.
  void SetUp() override { base::set_process_rewrites({{"https://huggingface.co", hub.base_url()}}); }
  void TearDown() override { base::set_process_rewrites({}); }

  // Sets both pins to match the bodies, so a case that wants another pin must assign it after this
  // call. The handlers keep their own copies of the bodies.
  void serve(int config_status, std::string config_body, int model_status, std::string model_body) {
    config_pin = gustline::voice_sha256_hex(config_body);
    model_pin = gustline::voice_sha256_hex(model_body);
    hub.route("GET", kConfigPath, [this, config_status, config_body](const FixtureRequest&) {
      status_at_config = gustline::status_line();
      return FixtureResponse{config_status, {{"Content-Type", "application/json"}}, config_body};
    });
    hub.route("GET", kModelPath, [model_status, model_body](const FixtureRequest&) {
      return FixtureResponse{model_status, {{"Content-Type", "application/octet-stream"}}, model_body};
    });
  }
  // Builds the table of pins at the time of the call, then returns the text of the status line,
  // which must exist and no longer be busy.
  std::string run() {
    const gustline::VoiceTable table{{gustline::kLessacMediumVoice.model.url, model_pin},
                                     {gustline::kLessacMediumVoice.config.url, config_pin}};
    gustline::download_speech_voice(model, std::make_shared<base::HttpClient>(), table);
    const auto line = gustline::status_line();
    EXPECT_TRUE(line);
    if (!line) return {};
    EXPECT_FALSE(line->busy) << line->text;
    return line->text;
  }
  std::size_t model_requests() const {
    std::size_t n = 0;
    // Compares the whole path, because the configuration's path begins with the model's and must
    // not be counted.
    for (const auto& r : hub.requests()) n += r.path == kModelPath;
    return n;
  }
};

TEST_F(VoiceDownload, ModelAndConfigurationLandSideBySide) {
  fs::create_directories(part.parent_path());
  // Old files lie at three of the names the download uses. The part file must not end up in the
  // new model, and the installed pair must be replaced.
  ASSERT_TRUE(base::write_file_atomic(part, std::string("left over from a failed run")));
  ASSERT_TRUE(base::write_file_atomic(model, std::string("the voice already here")));
  ASSERT_TRUE(base::write_file_atomic(config, std::string("{\"old\":true}")));
  // White space after the JSON value is accepted and written unchanged. A model of 1,000,000 bytes
  // is just large enough: 999,999 is refused in a test below.
  serve(200, "{\"audio\":{\"sample_rate\":22050}}\r\n\t ", 200, std::string(1'000'000, 'm'));
  EXPECT_EQ(run(), "voice ready");
  ASSERT_TRUE(status_at_config);
  EXPECT_TRUE(status_at_config->busy);
  EXPECT_EQ(status_at_config->text, "downloading voice (~60 MB)\u2026");
  EXPECT_EQ(base::read_build_tree_file(model).value(), std::string(1'000'000, 'm'));
  EXPECT_EQ(base::read_build_tree_file(config).value(), "{\"audio\":{\"sample_rate\":22050}}\r\n\t ");
  EXPECT_FALSE(fs::exists(part));
  EXPECT_FALSE(fs::exists(config_part));
  EXPECT_FALSE(fs::exists(dir.path() / "voices" / "en_US-lessac-medium.onnx.old"));
  EXPECT_FALSE(fs::exists(dir.path() / "voices" / "en_US-lessac-medium.onnx.json.old"));
}

TEST_F(VoiceDownload, AConfigurationThatCannotBeWrittenLeavesTheOldModel) {
  // The model arrives in full here, but without its configuration it must not replace the old one,
  // or the two files would no longer belong together.
  fs::create_directories(config_part);  // a folder where the configuration's part file goes
  ASSERT_TRUE(base::write_file_atomic(model, std::string("the voice already here")));
  serve(200, "{}\n", 200, std::string(1'000'000, 'm'));
  const std::string text = run();
  EXPECT_TRUE(text.starts_with("writing the voice failed: ")) << text;
  EXPECT_EQ(base::read_build_tree_file(model).value(), "the voice already here");
  EXPECT_FALSE(fs::exists(config));
  EXPECT_FALSE(fs::exists(part));
}

TEST_F(VoiceDownload, EachRefusalEndsWithItsTextAndWritesNothing) {
  // The request count shows where each case ends: 0 when the configuration is refused, since the
  // model is then not asked for, and 1 when the model itself fails. The body with the byte FF is
  // refused because it is not valid UTF-8.
  const struct {
    int config_status;
    std::string config_body;
    int model_status;
    std::size_t model_size;
    std::string status;
    std::size_t model_requests;
    // Left empty, the pin made by serve() stays. One case pins the digest of "{}" while "{}\n" is
    // served: a single line break is enough for a refusal.
    std::optional<std::string> config_pin = {}, model_pin = {};  // instead of the served body's
  } cases[] = {
      {404, "<html>Not Found</html>", 200, 1'000'000,
       "voice config failed: HTTP status client error (404 Not Found) for url (https://huggingface.co" +
           kConfigPath + ")",
       0},
      {200, "{} x", 200, 1'000'000, "voice config was not JSON; refusing it", 0},
      {200, "<!DOCTYPE html><html>Sign in</html>", 200, 1'000'000, "voice config was not JSON; refusing it",
       0},
      {200, "{\"name\":\"\xff\"}", 200, 1'000'000, "voice config was not JSON; refusing it", 0},
      {200, "{}\n", 503, 10,
       "voice download failed: HTTP status server error (503 Service Unavailable) for url "
       "(https://huggingface.co" +
           kModelPath + ")",
       1},
      {200, "{}\n", 200, 999'999, "download was too small to be a voice", 1},
      {200, "{}\n", 200, 1'000'000, "voice config does not match its pinned SHA-256; refusing it", 0,
       gustline::voice_sha256_hex("{}")},
      {200, "{}\n", 200, 1'000'000, "voice config does not match its pinned SHA-256; refusing it", 0, ""},
      {200,
       "{}\n",
       200,
       1'000'000,
       "voice model does not match its pinned SHA-256; refusing it",
       1,
       {},
       gustline::voice_sha256_hex(std::string(1'000'000, 'n'))},
      {200,
       "{}\n",
       200,
       1'000'000,
       "voice model does not match its pinned SHA-256; refusing it",
       1,
       {},
       std::string(gustline::kLessacMediumVoice.model.sha256)},
  };
  // The cases share one folder and one hub. The requests are cleared each time, and a file left
  // behind by one case would fail the checks of the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    hub.clear_requests();
    serve(c.config_status, c.config_body, c.model_status, std::string(c.model_size, 'm'));
    // Must follow serve(), which overwrites both pins.
    if (c.config_pin) config_pin = *c.config_pin;
    if (c.model_pin) model_pin = *c.model_pin;
    EXPECT_EQ(run(), c.status);
    EXPECT_EQ(model_requests(), c.model_requests);
    EXPECT_FALSE(fs::exists(model));
    EXPECT_FALSE(fs::exists(config));
    EXPECT_FALSE(fs::exists(part));
  }
}

TEST_F(VoiceDownload, AFolderThatCannotBeMadeIsNamed) {
  ASSERT_TRUE(
      base::write_file_atomic(dir.path() / "voices", std::string("a file where the folder should be")));
  serve(200, "{}", 200, std::string(1'000'000, 'm'));
  const std::string text = run();
  EXPECT_TRUE(text.starts_with("could not create " + (dir.path() / "voices").string() + ": ")) << text;
  // The folder is made before anything is requested, so a bad location costs no download.
  EXPECT_TRUE(hub.requests().empty());
}

// Fixed digests in lower-case hex. The fixture computes its pins with this same function, so a
// wrong digest would go unnoticed in the tests above.
TEST(VoiceSha256, DigestsOfKnownTexts) {
  EXPECT_EQ(gustline::voice_sha256_hex(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(gustline::voice_sha256_hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Every rename of the install, failed in turn, over an installed pair and
// over none: the old pair (or nothing) stays, and no ".part" or ".old" file
// is left.
TEST(VoiceInstall, AFailedRenameAtAnyStepLeavesTheOldPairOrNone) {
  for (const bool installed : {true, false}) {
    // Over an installed pair there are four renames to fail, as the old files are also moved; with
    // nothing installed there are two.
    for (int fail_at = 0; fail_at < (installed ? 4 : 2); ++fail_at) {
      SCOPED_TRACE(fmt::format("installed {} rename {}", installed, fail_at));
      test_support::TempDir dir;
      const gustline::VoicePaths paths{dir.path() / "v.onnx", dir.path() / "v.part",
                                       dir.path() / "v.onnx.json", dir.path() / "v.onnx.json.part"};
      if (installed) {
        ASSERT_TRUE(base::write_file_atomic(paths.model, std::string("old model")));
        ASSERT_TRUE(base::write_file_atomic(paths.config, std::string("old config")));
      }
      ASSERT_TRUE(base::write_file_atomic(paths.model_part, std::string("new model")));
      ASSERT_TRUE(base::write_file_atomic(paths.config_part, std::string("new config")));
      int calls = 0;
      const auto st = gustline::install_voice_files(
          paths, [&](const fs::path& from, const fs::path& to, std::error_code& ec) {
            // The counter goes on after the failure, so exactly one call fails, and later renames
            // that put the old files back go through.
            if (calls++ == fail_at) {
              ec = std::make_error_code(std::errc::io_error);
              return;
            }
            fs::rename(from, to, ec);
          });
      // Also guards the loop's limits: with fewer renames than fail_at nothing would fail, and the
      // install would succeed here.
      ASSERT_FALSE(st);
      EXPECT_EQ(st.error(), std::make_error_code(std::errc::io_error).message());
      if (installed) {
        EXPECT_EQ(base::read_build_tree_file(paths.model).value(), "old model");
        EXPECT_EQ(base::read_build_tree_file(paths.config).value(), "old config");
      } else {
        EXPECT_FALSE(fs::exists(paths.model));
        EXPECT_FALSE(fs::exists(paths.config));
      }
      std::size_t files = 0;
      // Counts the files instead of looking for names, so a leftover under any name is found: two
      // for the old pair, none otherwise.
      for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
      EXPECT_EQ(files, installed ? 2u : 0u);
    }
  }
}

TEST(VoiceModelPath, IsInTheDataFolderAndWithoutOneTheStatusSaysSo) {
  {
    // Kept in a block of its own so that the temporary home has ended before the variables are
    // removed below.
    test_support::TempHome home;
    EXPECT_EQ(gustline::speech_voice_model_path(),
              gustline::app_dir("data").value() / "voices" / "en_US-lessac-medium.onnx");
  }
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  // With both variables gone there is no path at all, rather than one relative to the working
  // folder.
  ScopedEnv home("HOME", nullptr);
  EXPECT_FALSE(gustline::speech_voice_model_path());
  gustline::TestRecord app;
  gustline::start_voice_download(app);
  // Read straight after the start without waiting: this failure must be reported before the call
  // returns.
  const auto line = gustline::status_line();
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->busy);
  EXPECT_EQ(line->text, "no data directory to download into");
}

}  // namespace
