#pragma once
// The one audio output of the program: SDL2 with SDL2_mixer. Every sound,
// spoken text and radio stream plays through it; the mixer's channels mix
// sounds that overlap. The device opens with the first user and closes when
// the last one lets go, so an idle program holds no audio device.

#include <cstddef>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace gustline::audio {

// Interleaved 32-bit float samples with their own layout.
struct SampleBlock {
  std::vector<float> samples;
  int channels = 1;
  int rate = 48'000;
};

// A hold on the opened output. While any lease lives the device stays open.
class OutputLease {
 public:
  OutputLease(OutputLease&&) noexcept;
  OutputLease& operator=(OutputLease&&) noexcept;
  OutputLease(const OutputLease&) = delete;
  OutputLease& operator=(const OutputLease&) = delete;
  ~OutputLease();

  int device_rate() const;
  int device_channels() const;

 private:
  friend base::Result<OutputLease> open_output();
  OutputLease() = default;
  bool held_ = false;
};

// Opens (or joins) the default output; the error is the audio layer's text.
base::Result<OutputLease> open_output();

// Recognises WAV, MP3, Ogg Vorbis or FLAC from the bytes and decodes the whole
// sound into the device's layout.
base::Result<SampleBlock> decode_sound(const OutputLease& out, std::span<const std::byte> bytes);

// Converts a block to the device's rate and channel count.
base::Result<SampleBlock> to_device(const OutputLease& out, const SampleBlock& block);

// Plays a block already in the device's layout on a mixer channel of its own,
// scaled by `gain`, and returns once it has been played out, or at once when
// `stop` is requested (the channel is halted).
void play_blocking(const OutputLease& out, SampleBlock block, float gain, std::stop_token stop = {});

// A stream of blocks played back to back (the radio). At most one is
// attached to the output at a time; a second attach replaces nothing and fails.
class StreamQueue {
 public:
  static base::Result<std::unique_ptr<StreamQueue>> attach(const OutputLease& out);
  ~StreamQueue();
  StreamQueue(const StreamQueue&) = delete;
  StreamQueue& operator=(const StreamQueue&) = delete;

  void set_volume(float gain);
  // Appends a block of any layout; a block without channels or rate is dropped.
  void append(const SampleBlock& block);
  std::size_t queued_blocks() const;
  // Drops everything queued; playback goes silent at once.
  void stop();

  struct State;

 private:
  explicit StreamQueue(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

// Frees what SDL keeps per thread (its error text). Threads of ours that
// called into the audio layer call this before they end.
void release_thread_state();

// Waits until no sound holds the output (at most `limit_ms`); used before the
// process ends so no detached sound thread is inside the audio layer then.
bool wait_idle(int limit_ms);

}  // namespace gustline::audio
