#pragma once
// The pace a pane's playback and the mini loop's share: how long a volume
// request stands before it is asked again, how long a frame still being
// fetched holds the loop, and the interval between frames.

#include <chrono>

namespace gustline {

inline constexpr std::chrono::seconds kVolumeRequestLife{15};
inline constexpr std::chrono::seconds kPlaybackHold{8};

// 1 / rate seconds held to 0.05..10 s; a rate that is not a finite number
// counts as none (the longest interval).
double frame_interval_seconds(float frame_rate);
// The interval a loop plays at: twice as long on the battery saver (held to
// the same 10 s at most).
double loop_frame_interval_seconds(float frame_rate, bool battery_saver);

}  // namespace gustline
