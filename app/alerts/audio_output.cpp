#include "app/alerts/audio_output.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "base/process_wide.hpp"

namespace gustline::audio {
namespace {

// The mixer's own layout. Asking for it with no allowed changes makes SDL
// convert to whatever the hardware wants, so everything above this file
// deals in one layout only.
constexpr int kRate = 48'000;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;

// `mutex` guards opening, closing and channel reservation; it may be held
// while calling into SDL. The mixer's callbacks run with SDL's audio lock
// held and take only `done_mutex`, which is never held while calling SDL,
// so the two locks are never taken in opposite orders.
struct Output {
  std::mutex mutex;
  std::condition_variable idle;
  int leases = 0;
  int mixer_channels = 0;
  std::vector<bool> reserved;
  bool stream_attached = false;

  std::mutex done_mutex;
  std::condition_variable done_cv;
  std::vector<bool> done;
  std::uint64_t mixes = 0;  // device buffers the mixer has filled
};

void on_channel_finished(int channel) {
  auto& o = base::process_wide<Output>();
  {
    std::lock_guard lock(o.done_mutex);
    if (channel >= 0 && static_cast<std::size_t>(channel) < o.done.size()) o.done[channel] = true;
  }
  o.done_cv.notify_all();
}

void on_buffer_mixed(void*, Uint8*, int) {
  auto& o = base::process_wide<Output>();
  {
    std::lock_guard lock(o.done_mutex);
    ++o.mixes;
  }
  o.done_cv.notify_all();
}

std::string sdl_error(std::string_view fallback) {
  const char* e = SDL_GetError();
  return e && *e ? std::string(e) : std::string(fallback);
}

// Keeps the device open until the buffer holding the sound's end and the
// ones the driver queues behind it have been taken: each further mix means
// the device consumed one more buffer. A fixed wait is not enough on a busy
// machine, where the device thread runs late and closing would cut off the
// end. A device that stops taking buffers is given up on after two seconds.
void drain_device_buffers() {
  constexpr std::uint64_t kQueuedBuffers = 3;
  auto& o = base::process_wide<Output>();
  std::unique_lock lock(o.done_mutex);
  const std::uint64_t target = o.mixes + 1 + kQueuedBuffers;
  o.done_cv.wait_for(lock, std::chrono::seconds(2), [&] { return o.mixes >= target; });
}

void grow_channels(Output& o, int wanted) {
  o.mixer_channels = Mix_AllocateChannels(wanted);
  o.reserved.resize(static_cast<std::size_t>(o.mixer_channels), false);
  std::lock_guard lock(o.done_mutex);
  o.done.resize(static_cast<std::size_t>(o.mixer_channels), false);
}

void release_one() {
  auto& o = base::process_wide<Output>();
  std::lock_guard lock(o.mutex);
  if (--o.leases > 0) return;
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  o.mixer_channels = 0;
  o.reserved.clear();
  o.idle.notify_all();
}

}  // namespace

OutputLease::OutputLease(OutputLease&& other) noexcept : held_(std::exchange(other.held_, false)) {}
OutputLease& OutputLease::operator=(OutputLease&& other) noexcept {
  if (this != &other) {
    if (held_) release_one();
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}
OutputLease::~OutputLease() {
  if (held_) release_one();
}
int OutputLease::device_rate() const {
  return kRate;
}
int OutputLease::device_channels() const {
  return kChannels;
}

base::Result<OutputLease> open_output() {
  auto& o = base::process_wide<Output>();
  std::lock_guard lock(o.mutex);
  if (o.leases == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return base::fail(sdl_error("audio subsystem unavailable"));
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC);
    if (Mix_OpenAudioDevice(kRate, AUDIO_F32SYS, kChannels, kBufferFrames, nullptr, 0) != 0) {
      std::string e = sdl_error("no audio device");
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return base::fail(std::move(e));
    }
    Mix_ChannelFinished(on_channel_finished);
    Mix_SetPostMix(on_buffer_mixed, nullptr);
    grow_channels(o, 16);
  }
  ++o.leases;
  OutputLease lease;
  lease.held_ = true;
  return lease;
}

base::Result<SampleBlock> decode_sound(const OutputLease&, std::span<const std::byte> bytes) {
  SDL_RWops* rw =
      SDL_RWFromConstMem(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)));
  if (!rw) return base::fail(sdl_error("cannot read the sound bytes"));
  Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
  if (!chunk) return base::fail(sdl_error("unrecognised sound format"));
  SampleBlock block;
  block.channels = kChannels;
  block.rate = kRate;
  block.samples.resize(chunk->alen / sizeof(float));
  std::memcpy(block.samples.data(), chunk->abuf, block.samples.size() * sizeof(float));
  Mix_FreeChunk(chunk);
  return block;
}

base::Result<SampleBlock> to_device(const OutputLease&, const SampleBlock& block) {
  if (block.channels < 1 || block.channels > 8 || block.rate <= 0)
    return base::fail("a block needs 1 to 8 channels and a sample rate");
  SampleBlock out;
  out.channels = kChannels;
  out.rate = kRate;
  if (block.channels == kChannels && block.rate == kRate) {
    out.samples = block.samples;
    return out;
  }
  if (block.channels == 1 && block.rate == kRate) {
    // Exact, and the common case of the synthesized sounds.
    out.samples.reserve(block.samples.size() * 2);
    for (float s : block.samples) out.samples.insert(out.samples.end(), {s, s});
    return out;
  }
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(block.channels), block.rate,
                                               AUDIO_F32SYS, kChannels, kRate);
  if (!stream) return base::fail(sdl_error("cannot convert the audio"));
  const int bytes = static_cast<int>(block.samples.size() * sizeof(float));
  if (SDL_AudioStreamPut(stream, block.samples.data(), bytes) != 0 || SDL_AudioStreamFlush(stream) != 0) {
    std::string e = sdl_error("cannot convert the audio");
    SDL_FreeAudioStream(stream);
    return base::fail(std::move(e));
  }
  out.samples.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(float));
  const int got =
      SDL_AudioStreamGet(stream, out.samples.data(), static_cast<int>(out.samples.size() * sizeof(float)));
  out.samples.resize(got > 0 ? static_cast<std::size_t>(got) / sizeof(float) : 0);
  SDL_FreeAudioStream(stream);
  return out;
}

void play_blocking(const OutputLease&, SampleBlock block, float gain, std::stop_token stop) {
  if (block.samples.empty()) return;
  for (float& s : block.samples) s *= gain;
  Mix_Chunk* chunk = Mix_QuickLoad_RAW(
      reinterpret_cast<Uint8*>(block.samples.data()),
      static_cast<Uint32>(std::min<std::size_t>(block.samples.size() * sizeof(float), UINT32_MAX)));
  if (!chunk) return;
  auto& o = base::process_wide<Output>();
  int channel = -1;
  {
    std::lock_guard lock(o.mutex);
    for (int c = 0; c < o.mixer_channels && channel < 0; ++c)
      if (!o.reserved[c] && !Mix_Playing(c)) channel = c;
    if (channel < 0) {
      channel = o.mixer_channels;
      grow_channels(o, o.mixer_channels * 2);
    }
    o.reserved[channel] = true;
    {
      std::lock_guard done_lock(o.done_mutex);
      o.done[channel] = false;
    }
    Mix_Volume(channel, MIX_MAX_VOLUME);
    if (Mix_PlayChannel(channel, chunk, 0) < 0) {
      o.reserved[channel] = false;
      Mix_FreeChunk(chunk);
      return;
    }
  }
  {
    // Halting the channel runs the mixer's finished hook, which marks it done;
    // the hook takes the done lock, so the callback is made before the lock
    // is taken (it runs here at once when the stop was already requested).
    std::stop_callback halt(stop, [channel] { Mix_HaltChannel(channel); });
    std::unique_lock lock(o.done_mutex);
    o.done_cv.wait(lock, [&] { return o.done[channel]; });
  }
  if (!stop.stop_requested()) drain_device_buffers();
  {
    std::lock_guard lock(o.mutex);
    o.reserved[channel] = false;
  }
  Mix_FreeChunk(chunk);
}

// --- the stream queue ---------------------------------------------------------

struct StreamQueue::State {
  std::mutex mutex;
  std::deque<std::vector<float>> blocks;
  std::size_t offset = 0;  // samples of the front block already played
  float gain = 1.0f;
  OutputLease lease;
  // One converter for as long as the stream keeps its layout: converting
  // block by block would restart the resampler at every block and break
  // the waveform at each boundary.
  SDL_AudioStream* converter = nullptr;
  int converter_channels = 0, converter_rate = 0;
  explicit State(OutputLease l) : lease(std::move(l)) {}
  ~State() {
    if (converter) SDL_FreeAudioStream(converter);
  }
};

namespace {

void fill_from_stream(void* udata, Uint8* stream, int len) {
  auto* s = static_cast<StreamQueue::State*>(udata);
  auto* out = reinterpret_cast<float*>(stream);
  std::size_t want = static_cast<std::size_t>(len) / sizeof(float);
  std::size_t i = 0;
  std::lock_guard lock(s->mutex);
  while (i < want && !s->blocks.empty()) {
    auto& front = s->blocks.front();
    const std::size_t n = std::min(want - i, front.size() - s->offset);
    for (std::size_t k = 0; k < n; ++k) out[i + k] = front[s->offset + k] * s->gain;
    i += n;
    s->offset += n;
    if (s->offset >= front.size()) {
      s->blocks.pop_front();
      s->offset = 0;
    }
  }
  std::fill(out + i, out + want, 0.0f);
}

}  // namespace

base::Result<std::unique_ptr<StreamQueue>> StreamQueue::attach(const OutputLease&) {
  auto lease = open_output();
  if (!lease) return base::fail(lease.error());
  auto& o = base::process_wide<Output>();
  auto state = std::make_shared<State>(std::move(*lease));
  {
    std::lock_guard lock(o.mutex);
    if (o.stream_attached) return base::fail("another stream is already playing");
    o.stream_attached = true;
    Mix_HookMusic(fill_from_stream, state.get());
  }
  return std::unique_ptr<StreamQueue>(new StreamQueue(std::move(state)));
}

StreamQueue::~StreamQueue() {
  auto& o = base::process_wide<Output>();
  {
    std::lock_guard lock(o.mutex);
    // Returns with SDL's audio lock taken and released: no callback is still
    // reading the state after this.
    Mix_HookMusic(nullptr, nullptr);
    o.stream_attached = false;
  }
}

void StreamQueue::set_volume(float gain) {
  std::lock_guard lock(state_->mutex);
  state_->gain = gain;
}

void StreamQueue::append(const SampleBlock& block) {
  if (block.channels <= 0 || block.channels > 8 || block.rate <= 0 || block.samples.empty()) return;
  std::vector<float> out;
  if (block.channels == kChannels && block.rate == kRate) {
    out = block.samples;
  } else {
    auto& s = *state_;
    if (!s.converter || s.converter_channels != block.channels || s.converter_rate != block.rate) {
      if (s.converter) SDL_FreeAudioStream(s.converter);
      s.converter = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(block.channels), block.rate,
                                       AUDIO_F32SYS, kChannels, kRate);
      s.converter_channels = block.channels;
      s.converter_rate = block.rate;
      if (!s.converter) return;
    }
    if (SDL_AudioStreamPut(s.converter, block.samples.data(),
                           static_cast<int>(block.samples.size() * sizeof(float))) != 0)
      return;
    out.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(s.converter)) / sizeof(float));
    if (out.empty()) return;
    const int got = SDL_AudioStreamGet(s.converter, out.data(), static_cast<int>(out.size() * sizeof(float)));
    out.resize(got > 0 ? static_cast<std::size_t>(got) / sizeof(float) : 0);
    if (out.empty()) return;
  }
  std::lock_guard lock(state_->mutex);
  state_->blocks.push_back(std::move(out));
}

std::size_t StreamQueue::queued_blocks() const {
  std::lock_guard lock(state_->mutex);
  return state_->blocks.size();
}

void StreamQueue::stop() {
  std::lock_guard lock(state_->mutex);
  state_->blocks.clear();
  state_->offset = 0;
}

void release_thread_state() {
  SDL_TLSCleanup();
}

bool wait_idle(int limit_ms) {
  auto& o = base::process_wide<Output>();
  std::unique_lock lock(o.mutex);
  return o.idle.wait_for(lock, std::chrono::milliseconds(limit_ms), [&] { return o.leases == 0; });
}

}  // namespace gustline::audio
