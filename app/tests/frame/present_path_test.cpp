// How frames are shown where copies of a part of the back buffer are
// offered: by swaps from every change of size or scale until two frames in a
// row had one size, by copies after; by swaps for good once a copy was
// refused, and always where copies are not offered.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame/present_path.hpp"

namespace gustline {
namespace {

struct ShownFrame {
  int width, height;
  float scale;
};

std::string shown_by(PresentPath& path, const std::vector<ShownFrame>& frames) {
  std::string out;
  for (const ShownFrame& f : frames) {
    out += path.next(f.width, f.height, f.scale) == PresentBy::Copy ? 'c' : 's';
    out += path.settling() ? "+" : "";
  }
  return out;
}

TEST(PresentPath, SwapsFromEveryChangeUntilTwoFramesHadOneSize) {
  const ShownFrame a{1280, 800, 1}, grown{1900, 1150, 1}, shrunk{900, 620, 1}, wider{1290, 800, 1}, taller{1280, 810, 1},
      scaled{1280, 800, 2};
  struct Case {
    const char* what;
    std::vector<ShownFrame> frames;
    // s: a swap, c: a copy; +: the next frame must come soon and swap again.
    const char* shown;
  };
  const Case cases[] = {
      {"the first frames", {a, a, a, a}, "s+scc"},
      {"a grow", {a, a, a, grown, grown, grown}, "s+scs+sc"},
      {"a shrink, then a size between", {a, a, a, shrunk, shrunk, shrunk, {1000, 700, 1}, {1000, 700, 1}, {1000, 700, 1}},
       "s+scs+scs+sc"},
      {"only the width", {a, a, a, wider, wider, wider}, "s+scs+sc"},
      {"only the height", {a, a, a, taller, taller, taller}, "s+scs+sc"},
      {"only the scale", {a, a, a, scaled, scaled, scaled}, "s+scs+sc"},
      {"a drag: a new size every frame", {a, a, a, grown, wider, taller, shrunk, shrunk, shrunk}, "s+scs+s+s+s+sc"},
      {"full screen and back in two frames", {a, a, a, {1920, 1200, 1}, a, a, a}, "s+scs+s+sc"},
      {"a minimised window", {a, a, a, {0, 0, 1}, {0, 0, 1}, a, a, a}, "s+scs+ss+sc"},
  };
  for (const Case& c : cases) {
    PresentPath path(true);
    EXPECT_EQ(shown_by(path, c.frames), c.shown) << c.what;
  }
}

TEST(PresentPath, ARefusedCopyOrNoCopiesOfferedShowEveryFrameBySwaps) {
  PresentPath refused(true);
  EXPECT_EQ(shown_by(refused, {{1280, 800, 1}, {1280, 800, 1}, {1280, 800, 1}}), "s+sc");
  refused.copies_failed();
  EXPECT_FALSE(refused.copies());
  // Swaps need no settling: every frame is whole.
  EXPECT_EQ(shown_by(refused, {{1280, 800, 1}, {1900, 1150, 1}, {1900, 1150, 1}, {1900, 1150, 1}}), "ssss");

  PresentPath none(false);
  EXPECT_FALSE(none.copies());
  EXPECT_EQ(shown_by(none, {{1280, 800, 1}, {1280, 800, 1}, {1280, 800, 1}, {900, 620, 1}}), "ssss");
}

}  // namespace
}  // namespace gustline
