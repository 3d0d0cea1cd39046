#pragma once
// One frame's phase table walked row by row, reading a value of the record
// at the frame's start, just before one row and at the frame's end: how a
// test shows that a window's draw leaves the record alone and its Apply row
// writes it.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "app/frame/phases.hpp"
#include "base/clock.hpp"

namespace gustline {

// A focused frame at `now`, its wall time the clock's.
inline FrameInput focused_frame_at(Instant now) {
  FrameInput in;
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
