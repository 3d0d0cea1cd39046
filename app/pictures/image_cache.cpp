/*
 * Fetches a picture by its web address, using a folder of earlier downloads when one is set. A
 * recent cached file is tried first; otherwise the picture is downloaded, decoded and stored. Both
 * paths end in the same premultiplied pixels.
 */
#include "app/pictures/image_cache.hpp"

#include <system_error>

#include <fmt/core.h>

#include "app/platform/folders.hpp"
#include "app/sync/siphash.hpp"
#include "app/tiles/cache.hpp"
#include "base/fs.hpp"

namespace gustline {
namespace {

namespace fs = std::filesystem;

// A file whose time cannot be read, including a missing one, counts as too old. The comparison is
// strict, so an age equal to the limit is too old as well.
bool young_enough(const fs::path& file, std::chrono::seconds max_age) {
  std::error_code ec;
  const auto written = fs::last_write_time(file, ec);
  if (ec) return false;
  const auto age = fs::file_time_type::clock::now() - written;
  return age < max_age;
}

base::Result<RgbaImage> decode_picture(std::string_view bytes) {
  return decode_image(bytes, kMaxPicturePixels);
}

}  // namespace

std::optional<fs::path> default_picture_cache_folder() {
  auto cache = app_dir("cache");
  if (!cache) return std::nullopt;
  return *cache / "pficons";
}

// The name is 16 hex digits whatever the address holds, so none of its characters reach the path.
// Changing the hashed bytes or rounds would leave existing files unfound.
std::string picture_cache_name(std::string_view url) {
  std::string bytes(url);
  bytes.push_back('\xFF');
  return fmt::format("{:016x}", siphash(0, 0, SipRounds{1, 3}, bytes));
}

// Must run once per decoded image: 255 at alpha 128 becomes 128, and a second pass would darken it
// to 64.
void premultiply_alpha(RgbaImage& image) {
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const unsigned a = image.pixels[i + 3];
    for (std::size_t c = 0; c < 3; ++c)
      image.pixels[i + c] = static_cast<std::uint8_t>((image.pixels[i + c] * a + 127) / 255);
  }
}

base::Result<RgbaImage> fetch_cached_image(const base::HttpClient& client, std::string_view url,
                                           const PictureCache& cache) {
  // Addresses come from outside (feeds, placefiles); only the web schemes are fetched.
  if (!base::is_http_url(url)) return base::fail("picture address must be an http or https address");
  std::optional<fs::path> file;
  if (cache.folder) file = *cache.folder / picture_cache_name(url);

  // A cached file that fails to read or decode is no error; control falls through to the download,
  // which can replace it.
  if (file && young_enough(*file, cache.max_age)) {
    if (auto bytes = base::read_regular_file(*file, kMaxPictureBodyBytes)) {
      if (auto image = decode_picture(*bytes)) {
        premultiply_alpha(*image);
        return image;
      }
    }
  }

  base::HttpRequest req;
  req.url = std::string(url);
  req.max_body_bytes = kMaxPictureBodyBytes;
  auto resp = client.send(req);
  if (!resp) return base::fail(resp.error());
  if (auto err = base::http_status_error(*resp, url)) return base::fail(*err);
  // Decoding comes before storing, so a body that is not a picture never enters the cache.
  auto image = decode_picture(resp->body);
  if (!image) return image;

  // The file keeps the body as received, not the pixels, which is why the cached path decodes and
  // premultiplies again. Failure to store is ignored and the picture is still returned.
  if (file) {
    std::error_code ec;
    fs::create_directories(file->parent_path(), ec);
    // Written whole or not at all, so a cut write is never decoded next time.
    if (!ec && base::write_file_atomic(*file, resp->body))
      prune_cache_folder(*cache.folder, "picture cache", cache.cap_bytes);
  }
  premultiply_alpha(*image);
  return image;
}

}  // namespace gustline
