#pragma once
// Small pictures for the map and its cards (survey photos, camera stills,
// placefile icons): downloaded once, kept as downloaded in a cache folder,
// decoded to RGBA with premultiplied alpha for upload as textures.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/image/image.hpp"
#include "base/http.hpp"
#include "base/result.hpp"

namespace gustline {

// A picture is no larger than this on the wire or on disk...
inline constexpr std::uint64_t kMaxPictureBodyBytes = 16ull << 20;
// ...nor when decoded (2048 x 2048, 16 MiB of RGBA).
inline constexpr std::uint64_t kMaxPicturePixels = 2048ull * 2048ull;
// The folder is pruned, oldest files first, down to this.
inline constexpr std::uint64_t kPictureCacheCapBytes = 256ull << 20;

struct PictureCache {
  // None: no cache (the cache folder could not be resolved).
  std::optional<std::filesystem::path> folder;
  // A cached file older than this is downloaded again: a camera still keeps
  // its address while its picture changes.
  std::chrono::seconds max_age{std::chrono::hours(24 * 7)};
  std::uint64_t cap_bytes = kPictureCacheCapBytes;
};

// `pficons` in the program's cache folder, or none.
std::optional<std::filesystem::path> default_picture_cache_folder();

// How long a picture of each kind is kept before it is fetched again.
inline constexpr std::chrono::seconds kStillPictureMaxAge{std::chrono::minutes(5)};
inline constexpr std::chrono::seconds kFixedPictureMaxAge{std::chrono::hours(24 * 7)};

// The cache file name of an address: SipHash-1-3 with zero keys over its
// bytes and one 0xFF byte, as 16 lower-case hexadecimal digits.
std::string picture_cache_name(std::string_view url);

// Alpha multiplied into the colour channels, rounded to nearest.
void premultiply_alpha(RgbaImage& image);

// The cached picture when its file is young enough and decodes; otherwise
// one GET (the address must be http or https), the body decoded and then
// written to the cache. Errors: the client's, the decoder's, "picture
// address must be an http or https address".
base::Result<RgbaImage> fetch_cached_image(const base::HttpClient& client, std::string_view url,
                                           const PictureCache& cache);

}  // namespace gustline
