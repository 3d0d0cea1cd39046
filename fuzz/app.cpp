// The parsers of the application's own inputs from the network: vector tiles,
// pictures, the camera's MJPEG stream and the position-sharing datagram (the
// local server's request reader is in serve.cpp).
#include <cmath>
#include <string>

#include "app/cam/camera_player.hpp"
#include "app/image/image.hpp"
#include "app/pictures/image_cache.hpp"
#include "app/share/peer.hpp"
#include "app/share/share_socket.hpp"
#include "app/tiles/vector_tile.hpp"
#include "fuzz/entries.hpp"

namespace gustline::fuzz {

namespace {

// A picture as the caches and the camera take it: decoded within the pixel
// limit, then premultiplied for the texture.
bool fuzz_app_picture_decodes(std::string_view bytes, std::uint64_t max_pixels) {
  auto image = decode_image(bytes, max_pixels);
  if (!image) return false;
  if (image->pixels.size() != std::uint64_t{image->width} * image->height * 4) __builtin_trap();
  premultiply_alpha(*image);
  return true;
}

}  // namespace

int fuzz_vector_tile(const std::uint8_t* data, std::size_t size) {
  // Never fails: what cannot be read is left out. Every index names a vertex.
  const auto tile = decode_vector_tile(text_of(data, size), TileId{3, 5, 4}, VectorStyle::Positron, 4.5);
  if (tile.indices.size() % 3 != 0) __builtin_trap();
  for (const auto i : tile.indices)
    if (i >= tile.vertices.size()) __builtin_trap();
  for (const auto& v : tile.vertices)
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) __builtin_trap();
  return kDecoded;
}

int fuzz_picture(const std::uint8_t* data, std::size_t size) {
  return fuzz_app_picture_decodes(text_of(data, size), kMaxImagePixels) ? kDecoded : kRejected;
}

// The stream in pieces as the network hands them over (each part one read),
// every image cut from it decoded as the camera player does.
int fuzz_mjpeg_stream(const std::uint8_t* data, std::size_t size) {
  JpegSplitter splitter;
  std::span<const std::uint8_t> rest(data, size);
  bool decoded = false;
  while (const auto part = next_part(rest)) {
    for (const auto& image : splitter.push(text_of(part->data(), part->size()))) {
      if (image.size() < 4 || static_cast<unsigned char>(image[0]) != 0xFF ||
          static_cast<unsigned char>(image[1]) != 0xD8)
        __builtin_trap();
      decoded = fuzz_app_picture_decodes(image, kMaxCameraPixels) || decoded;
    }
    if (splitter.buffered() > JpegSplitter::kLimit + part->size()) __builtin_trap();
  }
  return decoded ? kDecoded : kRejected;
}

// One datagram of another instance: at most the socket's datagram size, as
// the receiver reads it; a report read back must write out again.
int fuzz_share_datagram(const std::uint8_t* data, std::size_t size) {
  if (size > kShareDatagramBytes) return kRejected;
  const auto peer = read_peer(text_of(data, size));
  if (!peer) return kRejected;
  if (std::isfinite(peer->lon) && std::isfinite(peer->lat)) {
    const auto again = encode_peer_json(*peer);
    if (!again || !read_peer(*again)) __builtin_trap();
  }
  return kDecoded;
}

}  // namespace gustline::fuzz
