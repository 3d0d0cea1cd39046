#include <openjpeg.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "base/bytes.hpp"
#include "grib/templates/data_representation/data_representation_template.hpp"
#include "grib/utils/jpeg.hpp"

namespace grib {

namespace {

OPJ_SIZE_T read_cb(void* dst, OPJ_SIZE_T n, void* user) {
  const std::size_t got = jpeg::stream_read(dst, n, *static_cast<jpeg::StreamRecord*>(user));
  // OpenJPEG reads "no more data" as (OPJ_SIZE_T)-1.
  return got == 0 ? static_cast<OPJ_SIZE_T>(-1) : got;
}
OPJ_SIZE_T write_cb(void* src, OPJ_SIZE_T n, void* user) {
  return jpeg::stream_write(src, n, *static_cast<jpeg::StreamRecord*>(user));
}
OPJ_OFF_T skip_cb(OPJ_OFF_T n, void* user) {
  return jpeg::stream_skip(n, *static_cast<jpeg::StreamRecord*>(user));
}
OPJ_BOOL seek_cb(OPJ_OFF_T pos, void* user) {
  if (pos < 0) return OPJ_FALSE;
  return jpeg::stream_seek(static_cast<std::uint64_t>(pos), *static_cast<jpeg::StreamRecord*>(user))
             ? OPJ_TRUE
             : OPJ_FALSE;
}

constexpr std::uint64_t kMaxJpegTiles = 1024;

// Fields from this many points decode on several threads.
constexpr std::uint64_t kThreadedJpegValues = 1u << 16;

int jpeg_threads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int usable = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  return std::clamp(usable, 1, 8);
}

// The image and tile grid a codestream's size marker announces, checked
// before OpenJPEG reads it: its header reader sets up every announced tile,
// so a stream of a few hundred bytes announcing tens of thousands of tiles
// cost seconds. Encoders write a field as one tile or a few.
bool announced_size_fits(std::span<const std::uint8_t> cs, std::uint64_t max_values) {
  // SOC, then SIZ: Lsiz Rsiz Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz XTOsiz YTOsiz ...
  if (cs.size() < 4 + 36 || cs[0] != 0xFF || cs[1] != 0x4F || cs[2] != 0xFF || cs[3] != 0x51) {
    return true;  // not a codestream: OpenJPEG refuses it on its own
  }
  auto be32 = [&](std::uint64_t at) { return base::read_be_u32(cs, 8 + at); };
  const std::uint64_t x = be32(0), y = be32(4), x0 = be32(8), y0 = be32(12);
  const std::uint64_t tw = be32(16), th = be32(20), tx0 = be32(24), ty0 = be32(28);
  if (x <= x0 || y <= y0 || tw == 0 || th == 0 || tx0 > x0 || ty0 > y0) return false;
  if ((x - x0) * (y - y0) > max_values) return false;
  const std::uint64_t tiles = ((x - tx0 + tw - 1) / tw) * ((y - ty0 + th - 1) / th);
  return tiles <= kMaxJpegTiles;
}

struct CodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

}  // namespace

GribResult<std::vector<double>> JpegTemplate::unpack_values(BitPayload payload) const {
  if (auto ok = require_section_length(section(), 20); !ok) return std::unexpected(ok.error());
  const unsigned b = bits_per_value();
  if (b == 0) return constant_field(section(), payload.max_values);

  if (!announced_size_fits(payload.bytes, std::min(payload.max_values, kMaxFieldValues))) {
    return jpeg_error("Failed to decode JPEG byte stream");
  }
  jpeg::StreamRecord record;
  record.input = payload.bytes;

  opj_dparameters_t params;
  std::memset(&params, 0, sizeof params);
  opj_set_default_decoder_parameters(&params);
  std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(OPJ_CODEC_J2K));
  if (!codec || !opj_setup_decoder(codec.get(), &params)) {
    return jpeg_error("Failed to decode JPEG byte stream header");
  }
  // Code blocks decode in parallel; a small field is not worth the threads.
  if (payload.max_values >= kThreadedJpegValues) (void)opj_codec_set_threads(codec.get(), jpeg_threads());
  std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_default_create(OPJ_TRUE));
  if (!stream) return jpeg_error("Failed to decode JPEG byte stream header");
  opj_stream_set_read_function(stream.get(), read_cb);
  opj_stream_set_write_function(stream.get(), write_cb);
  opj_stream_set_skip_function(stream.get(), skip_cb);
  opj_stream_set_seek_function(stream.get(), seek_cb);
  opj_stream_set_user_data_length(stream.get(), payload.bytes.size());
  opj_stream_set_user_data(stream.get(), &record, nullptr);

  opj_image_t* raw = nullptr;
  if (!opj_read_header(stream.get(), codec.get(), &raw)) {
    if (raw) opj_image_destroy(raw);
    return jpeg_error("Failed to decode JPEG byte stream header");
  }
  std::unique_ptr<opj_image_t, ImageDeleter> image(raw);
  // The values are the first component; any other is not decoded at all.
  if (image->numcomps > 1) {
    const OPJ_UINT32 first[] = {0};
    (void)opj_set_decoded_components(codec.get(), 1, first, OPJ_FALSE);
  }
  if (!opj_decode(codec.get(), stream.get(), image.get()) || image->numcomps < 1 || image->comps == nullptr) {
    return jpeg_error("Failed to decode JPEG byte stream");
  }
  const opj_image_comp_t& c = image->comps[0];
  const std::uint64_t n = std::uint64_t{c.w} * c.h;
  if (n == 0 || c.data == nullptr) return jpeg_error("Unknown failure extracting JPEG data");
  const std::uint32_t mask = c.prec >= 32 ? 0xffffffffu : (std::uint32_t{1} << c.prec) - 1;
  const ValueFormula f = value_formula(section());
  std::vector<double> out(n);
  const OPJ_INT32* src = c.data;
  for (std::uint64_t i = 0; i < n; ++i) {
    out[i] = f(static_cast<double>(static_cast<std::uint32_t>(src[i]) & mask));
  }
  return out;
}

}  // namespace grib
