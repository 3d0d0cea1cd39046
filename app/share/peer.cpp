#include "app/share/peer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include <fmt/core.h>

#include "base/http.hpp"
#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "base/utf8.hpp"

namespace gustline {
namespace {

namespace json = base::json;

constexpr json::FieldSpec kPeerFields[] = {
    {"id", true}, {"name", true}, {"lon", true}, {"lat", true}, {"ts", true}, {"video_url", false},
};
constexpr json::RecordShape kPeerShape{"Peer", kPeerFields};

std::optional<std::string> peer_field_too_long(std::string_view text, std::string_view key,
                                               std::size_t limit) {
  if (text.size() <= limit) return std::nullopt;
  return fmt::format("peer field '{}' is longer than {} bytes", key, limit);
}

json::Status read_text_field(json::Reader& r, std::string& to, std::string_view key, std::size_t limit) {
  auto v = r.read_string();
  if (!v) return json::fail(std::move(v.error()));
  if (auto e = peer_field_too_long(*v, key, limit)) return json::fail(json::custom_error(std::move(*e)));
  to = std::move(*v);
  return {};
}

json::Status read_peer_fields(json::Reader& r, Peer& p) {
  return json::read_record(r, kPeerShape, [&p](std::size_t i, json::Reader& rd) -> json::Status {
    switch (i) {
      case 0:
        return read_text_field(rd, p.id, "id", kMaxPeerIdBytes);
      case 1:
        return read_text_field(rd, p.name, "name", kMaxPeerNameBytes);
      case 2:
      case 3: {
        auto v = rd.read_f64();
        if (!v) return json::fail(std::move(v.error()));
        (i == 2 ? p.lon : p.lat) = *v;
        return {};
      }
      case 4: {
        auto v = rd.read_i64();
        if (!v) return json::fail(std::move(v.error()));
        p.ts = *v;
        return {};
      }
      default:
        return read_text_field(rd, p.video_url, "video_url", kMaxPeerVideoUrlBytes);
    }
  });
}

// The host of a web address, lower case, without user, port and a final dot.
std::string url_host(std::string_view url) {
  std::string_view rest = url.substr(url.find("://") + 3);
  rest = rest.substr(0, rest.find_first_of("/?#\\"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (rest.starts_with('[')) {
    rest = rest.substr(1, rest.find(']') == std::string_view::npos ? rest.size() : rest.find(']') - 1);
  } else {
    rest = rest.substr(0, rest.find(':'));
  }
  std::string host(rest);
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (host.ends_with('.')) host.pop_back();
  return host;
}

// A link that leads to the receiving machine itself: opening it would let
// anyone on the network make this machine fetch from its own services.
// Numbers are read as the resolver reads them (127.1, 2130706433, 0x7f.1).
bool names_this_machine(std::string_view url) {
  const std::string host = url_host(url);
  if (host == "localhost" || host.ends_with(".localhost")) return true;
  in_addr v4{};
  if (::inet_aton(host.c_str(), &v4) != 0) {
    const std::uint32_t first = ntohl(v4.s_addr) >> 24;
    return first == 127 || first == 0;
  }
  in6_addr v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) return v6.s6_addr[12] == 127 || v6.s6_addr[12] == 0;
  }
  return false;
}

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// A name from outside goes onto the map and into lists as text: bytes that
// are not UTF-8 become U+FFFD, and control characters (a NUL, the escape
// that starts a terminal sequence) are dropped.
std::string peer_display_text(std::string_view raw) {
  const std::string text = base::is_valid_utf8(raw) ? std::string(raw) : base::decode_utf8_lossy(raw);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = b;
    if (len == 2) c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
    if (!is_control(c) || len > 2) out.append(text, i, len);
    i += len;
  }
  return out;
}

// What another instance sends is cleaned as it is read: texts made
// displayable, a link kept only when it is a plain web address of another
// machine, a position outside the globe or a time before 1970 refused.
base::Status keep_sane_fields(Peer& p) {
  if (!std::isfinite(p.lat) || !std::isfinite(p.lon) || p.lat < -90 || p.lat > 90 || p.lon < -180 ||
      p.lon > 180)
    return base::fail(fmt::format("peer position out of range ({}, {})", p.lat, p.lon));
  // No clock reads a time before 1970; the most negative one cannot even be subtracted from.
  if (p.ts < 0) return base::fail(fmt::format("peer time out of range ({})", p.ts));
  p.id = peer_display_text(p.id);
  p.name = peer_display_text(p.name);
  // Each byte that is not UTF-8 became three: the limits hold for what is
  // kept (and written out again), not for what came in.
  if (auto e = peer_field_too_long(p.id, "id", kMaxPeerIdBytes)) return base::fail(std::move(*e));
  if (auto e = peer_field_too_long(p.name, "name", kMaxPeerNameBytes)) return base::fail(std::move(*e));
  const bool plain_link = base::is_valid_utf8(p.video_url) && peer_display_text(p.video_url) == p.video_url;
  if (!p.video_url.empty() &&
      (!plain_link || !base::is_http_url(p.video_url) || names_this_machine(p.video_url)))
    p.video_url.clear();
  return {};
}

}  // namespace

std::size_t match_share_field_name(std::string_view key) {
  return kPeerShape.index_of(key);
}

base::Result<std::string> encode_peer_json(const Peer& peer) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("id").string(peer.id);
  w.key("name").string(peer.name);
  w.key("lon").f64(peer.lon);
  w.key("lat").f64(peer.lat);
  w.key("ts").i64(peer.ts);
  w.key("video_url").string(peer.video_url);
  w.end_object();
  return out;
}

base::Result<Peer> read_peer(std::string_view text) {
  json::Reader r(text);
  Peer p;
  if (auto s = read_peer_fields(r, p); !s) return base::fail(s.error().text());
  if (auto s = r.end_document(); !s) return base::fail(s.error().text());
  if (auto s = keep_sane_fields(p); !s) return base::fail(s.error());
  return p;
}

base::Result<std::vector<Peer>> read_peer_list(std::string_view text) {
  json::Reader r(text);
  std::vector<Peer> peers;
  auto s = json::read_list(r, [&](json::Reader& rd) -> json::Status {
    if (peers.size() == kMaxRelayPeers)
      return json::fail(json::custom_error(fmt::format("more than {} peers", kMaxRelayPeers)));
    Peer p;
    if (auto one = read_peer_fields(rd, p); !one) return one;
    // One bad report in a relay's list costs that report only.
    if (keep_sane_fields(p)) peers.push_back(std::move(p));
    return {};
  });
  if (!s) return base::fail(s.error().text());
  if (auto end = r.end_document(); !end) return base::fail(end.error().text());
  return peers;
}

}  // namespace gustline
