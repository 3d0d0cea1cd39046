// The parsers of the application's own inputs from the network: vector tiles,
// pictures, the camera's MJPEG stream, the position-sharing datagram and the
// local server's request reader.
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/cam/camera_player.hpp"
#include "app/image/image.hpp"
#include "app/pictures/image_cache.hpp"
#include "app/serve/routes.hpp"
#include "app/serve/server.hpp"
#include "app/share/peer.hpp"
#include "app/share/share_socket.hpp"
#include "app/tiles/vector_tile.hpp"
#include "fuzz/entries.hpp"
#include "test-support/raw_http.hpp"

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

// One server for the process, on a loopback port, with a bearer token and a
// single route that echoes the path and a query parameter: the reader, the
// Host and token checks and the router run as they do in `--serve`, and no
// input reaches a feed.
class FuzzAppServer {
 public:
  static FuzzAppServer& get() {
    static FuzzAppServer* server = new FuzzAppServer;  // lives for the process
    return *server;
  }
  std::uint16_t port() const { return port_; }

 private:
  FuzzAppServer() {
    ServerConfig config;
    config.bind = "127.0.0.1";
    config.port = 0;
    config.token = "fuzz-token";
    config.limits.head_timeout = std::chrono::milliseconds(1000);
    config.limits.linger_timeout = std::chrono::milliseconds(50);
    auto started = LocalServer::start(std::move(config));
    if (!started) __builtin_trap();
    server_ = std::move(*started);
    RouteTable table;
    add_prefix_route(table, "/", RouteLabel::other, [](ServerState&, const ParsedRequest& r) {
      return ok_json("{\"path\":\"" + std::to_string(r.path.size()) + "\",\"site\":\"" +
                     std::to_string(query_param(r.query, "site").value_or("").size()) + "\"}");
    });
    server_->state().routes = std::move(table);
    port_ = server_->port();
    thread_ = std::thread([this] { server_->run(); });
    thread_.detach();
  }
  std::unique_ptr<LocalServer> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
};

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

// The request as the client sent it, whole; decoded when the server answered 200.
int fuzz_serve_request(const std::uint8_t* data, std::size_t size) {
  static std::mutex one_at_a_time;
  std::lock_guard lock(one_at_a_time);
  // Sent whole, the sending side then closed: the server may answer and close before it read it all.
  const auto answer = test_support::round_trip(FuzzAppServer::get().port(), text_of(data, size), true);
  return answer.bytes.starts_with("HTTP/1.1 200") ? kDecoded : kRejected;
}

}  // namespace gustline::fuzz
