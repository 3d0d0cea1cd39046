#pragma once
// How the scheduler shares the cores with a thread that sleeps often.

#include <chrono>
#include <optional>

namespace base {

// Asks the scheduler for short turns for the calling thread (Linux 6.12 and
// later: a custom slice of `slice`, 0.1 to 100 ms), so a thread that sleeps
// often (the window's frame thread, between the X server's answers) gets a
// core back soon after it wakes, ahead of busy threads of the same nice
// value, without any privilege. Threads it starts afterwards take the usual
// slice. False where the kernel offers no such slice; nothing changes then.
bool ask_short_turns_for_this_thread(std::chrono::microseconds slice);

// The calling thread's slice, when the kernel tells one.
std::optional<std::chrono::microseconds> this_threads_slice();

// How often the calling thread has left its core so far: put off it while it
// could run (`preempted`), or of its own, to wait (`waited`: a lock, a
// reply, the GPU, a file). Zero where the system tells neither.
struct ThreadSwitches {
  long preempted = 0;
  long waited = 0;
};
ThreadSwitches this_threads_switches();

}  // namespace base
