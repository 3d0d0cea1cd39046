/*
 * Turns captured RGBA frames into an animated GIF or an MP4. The GIF path reduces the frames to
 * palettes, encodes them with giflib into a string and writes that out in one go. The MP4 path
 * saves the frames as numbered PNGs in a private temporary folder and runs the external encoder
 * over them with a time limit. Both refuse an empty frame list and frames with too few pixels, and
 * report failures through the returned status.
 */
#include "app/serve/animation.hpp"

#include <gif_lib.h>
#include <stdlib.h>

#include <cerrno>
#include <system_error>

#include <fmt/core.h>

#include "app/headless/offscreen.hpp"
#include "app/platform/process.hpp"
#include "app/serve/neuquant.hpp"
#include "base/fs.hpp"

namespace gustline {
namespace {

// The write callback of giflib, which takes any count other than len as a write failure. UserData
// is the string given to EGifOpen.
int append_bytes(GifFileType* gif, const GifByteType* data, int len) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(len));
  return len;
}

std::string gif_error(int code) {
  const char* text = GifErrorString(code);
  return fmt::format("gif encoding failed: {}", text ? text : "unknown error");
}

// The animated GIF in memory: the file is then written whole, so a failed
// encode or a full disk never leaves half an animation under the name.
base::Result<std::string> gif_bytes(std::span<const RgbaFrame> frames, std::uint16_t delay_cs) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, append_bytes, &error);
  if (!gif) return base::fail(gif_error(error));
  // The code is passed by value because closing frees gif: callers read gif->Error before the
  // call, and it couldn't be read afterwards.
  auto fail_with = [&](int code) {
    int ignored = 0;
    EGifCloseFile(gif, &ignored);
    return base::fail(gif_error(code));
  };
  // Selects GIF89a, the version that defines the loop and delay extensions used below.
  EGifSetGifVersion(gif, true);
  bool first = true;
  for (const RgbaFrame& f : frames) {
    // GIF stores widths and heights in 16 bits.
    if (f.width > 65535 || f.height > 65535) {
      int ignored = 0;
      EGifCloseFile(gif, &ignored);
      return base::fail("gif frames are at most 65535 pixels a side");
    }
    // Checked before quantising, which goes by the stated size. The product is taken in size_t, so
    // large frames don't wrap at 32 bits.
    if (f.width == 0 || f.height == 0 || f.pixels.size() < std::size_t{f.width} * f.height * 4) {
      int ignored = 0;
      EGifCloseFile(gif, &ignored);
      return base::fail("frame holds fewer pixels than its size");
    }
    const QuantisedFrame q = neuquant_frame(f.pixels, f.width, f.height, 1);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
      colours[i] = {q.palette[static_cast<std::size_t>(i) * 3], q.palette[static_cast<std::size_t>(i) * 3 + 1],
                    q.palette[static_cast<std::size_t>(i) * 3 + 2]};
    // The screen takes its size from the first frame and has no global palette, since each frame
    // brings its own.
    if (first) {
      if (EGifPutScreenDesc(gif, static_cast<int>(f.width), static_cast<int>(f.height), 8, 0, nullptr) != GIF_OK)
        return fail_with(gif->Error);
      // The application extension that makes viewers repeat the loop for ever.
      static const GifByteType kLoop[3] = {1, 0, 0};
      if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
          EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_OK || EGifPutExtensionBlock(gif, 3, kLoop) != GIF_OK ||
          EGifPutExtensionTrailer(gif) != GIF_OK)
        return fail_with(gif->Error);
      first = false;
    }
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    // The control block applies to the image that follows it, so it has to be written before that
    // image's descriptor.
    gcb.DelayTime = delay_cs;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const std::size_t ext_len = EGifGCBToExtension(&gcb, ext);
    ColorMapObject* map = GifMakeMapObject(256, colours);
    if (!map) return fail_with(E_GIF_ERR_NOT_ENOUGH_MEM);
    const bool head = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(ext_len), ext) == GIF_OK &&
                      EGifPutImageDesc(gif, 0, 0, static_cast<int>(f.width), static_cast<int>(f.height), false,
                                       map) == GIF_OK;
    // giflib keeps its own copy of the map, so this one is freed whether or not the header was
    // written.
    GifFreeMapObject(map);
    if (!head) return fail_with(gif->Error);
    for (std::uint32_t y = 0; y < f.height; ++y)
      if (EGifPutLine(gif, const_cast<GifPixelType*>(&q.indices[std::size_t{y} * f.width]),
                      static_cast<int>(f.width)) != GIF_OK)
        return fail_with(gif->Error);
  }
  int close_error = 0;
  // Closing writes the trailer, so the string is a complete GIF only after this succeeds. The
  // handle is gone even on failure, which is why fail_with isn't used here.
  if (EGifCloseFile(gif, &close_error) != GIF_OK) return base::fail(gif_error(close_error));
  return out;
}

// A folder only we can enter, removed with its contents when it goes.
class PrivateFolder {
 public:
  static base::Result<PrivateFolder> make(const std::filesystem::path& root) {
    std::string pattern = (root / "gustline_mp4_XXXXXX").string();
    // mkdtemp replaces the X's in place and creates the folder with access for the owner alone, so
    // pattern then holds the real name.
    if (!::mkdtemp(pattern.data()))
      return base::fail(fmt::format("cannot create a folder in {}: {}", root.string(),
                                    std::error_code(errno, std::generic_category()).message()));
    return PrivateFolder(pattern);
  }
  // The source is cleared so that its destructor skips the removal; otherwise the folder could
  // vanish while the new owner still uses it.
  PrivateFolder(PrivateFolder&& o) noexcept : path_(std::move(o.path_)) { o.path_.clear(); }
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  ~PrivateFolder() {
    std::error_code ignored;
    // Errors are swallowed because a destructor has no way to report them.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateFolder(std::filesystem::path p) : path_(std::move(p)) {}
  std::filesystem::path path_;
};

}  // namespace

std::uint16_t gif_delay_centiseconds(std::uint32_t delay_ms) {
  // GIF delays count hundredths of a second, and the remainder is dropped: 125 ms gives 12, and
  // anything under 10 ms gives 0.
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(delay_ms) / 10);
}

base::Status encode_frames_gif(std::span<const RgbaFrame> frames, std::uint32_t delay_ms,
                               const std::filesystem::path& out) {
  if (frames.empty()) return base::fail("no frames captured");
  auto bytes = gif_bytes(frames, gif_delay_centiseconds(delay_ms));
  if (!bytes) return base::fail(bytes.error());
  return base::write_file_atomic(out, *bytes);
}

std::vector<std::string> mp4_encoder_arguments(const std::filesystem::path& frame_dir, std::uint32_t fps,
                                               const std::filesystem::path& out) {
  // Options ahead of -i apply to the input. yuv420p halves the colour planes both ways and needs
  // even sides, so the pad filter rounds up: 641 x 480 becomes 642 x 480. The "file:" prefix keeps
  // a colon in the output path from being read as a protocol name.
  return {"-nostdin",
          "-y",
          "-protocol_whitelist",
          "file",
          "-framerate",
          std::to_string(fps),
          "-i",
          (frame_dir / "f%04d.png").string(),
          "-vf",
          "pad=ceil(iw/2)*2:ceil(ih/2)*2",
          "-c:v",
          "libx264",
          "-pix_fmt",
          "yuv420p",
          "-movflags",
          "+faststart",
          "file:" + out.string()};
}

base::Status encode_frames_mp4(std::span<const RgbaFrame> frames, std::uint32_t fps,
                               const std::filesystem::path& out, const Mp4Options& options) {
  if (frames.empty()) return base::fail("no frames captured");
  std::filesystem::path root = options.temp_root;
  if (root.empty()) {
    std::error_code ec;
    root = std::filesystem::temp_directory_path(ec);
    if (ec) return base::fail(fmt::format("no temporary folder: {}", ec.message()));
  }
  // Lives until the function returns, so the PNGs outlast the encoder's run and are removed on the
  // error paths too.
  auto folder = PrivateFolder::make(root);
  if (!folder) return base::fail(folder.error());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const RgbaFrame& f = frames[i];
    if (f.pixels.size() < std::size_t{f.width} * f.height * 4)
      return base::fail("frame holds fewer pixels than its size");
    // Numbered from 0 without gaps, matching the f%04d.png pattern in the encoder's arguments: the
    // third frame is f0002.png.
    const auto name = folder->path() / fmt::format("f{:04}.png", i);
    if (auto s = encode_png(name, f.pixels, f.width, f.height); !s) return s;
  }
  BoundedRunOptions run;
  // Twelve frames take seconds; an encoder that hangs must not hold a server thread for ever.
  run.time_limit = std::chrono::minutes(5);
  run.output_limit = 64 << 10;
  auto done = run_bounded_process(options.program, mp4_encoder_arguments(folder->path(), fps, out), run);
  // An error here means the run gave no result at all; a timeout or a bad exit comes back inside
  // done and is tested next.
  if (!done) return base::fail(fmt::format("ffmpeg not available ({}); GIF export works without it", done.error().text));
  if (done->timed_out) return base::fail("ffmpeg took longer than 5 minutes");
  // A process ended by a signal has no ordinary exit code, so both fields must be zero for
  // success.
  if (done->status.signal != 0 || done->status.exit_code != 0)
    return base::fail(fmt::format("ffmpeg exited {}", describe_exit(done->status)));
  return {};
}

}  // namespace gustline
