// "Copy view to clipboard": the window's picture as PNG through the desktop's
// clipboard program, here a stand-in on PATH that keeps what it was given.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "app/frame/captures.hpp"
#include "app/icon/codec.hpp"
#include "app/settings/settings.hpp"
#include "app/tests/test_record.hpp"
#include "base/runtime.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

TEST(ClipboardCopy, TheProgramOfTheSession) {
  using C = ClipboardCommand;
  const std::vector<std::string> x11{"-selection", "clipboard", "-t", "image/png", "-i"};
  EXPECT_EQ(clipboard_image_command(true, true), (C{"wl-copy", {"--type", "image/png"}}));
  EXPECT_EQ(clipboard_image_command(true, false), (C{"wl-copy", {"--type", "image/png"}}));
  EXPECT_EQ(clipboard_image_command(false, true), (C{"xclip", x11}));
  EXPECT_FALSE(clipboard_image_command(false, false));
}

struct ClipboardCopyRecord {
  test_support::TempDir dir;
  TestRecord app;
  RgbaImage picture{std::vector<std::uint8_t>(4 * 2 * 4, 200), 4, 2};

  // A stand-in clipboard program that writes its arguments and its input
  // beside itself and ends with `status`.
  void install(const std::string& name, int status) {
    const auto path = dir.path() / name;
    std::ofstream(path) << "#!/bin/sh\necho \"$@\" > \"" << (dir.path() / "args").string() << "\"\ncat > \""
                        << (dir.path() / "input").string() << "\"\nexit " << status << "\n";
    ::chmod(path.c_str(), 0755);
  }
  // The capture asked for, the picture handed back, and the toast it answered with.
  std::optional<DialogToast> copy() {
    app.runtime = std::make_unique<base::Runtime>(base::RuntimeOptions{1, 1});
    app.settings = default_settings();
    app.settings.share_card = false;  // no caption card first
    request_screenshot(app, {CaptureKind::CopyToClipboard, {}, {}});
    EXPECT_TRUE(capture_step(app, std::nullopt).want_screenshot);
    capture_step(app, picture);
    std::optional<DialogToast> toast;
    test_support::wait_until([&] { return (toast = app.dialog_toasts->try_recv()).has_value(); }, 60s, 10ms);
    return toast;
  }
};

TEST(ClipboardCopy, ThePngGoesToTheProgramAndTheToastSaysSo) {
  ClipboardCopyRecord r;
  r.install("xclip", 0);
  const std::string path = r.dir.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  test_support::ScopedEnv on_path("PATH", path.c_str());
  test_support::ScopedEnv x11("DISPLAY", ":77");
  test_support::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  const auto toast = r.copy();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->text, "View copied to clipboard");
  EXPECT_EQ(toast->kind, ToastKind::Success);
  EXPECT_EQ(test_support::slurp(r.dir.path() / "args"), "-selection clipboard -t image/png -i\n");
  const auto png = decode_image(test_support::slurp(r.dir.path() / "input"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 4u);
  EXPECT_EQ(png->height, 2u);
}

TEST(ClipboardCopy, FailuresAreNamed) {
  struct Case {
    const char* display;
    int status;  // of the stand-in; -1: none installed
    std::string toast;
  };
  const Case cases[] = {
      {nullptr, 0, "Copy failed: no X11 or Wayland display to copy to"},
      {":77", 3, "Copy failed: xclip failed, exit code: 3"},
      {":77", -1, "Copy failed: xclip is not installed"},
  };
  for (const auto& c : cases) {
    ClipboardCopyRecord r;
    if (c.status >= 0) r.install("xclip", c.status);
    // Only the stand-in's folder: a real xclip of the machine is never run.
    test_support::ScopedEnv on_path("PATH", r.dir.path().c_str());
    test_support::ScopedEnv x11("DISPLAY", c.display);
    test_support::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
    const auto toast = r.copy();
    ASSERT_TRUE(toast) << c.toast;
    EXPECT_EQ(toast->text, c.toast);
    EXPECT_EQ(toast->kind, ToastKind::Error);
  }
}

}  // namespace
}  // namespace gustline
