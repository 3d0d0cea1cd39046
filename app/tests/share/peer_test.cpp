// The position report's JSON form, and two sharing instances exchanging
// reports over loopback UDP (the broadcast address replaced by a loopback target).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <thread>

#include "app/share/peer.hpp"
#include "app/share/share_socket.hpp"
#include "test-support/log_capture.hpp"

namespace {

using gustline::Peer;

// The report that the accepted texts below are expected to give. Its link is empty because most of
// those texts leave video_url out.
const Peer kVan{"a1", "Van", -97.5, 35.3, 1700000000, ""};

TEST(PeerJson, WritesTheSixKeysInOrderWithoutSpace) {
  Peer p{"a1", "Van \"2\"", -97.5, 35.25, 1700000000, "https://cam.example/live.m3u8"};
  EXPECT_EQ(
      gustline::encode_peer_json(p).value(),
      R"({"id":"a1","name":"Van \"2\"","lon":-97.5,"lat":35.25,"ts":1700000000,"video_url":"https://cam.example/live.m3u8"})");
  // JSON has no NaN, so the writer puts null and still succeeds. 35.0 keeps its decimal point,
  // which marks it as a floating value.
  p.lon = std::numeric_limits<double>::quiet_NaN();
  p.lat = 35.0;
  p.video_url = "";
  EXPECT_EQ(gustline::encode_peer_json(p).value(),
            R"({"id":"a1","name":"Van \"2\"","lon":null,"lat":35.0,"ts":1700000000,"video_url":""})");
  EXPECT_EQ(gustline::read_peer(gustline::encode_peer_json(kVan).value()).value(), kVan);
}

TEST(PeerJson, ReadsTheAcceptedFormsAndRefusesTheRest) {
  struct Case {
    std::string text;
    bool valid;
  };
  // An object may have its keys in any order and carry unknown ones with nested values; an array
  // goes by position. video_url may be absent in both forms, but null is refused.
  // 9223372036854775808 is one past the signed 64-bit range. -9223372036854775808 does fit and is
  // refused all the same, like -1: a time may not be negative.
  const Case cases[] = {
      {R"({"id":"a1","name":"Van","lon":-97.5,"lat":35.3,"ts":1700000000})", true},
      {R"(["a1","Van",-97.5,35.3,1700000000])", true},
      {R"(["a1","Van",-97.5,35.3,1700000000,""])", true},
      {R"(["a1","Van",-97.5,35.3])", false},
      {R"({"ts":1700000000,"alt":{"m":[1,2]},"lat":35.3,"lon":-97.5,"name":"Van","id":"a1"})", true},
      {R"({"id":"a1","name":"Van","lon":-97.5,"lat":35.3,"ts":1700000000.5})", false},
      {R"({"id":"a1","name":"Van","lon":-97,"lat":35.3,"ts":1700000000})", true},
      {R"({"id":"a1","name":"Van","lon":-97.5,"lat":35.3,"ts":1700000000,"video_url":null})", false},
      {"{\"id\":\"a1\",\"name\":\"Van\",\"lon\":-97.5,\"lat\":35.3,\"ts\":1700000000}\n", true},
      {R"({"id":"a1","name":"Van","lon":-97.5,"lat":35.3,"ts":1700000000} {})", false},
      {R"({"id":"a1","id":"a2","name":"Van","lon":-97.5,"lat":35.3,"ts":1700000000})", false},
      {R"({"name":"Van","lon":-97.5,"lat":35.3,"ts":1700000000})", false},
      {"", false},
      {R"({"id":"a1","name":"Van","lon":-97.5,"lat":35.3,"ts":9223372036854775808})", false},
      {R"({"id":"a1","name":"Van","lon":-97.5,"lat":35.3,"ts":-9223372036854775808})", false},
      {R"({"id":"a1","name":"Van","lon":-97.5,"lat":35.3,"ts":-1})", false},
  };
  for (const auto& c : cases) {
    const auto p = gustline::read_peer(c.text);
    EXPECT_EQ(p.has_value(), c.valid) << c.text << " -> " << (p ? "read" : p.error());
    // The case with the whole number -97 reads correctly but lies half a degree from kVan, so it
    // is left out of the comparison.
    if (p && c.text.find("-97,") == std::string::npos) {
      EXPECT_EQ(*p, kVan) << c.text;
    }
  }
  // Refers to the four-element array by its place in the table, so a case inserted above it needs
  // a new index here. Column 23 is the closing bracket.
  EXPECT_EQ(gustline::read_peer(cases[3].text).error(),
            "invalid length 4, expected struct Peer with 6 elements at line 1 column 23");
}

TEST(PeerJson, FieldNamesMatchExactly) {
  // 6 is the result for a name that matches none of the fields 0 to 5. Case matters: ID is not id.
  const std::pair<std::string_view, std::size_t> names[] = {{"id", 0},  {"name", 1}, {"lon", 2},
                                                            {"lat", 3}, {"ts", 4},   {"video_url", 5},
                                                            {"ID", 6},  {"alt", 6},  {"", 6}};
  for (const auto& [key, index] : names) EXPECT_EQ(gustline::match_share_field_name(key), index) << key;
}

TEST(PeerJson, OutsideTextsAreMadeDisplayableAndPositionsMustBeOnTheGlobe) {
  struct Case {
    std::string text;
    std::string name;  // as read, or "error" when the report is refused
  };
  // The name is pasted in unescaped, so a case can pass raw bytes or its own JSON escapes to the
  // reader.
  const auto report = [](std::string_view name, std::string_view lon = "-97.5",
                         std::string_view lat = "35.3") {
    return "{\"id\":\"a1\",\"name\":\"" + std::string(name) + "\",\"lon\":" + std::string(lon) +
           ",\"lat\":" + std::string(lat) + ",\"ts\":1700000000}";
  };
  // Each byte that is not UTF-8 turns into its own U+FFFD, written EF BF BD. Control characters
  // are removed, U+009B included, but the printable rest of a terminal sequence stays as harmless
  // text. Exactly -180 and 90 are accepted, 180.0001 is not, and 1e400 is too large for a double.
  const Case cases[] = {
      {report("Van \xFF\xFE"), "Van \xEF\xBF\xBD\xEF\xBF\xBD"},
      {report("V\\u0000an"), "Van"},
      {report("\\u001b[2J\\u001b]0;owned\\u0007Van"), "[2J]0;ownedVan"},
      {report("Van\\u009b31m"), "Van31m"},
      {report("Van \\u00e9\\u2603"), "Van \xC3\xA9\xE2\x98\x83"},
      {report("Van", "-180", "90"), "Van"},
      {report("Van", "180.0001", "35"), "error"},
      {report("Van", "-97", "-90.5"), "error"},
      {report("Van", "1e400", "35"), "error"},
  };
  for (const auto& c : cases) {
    const auto p = gustline::read_peer(c.text);
    EXPECT_EQ(p ? p->name : "error", c.name) << c.text;
  }
  // A link with a control character in it is dropped like any non-web link.
  EXPECT_EQ(
      gustline::read_peer(
          R"({"id":"a\u001b1","name":"Van","lon":-97.5,"lat":35.3,"ts":1,"video_url":"https://x.example/\u001b[5m"})")
          .value(),
      (Peer{"a1", "Van", -97.5, 35.3, 1, ""}));
  // One report off the globe costs a relay's list that report only.
  const auto list = gustline::read_peer_list(R"([["a1","Van",-97.5,35.3,1],["b2","Car",500,35.3,1]])");
  ASSERT_TRUE(list) << list.error();
  // 500 is no longitude, so only the first entry remains.
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().id, "a1");
}

TEST(PeerJson, OutsideRecordsAreCappedAndLinksMustBeWebAddresses) {
  // One byte over the limit of 64. Dropping the first letter further down gives exactly 64, which
  // is accepted.
  const std::string long_name(65, 'n');
  const auto too_long =
      gustline::read_peer(R"({"id":"a1","name":")" + long_name + R"(","lon":1,"lat":2,"ts":3})");
  ASSERT_FALSE(too_long);
  EXPECT_NE(too_long.error().find("peer field 'name' is longer than 64 bytes"), std::string::npos)
      << too_long.error();
  EXPECT_TRUE(
      gustline::read_peer(R"({"id":"a1","name":")" + long_name.substr(1) + R"(","lon":1,"lat":2,"ts":3})"));
  const std::string long_id(65, 'i');
  EXPECT_FALSE(gustline::read_peer(R"({"id":")" + long_id + R"(","name":"x","lon":1,"lat":2,"ts":3})"));
  // The limits hold for the texts as kept: 22 bytes that are not UTF-8 become
  // 66 of U+FFFD, which the report written out again would not pass.
  const std::string raw(22, '\xFF');
  // Both fields go through the same check, and the message has to name the one that failed.
  for (const auto& [text, field] :
       {std::pair{R"({"id":")" + raw + R"(","name":"x","lon":1,"lat":2,"ts":3})", "id"},
        std::pair{R"({"id":"a1","name":")" + raw + R"(","lon":1,"lat":2,"ts":3})", "name"}}) {
    const auto p = gustline::read_peer(text);
    ASSERT_FALSE(p) << field;
    EXPECT_EQ(p.error(), fmt::format("peer field '{}' is longer than 64 bytes", field));
  }
  // 21 such bytes become 63, which fits. Writing the record and reading it again must then work,
  // so a kept report can be passed on.
  const auto fits =
      gustline::read_peer(R"({"id":")" + std::string(21, '\xFF') + R"(","name":"x","lon":1,"lat":2,"ts":3})");
  ASSERT_TRUE(fits);
  EXPECT_TRUE(gustline::read_peer(gustline::encode_peer_json(*fits).value()));

  const std::pair<std::string, std::string> links[] = {
      {"https://cam.example/live.m3u8", "https://cam.example/live.m3u8"},
      {"HTTP://cam.example/mjpeg", "HTTP://cam.example/mjpeg"},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"rtsp://cam.example/stream", ""},
      {"-f lavfi -i testsrc", ""},
      // The receiving machine itself, however it is written; a camera on the network is kept.
      {"http://127.0.0.1:8080/status.json", ""},
      {"http://localhost/x", ""},
      {"http://LocalHost./x", ""},
      {"http://cam.localhost/x", ""},
      {"http://user@127.9.9.9/x", ""},
      {"http://127.1/x", ""},
      {"http://2130706433/x", ""},
      {"http://0x7f.1/x", ""},
      {"http://0.0.0.0:631/", ""},
      {"http://[::1]:8080/", ""},
      {"http://[::ffff:127.0.0.1]/", ""},
      {"http://[::]/", ""},
      {"http://192.168.1.20/cam.mjpeg", "http://192.168.1.20/cam.mjpeg"},
      {"http://[fe80::1]/cam", "http://[fe80::1]/cam"},
      {"https://127-0-0-1.example/live", "https://127-0-0-1.example/live"},
  };
  // A refused link costs the report its link only; the position is still read.
  for (const auto& [given, kept] : links) {
    const auto p =
        gustline::read_peer(R"({"id":"a1","name":"x","lon":1,"lat":2,"ts":3,"video_url":")" + given + "\"}");
    ASSERT_TRUE(p) << given;
    EXPECT_EQ(p->video_url, kept) << given;
  }
}

TEST(PeerJson, RelayListIsTakenWholeOrNotAtAll) {
  // An empty list is a valid answer with no peers, not an error.
  EXPECT_EQ(gustline::read_peer_list("[]").value().size(), 0u);
  const auto two = gustline::read_peer_list(
      R"([{"id":"a1","name":"Van","lon":-97.5,"lat":35.3,"ts":1700000000},["b2","Car",-96,36,1700000001,"https://x.example/c"]])");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  // The object form and the array form may be mixed within one list.
  EXPECT_EQ((*two)[0], kVan);
  EXPECT_EQ((*two)[1].video_url, "https://x.example/c");
  // A fraction in ts breaks the form of the entry and fails the whole list, unlike a position off
  // the globe, which loses just its own entry.
  const auto fraction =
      gustline::read_peer_list(R"([{"id":"a1","name":"Van","lon":-97.5,"lat":35.3,"ts":1.5}])");
  EXPECT_FALSE(fraction);
  const auto object = gustline::read_peer_list(R"({"id":"a1"})");
  ASSERT_FALSE(object);
  EXPECT_EQ(object.error(), "invalid type: map, expected a sequence at line 1 column 0");
  std::string many = "[";
  // The loop runs up to and including the cap, so the list holds one entry too many.
  for (std::size_t i = 0; i <= gustline::kMaxRelayPeers; ++i)
    many += (i ? "," : "") + std::string(R"(["p","n",1,2,3])");
  many += "]";
  const auto capped = gustline::read_peer_list(many);
  ASSERT_FALSE(capped);
  EXPECT_NE(capped.error().find("more than 1000 peers"), std::string::npos) << capped.error();
}

TEST(ShareTargets, BroadcastAndTheLocalSubnet) {
  // The second target is the given address with its last number replaced by 255. A text that is
  // not an address leaves the general broadcast alone.
  const auto t = gustline::share_broadcast_targets("192.168.1.23");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].address, "255.255.255.255");
  EXPECT_EQ(t[1].address, "192.168.1.255");
  EXPECT_EQ(t[1].port, 41777);
  EXPECT_EQ(gustline::share_broadcast_targets("not an address").size(), 1u);
}

// Sends bytes as they are, past the encoding in send_peer, so a test can deliver what no sharing
// instance would write. Gives the number of bytes sent, or -1 on failure.
int raw_send(std::uint16_t port, std::string_view bytes) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto n = ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::close(fd);
  return static_cast<int>(n);
}

TEST(ShareReceiver, TwoInstancesExchangeReportsOverLoopback) {
  test_support::LogCapture log;
  // Port 0 lets the system pick a free port, so the test does not depend on a fixed one. port()
  // then tells the other side where to send.
  auto a = gustline::ShareSocket::bind("127.0.0.1", 0);
  auto b = gustline::ShareSocket::bind("127.0.0.1", 0);
  ASSERT_TRUE(a && b);
  auto a_peers = std::make_shared<gustline::PeerChannel>();
  auto b_peers = std::make_shared<gustline::PeerChannel>();
  // The thread gets a duplicate of the socket to own, while a stays here for sending. The channel
  // is shared between the thread and the test.
  std::thread a_rx(gustline::run_share_receiver, std::move(a->duplicate().value()), a_peers);
  std::thread b_rx(gustline::run_share_receiver, std::move(b->duplicate().value()), b_peers);

  const Peer from_a{"inst-a", "Van", -97.5, 35.3, 1700000000, ""};
  const Peer from_b{"inst-b", "Car", -96.25, 36.5, 1700000005, "https://cam.example/c.m3u8"};
  ASSERT_TRUE(a->send_peer(from_a, {{"127.0.0.1", b->port()}}));
  ASSERT_TRUE(b->send_peer(from_b, {{"127.0.0.1", a->port()}}));
  // Waits for the report for at most five seconds, since the receiver runs on another thread.
  EXPECT_EQ(b_peers->recv_for(std::chrono::seconds(5)), from_a);
  EXPECT_EQ(a_peers->recv_for(std::chrono::seconds(5)), from_b);

  // Broken and oversized datagrams are dropped; the receiver goes on.
  ASSERT_GT(raw_send(b->port(), "<html>not a report</html>"), 0);
  // An empty datagram is legal in UDP and counts as 0 bytes sent, hence the comparison with -1.
  ASSERT_GT(raw_send(b->port(), ""), -1);
  std::string big = gustline::encode_peer_json(from_a).value();
  // The spaces go in before the closing brace, so the text remains valid JSON and its size is the
  // only reason to refuse it.
  big.insert(big.size() - 1, std::string(3000, ' '));
  ASSERT_GT(raw_send(b->port(), big), 2048);
  // This valid report is sent after the three bad datagrams. Once it arrives, the receiver has
  // been through them, so the empty channel and the log lines can be checked without another wait.
  ASSERT_TRUE(a->send_peer(from_a, {{"127.0.0.1", b->port()}}));
  EXPECT_EQ(b_peers->recv_for(std::chrono::seconds(5)), from_a);
  EXPECT_EQ(b_peers->size(), 0u);
  EXPECT_TRUE(log.has("share packet ignored: expected value at line 1 column 1"));
  EXPECT_TRUE(log.has("share packet ignored: datagram longer than 2048 bytes"));
  EXPECT_TRUE(log.has("share packet ignored: EOF while parsing a value"));

  // A window that stops sharing closes its end: both receivers end without traffic.
  a_peers->close();
  b_peers->close();
  // The joins have to follow the closing of the channels: no more datagrams come, so closing is
  // what lets the receivers return.
  a_rx.join();
  b_rx.join();
}

}  // namespace
