#pragma once
// One frame's phase table walked row by row, reading a value of the record
// at the frame's start, just before one row and at the frame's end: how a
// test shows that a window's draw leaves the record alone and its Apply row
// writes it.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/action_host.hpp"
#include "app/frame/phases.hpp"
#include "base/clock.hpp"

namespace gustline {

// A focused frame at `now`, its wall time the clock's.
inline FrameInput focused_frame_at(Instant now, std::span<const KeyEvent> keys = {}) {
  FrameInput in;
  in.keys = keys;
  in.now = now;
  in.wall = base::clock().now();
  in.focused = true;
  return in;
}

template <class T>
struct PhaseWalkSeen {
  T start, before_row, end;
};

// Runs every row of the table on `c`, reading `read` around the row `row`.
template <class T>
void walk_phases_reading(FrameContext& c, std::string_view row, const std::function<T()>& read,
                         std::vector<PhaseWalkSeen<T>>& frames) {
  PhaseWalkSeen<T> seen{read(), read(), read()};
  bool found = false;
  for (const FramePhase& phase : frame_phases()) {
    if (phase.name == row) {
      seen.before_row = read();
      found = true;
    }
    phase.run(c);
  }
  EXPECT_TRUE(found) << "no row " << row;
  seen.end = read();
  frames.push_back(seen);
}

// Runs only the rows of the table named in `rows`, in the table's order, on
// `c`: a unit's Draw and Apply rows as the frame runs them, without the rest
// of the frame.
inline void run_phase_rows(FrameContext& c, std::span<const std::string_view> rows) {
  std::size_t found = 0;
  for (const FramePhase& phase : frame_phases()) {
    for (std::string_view row : rows)
      if (phase.name == row) {
        phase.run(c);
        ++found;
      }
  }
  EXPECT_EQ(found, rows.size()) << "a named row is not in the table";
}

// The time windows' rows: the time controls, the Event Library and the Chase
// Replay drawn, then their applies with the capture row.
inline constexpr std::string_view kTimeWindowRows[] = {
    "time controls",         "event library", "chase replay",         "time controls outcome",
    "capture row",           "event library outcome", "chase replay outcome"};

// No row before the walked one changed the value in any frame, and the row
// and those after it changed it in exactly one.
template <class T>
void expect_written_once_from_the_row(const std::vector<PhaseWalkSeen<T>>& frames) {
  ASSERT_FALSE(frames.empty());
  std::size_t changed_from_the_row = 0;
  for (const auto& f : frames) {
    EXPECT_EQ(f.before_row, f.start) << "a step before the apply row wrote the record";
    if (f.end != f.before_row) ++changed_from_the_row;
  }
  EXPECT_EQ(changed_from_the_row, 1u);
}

}  // namespace gustline

namespace test_support {

// The walk above over frames of a whole record, the value read as text.
class PhaseWalk {
 public:
  // `read` gives the value as text; `row` is the name of the apply row.
  PhaseWalk(gustline::App& app, std::string_view row, std::function<std::string()> read)
      : app_(app), row_(row), read_(std::move(read)) {}

  // One frame of the table at `in`.
  void frame(const gustline::FrameInput& in) {
    gustline::FrameActionHost host(app_);
    gustline::FrameOutcome out;
    gustline::FrameContext c{.app = app_, .in = in, .out = out, .host = host};
    gustline::walk_phases_reading<std::string>(c, row_, read_, frames_);
  }

  // Every frame's steps before the row left the value alone, and the row
  // and those after it changed it in exactly one frame.
  void expect_only_the_row_wrote() const { gustline::expect_written_once_from_the_row(frames_); }

 private:
  gustline::App& app_;
  std::string row_;
  std::function<std::string()> read_;
  std::vector<gustline::PhaseWalkSeen<std::string>> frames_;
};

}  // namespace test_support
