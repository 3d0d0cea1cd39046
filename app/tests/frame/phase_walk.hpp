#pragma once
// The frame's table walked by hand for tests of a window's Draw and Apply
// rows: a value of the record read at each frame's start, just before one
// row and at the frame's end, so a test sees which step wrote it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/action_host.hpp"
#include "app/frame/phases.hpp"

namespace test_support {

class PhaseWalk {
 public:
  struct Seen {
    std::string start, before_row, end;
  };

  // `read` gives the value as text; `row` is the name of the apply row.
  PhaseWalk(gustline::App& app, std::string_view row, std::function<std::string()> read)
      : app_(app), row_(row), read_(std::move(read)) {}

  // One frame of the table at `in`.
  void frame(const gustline::FrameInput& in) {
    gustline::FrameActionHost host(app_);
    gustline::FrameOutcome out;
    gustline::FrameContext c{.app = app_, .in = in, .out = out, .host = host};
    Seen s{read_(), {}, {}};
    bool reached = false;
    for (const gustline::FramePhase& phase : gustline::frame_phases()) {
      if (phase.name == row_) {
        s.before_row = read_();
        reached = true;
      }
      phase.run(c);
    }
    EXPECT_TRUE(reached) << "no row named " << row_;
    s.end = read_();
    frames_.push_back(std::move(s));
  }

  // Every frame's steps before the row left the value alone, and the row
  // and those after it changed it in exactly one frame.
  void expect_only_the_row_wrote() const {
    ASSERT_FALSE(frames_.empty());
    std::size_t changed = 0;
    for (const Seen& f : frames_) {
      EXPECT_EQ(f.before_row, f.start) << "a step before " << row_ << " wrote the record";
      if (f.end != f.before_row) ++changed;
    }
    EXPECT_EQ(changed, 1u) << "frames in which " << row_ << " changed the record";
  }

 private:
  gustline::App& app_;
  std::string row_;
  std::function<std::string()> read_;
  std::vector<Seen> frames_;
};

}  // namespace test_support
