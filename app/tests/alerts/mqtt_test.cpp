// The MQTT relay against a real broker on a loopback port: plain and TLS
// (a CA made for the test), credentials, an outage with reconnect, retained
// status messages. What arrived is read back with the broker's own subscriber.

#include "app/alerts/mqtt.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "test-support/log_capture.hpp"
#include "test-support/mqtt_broker.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::MosquittoBroker;

TEST(MqttTopicPrefix, LevelsTrimmedEmptyAndWildcardLevelsDropped) {
  const std::pair<const char*, const char*> cases[] = {
      {" home / radar ", "home/radar"},
      {"/a//b/", "a/b"},
      {"a/+/b", "a/b"},
      {"x#y/z", "z"},
      {"/weather/", "weather"},
      {"a/#", "a"},
      {"", "gustline"},
      {"/", "gustline"},
      {"#", "gustline"},
      {"+/#", "gustline"},
  };
  for (auto [setting, prefix] : cases) EXPECT_EQ(gustline::mqtt_topic_prefix(setting), prefix) << setting;
}

TEST(MqttOptions, FromTheSettings) {
  gustline::Settings s;
  s.mqtt_host = "   ";
  EXPECT_FALSE(gustline::mqtt_options(s));
  s.mqtt_host = " broker.lan ";
  s.mqtt_tls = true;
  s.mqtt_user = "  ";
  s.mqtt_pass = "secret";
  s.mqtt_prefix = "/weather/";
  auto o = gustline::mqtt_options(s);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->host, "broker.lan");
  EXPECT_EQ(o->port, 1883);  // TLS keeps the configured port
  EXPECT_TRUE(o->tls);
  EXPECT_FALSE(o->user);  // a blank user sends no credentials
  EXPECT_EQ(o->prefix, "weather");
  EXPECT_EQ(o->keep_alive, 30s);
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  EXPECT_TRUE(o->client_id.starts_with("gustline-")) << o->client_id;
  EXPECT_TRUE(o->client_id.ends_with("-" + std::to_string(::getpid()))) << o->client_id;
  // The host's name is in the id (kept as it is when it holds nothing but letters, digits and '-').
  if (std::string(host).find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") == std::string::npos) {
    EXPECT_EQ(o->client_id, "gustline-" + std::string(host) + "-" + std::to_string(::getpid()));
  }
  s.mqtt_user = " ada ";
  s.mqtt_pass = "";
  o = gustline::mqtt_options(s);
  EXPECT_EQ(o->user, "ada");
  EXPECT_EQ(o->password, "");
  s.mqtt_pass = "  pw with inner space  ";
  EXPECT_EQ(gustline::mqtt_options(s)->password, "pw with inner space");
}

TEST(MqttPublish, PacketSizeLimitAndWildcardTopicsAreRefusedAndLogged) {
  EXPECT_EQ(gustline::mqtt_publish_packet_size("a/b", 10), 1 + 1 + 2 + 3 + 2 + 10);
  EXPECT_EQ(gustline::mqtt_publish_packet_size("t", 200), 1 + 2 + 2 + 1 + 2 + 200);
  test_support::LogCapture log;
  gustline::MqttOptions o;
  o.host = "127.0.0.1";
  o.port = 9;  // nothing listens
  o.retry_wait = 50ms;
  auto client = gustline::start_mqtt_relay(o);
  gustline::mqtt_publish(client, "gustline/status", std::string(10240, 'x'), true);
  EXPECT_EQ(
      log.count("mqtt: message to gustline/status not sent: 10262 bytes, over the 10240-byte packet limit"),
      1u);
  gustline::mqtt_publish(client, "gustline/+", "x", false);
  EXPECT_EQ(log.count("mqtt: publish to gustline/+ failed:"), 1u);
}

// The relay's options for a broker on this machine.
gustline::MqttOptions local_options(std::uint16_t port, std::string prefix = "gl") {
  gustline::MqttOptions o;
  o.host = "127.0.0.1";
  o.port = port;
  o.prefix = std::move(prefix);
  o.client_id = gustline::mqtt_client_id();
  o.retry_wait = 200ms;
  return o;
}

class MqttBroker : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  std::filesystem::path sub;
  std::uint16_t port = test_support::free_loopback_port();

  void SetUp() override {
    GUSTLINE_REQUIRE_TOOL(broker_program, "mosquitto");
    GUSTLINE_REQUIRE_TOOL(sub_program, "mosquitto_sub");
    (void)broker_program;
    sub = sub_program;
  }
  std::vector<std::string> base_args(std::vector<std::string> extra = {}) const {
    std::vector<std::string> a{"-h", "127.0.0.1", "-p", std::to_string(port)};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  // The messages a subscriber gets, "topic payload" each, until it has
  // `count` (ten seconds at most).
  std::vector<std::string> receive(std::vector<std::string> args, int count) const {
    args = base_args(std::move(args));
    for (const char* a : {"-v", "-W", "10", "-C"}) args.emplace_back(a);
    args.push_back(std::to_string(count));
    return test_support::lines_of(test_support::run_tool(sub, args).out);
  }
  // Polls the retained messages under `topic` until `count` are there (10 s at most).
  std::vector<std::string> retained(const std::string& topic, std::size_t count,
                                    std::vector<std::string> extra = {}) const {
    std::vector<std::string> got;
    for (int i = 0; i < 50 && got.size() < count; ++i) {
      std::vector<std::string> args = extra;
      for (const char* a : {"--retained-only", "-t"}) args.emplace_back(a);
      args.push_back(topic);
      auto all = base_args(args);
      for (const char* a : {"-v", "-W", "1"}) all.emplace_back(a);
      got = test_support::lines_of(test_support::run_tool(sub, all).out);
      if (got.size() < count) std::this_thread::sleep_for(100ms);
    }
    return got;
  }
};

template <class F>
bool eventually(F done) {
  return test_support::wait_until(done, 60s, 50ms);
}

TEST_F(MqttBroker, PublicationsArriveInOrderAndStatusIsRetained) {
  MosquittoBroker broker(dir.path(), port);
  ASSERT_TRUE(broker.running()) << broker.log();
  // A persistent subscription first, so the broker keeps every message for it.
  const auto registered =
      test_support::run_tool(sub, base_args({"-c", "-i", "watcher", "-q", "1", "-t", "gl/#", "-E"}));
  ASSERT_EQ(registered.status, 0) << registered.err;

  auto client = gustline::start_mqtt_relay(local_options(port));
  gustline::mqtt_publish(client, "gl/alerts", "one", false);
  gustline::mqtt_publish(client, "gl/alerts", "two", false);
  gustline::mqtt_publish(client, "gl/status", R"([{"name":"Home"}])", true);
  gustline::mqtt_publish(client, "gl/alerts", "three", false);
  // When the subscriber comes back before the relay has sent the last alert,
  // the broker hands it the retained status once more for the renewed
  // subscription, flagged as retained (-R leaves that copy out); the queued
  // copy of the status comes unflagged, in its place among the alerts.
  EXPECT_EQ(receive({"-c", "-i", "watcher", "-q", "1", "-t", "gl/#", "-R"}, 4),
            (std::vector<std::string>{"gl/alerts one", "gl/alerts two", R"(gl/status [{"name":"Home"}])",
                                      "gl/alerts three"}));
  // A later subscriber gets the retained status at once, and no alert.
  EXPECT_EQ(retained("gl/#", 1), (std::vector<std::string>{R"(gl/status [{"name":"Home"}])"}));
}

TEST_F(MqttBroker, BrokerDownAtStartThenOutageAndReconnect) {
  test_support::LogCapture log;
  auto options = local_options(port);
  options.queue_limit = 4;
  auto client = gustline::start_mqtt_relay(options);
  ASSERT_TRUE(eventually([&] { return log.count("mqtt: ") > 0; })) << "no connection attempt logged";
  // Six messages into a queue of four while nothing listens: the call never
  // waits, and the two oldest go with a warning each.
  for (int i = 1; i <= 6; ++i)
    gustline::mqtt_publish(client, "gl/m" + std::to_string(i), "payload " + std::to_string(i), true);
  EXPECT_EQ(log.count("dropped the oldest message (to gl/m1)"), 1u);
  EXPECT_EQ(log.count("dropped the oldest message (to gl/m2)"), 1u);
  EXPECT_EQ(log.count("dropped the oldest message"), 2u);

  {
    MosquittoBroker broker(dir.path(), port);
    ASSERT_TRUE(broker.running()) << broker.log();
    auto got = retained("gl/#", 4);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"gl/m3 payload 3", "gl/m4 payload 4", "gl/m5 payload 5",
                                             "gl/m6 payload 6"}));
  }
  // The broker went away; a new one comes up on the same port with nothing
  // retained. The relay reconnects by itself and the next status gets there.
  const std::size_t errors_before = log.count("mqtt: ");
  ASSERT_TRUE(eventually([&] { return log.count("mqtt: ") > errors_before; }));
  MosquittoBroker again(dir.path(), port);
  ASSERT_TRUE(again.running()) << again.log();
  gustline::mqtt_publish(client, "gl/status", "[]", true);
  EXPECT_EQ(retained("gl/#", 1), (std::vector<std::string>{"gl/status []"}));
  EXPECT_EQ(log.count("dropped"), 2u);
}

// A throwaway CA, a broker certificate it signed for 127.0.0.1, a CA that
// signed nothing, and a password file with one user.
struct TlsFiles {
  std::filesystem::path ca, other_ca, cert, key, passwords;
};

std::optional<TlsFiles> make_tls_files(const std::filesystem::path& dir, std::string* why) {
  const auto openssl = test_support::find_tool("openssl");
  const auto passwd = test_support::find_tool("mosquitto_passwd");
  if (!openssl || !passwd) {
    *why = "openssl or mosquitto_passwd missing";
    return std::nullopt;
  }
  const TlsFiles f{dir / "ca.pem", dir / "other-ca.pem", dir / "server.pem", dir / "server.key",
                   dir / "passwords"};
  std::ofstream(dir / "san.cnf") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
  const std::string p = dir.string() + "/";
  const std::vector<std::vector<std::string>> steps = {
      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
       p + "ca.key", "-out", f.ca.string(), "-days", "2", "-subj", "/CN=gustline test CA"},
      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
       p + "other.key", "-out", f.other_ca.string(), "-days", "2", "-subj", "/CN=someone else"},
      {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
       f.key.string(), "-out", p + "server.csr", "-subj", "/CN=127.0.0.1"},
      {"x509", "-req", "-in", p + "server.csr", "-CA", f.ca.string(), "-CAkey", p + "ca.key",
       "-CAcreateserial", "-out", f.cert.string(), "-days", "2", "-extfile", p + "san.cnf"},
  };
  for (const auto& step : steps) {
    const auto r = test_support::run_tool(*openssl, step);
    if (r.status != 0) {
      *why = "openssl " + step[0] + ": " + r.err;
      return std::nullopt;
    }
  }
  const auto r = test_support::run_tool(*passwd, {"-b", "-c", f.passwords.string(), "ada", "s3cret pass"});
  if (r.status != 0) {
    *why = "mosquitto_passwd: " + r.err;
    return std::nullopt;
  }
  return f;
}

// SSL_CERT_FILE for the time of a test: the system roots the relay trusts.
class TrustedRoots {
 public:
  explicit TrustedRoots(const std::filesystem::path& file) {
    if (const char* v = std::getenv("SSL_CERT_FILE")) saved_ = v;
    ::setenv("SSL_CERT_FILE", file.c_str(), 1);
  }
  ~TrustedRoots() {
    if (saved_)
      ::setenv("SSL_CERT_FILE", saved_->c_str(), 1);
    else
      ::unsetenv("SSL_CERT_FILE");
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(MqttBroker, TlsVerifiesTheBrokerAndCredentialsNeverReachTheLog) {
  std::string why;
  const auto tls = make_tls_files(dir.path(), &why);
  ASSERT_TRUE(tls) << why;
  MosquittoBroker broker(dir.path(), port,
                         "allow_anonymous false\npassword_file " + tls->passwords.string() + "\ncafile " +
                             tls->ca.string() + "\ncertfile " + tls->cert.string() + "\nkeyfile " +
                             tls->key.string() + "\n");
  ASSERT_TRUE(broker.running()) << broker.log();
  const std::vector<std::string> sub_auth = {"--cafile", tls->ca.string(), "-u", "ada", "-P", "s3cret pass"};
  test_support::LogCapture log;
  auto options = local_options(port);
  options.tls = true;
  options.user = "ada";

  {
    // A broker whose certificate no trusted root signed: a warning, nothing sent.
    TrustedRoots roots(tls->other_ca);
    options.password = "s3cret pass";
    auto client = gustline::start_mqtt_relay(options);
    gustline::mqtt_publish(client, "gl/status", "untrusted", true);
    EXPECT_TRUE(eventually([&] {
      return log.count("mqtt: TLS connection to 127.0.0.1:" + std::to_string(port) + " failed") > 0;
    })) << ::testing::PrintToString(log.lines());
  }
  {
    // Trusted, wrong password: refused, with a warning.
    TrustedRoots roots(tls->ca);
    options.password = "wrong";
    auto client = gustline::start_mqtt_relay(options);
    gustline::mqtt_publish(client, "gl/status", "refused", true);
    EXPECT_TRUE(eventually([&] { return log.count("refused the connection") > 0; }))
        << ::testing::PrintToString(log.lines());
  }
  {
    TrustedRoots roots(tls->ca);
    options.password = "s3cret pass";
    auto client = gustline::start_mqtt_relay(options);
    gustline::mqtt_publish(client, "gl/status", "over TLS", true);
    EXPECT_EQ(retained("gl/#", 1, sub_auth), (std::vector<std::string>{"gl/status over TLS"}));
  }
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    EXPECT_EQ(line.find("wrong"), std::string::npos) << line;
  }
}

// The collection's services played in memory; the collection itself is tested
// in home_status_test.cpp.
gustline::StatusSources status_sources(bool alerts_fail, std::vector<dezova::StormCell> cells) {
  gustline::StatusSources s;
  s.active_alerts =
      [alerts_fail](
          const std::vector<std::pair<double, double>>&) -> base::Result<std::vector<dezova::GeoFeature>> {
    if (alerts_fail)
      return base::fail(
          "HTTP status 503 Service Unavailable for url (https://api.weather.gov/alerts/active)");
    return std::vector<dezova::GeoFeature>{};
  };
  s.storm_cells = [cells](std::string_view) { return cells; };
  s.observation = [](double, double) -> base::Result<dezova::NwsStationObservations> {
    return base::fail("no nearby station");
  };
  return s;
}

TEST_F(MqttBroker, StatusCycleRetainsTheReportsAndTheHomeSpotsNearestCell) {
  MosquittoBroker broker(dir.path(), port);
  ASSERT_TRUE(broker.running()) << broker.log();
  test_support::LogCapture log("warn");
  auto client = gustline::start_mqtt_relay(local_options(port, "wx/home"));
  dezova::StormCell c;
  c.id = "R7";
  c.lat = 35.5;
  c.lon = -97.5;
  c.max_dbz = 58.5f;
  const std::vector<gustline::Spot> spots = {{"Cabin", 35.0, -97.5, 20, false},
                                             {"Home", 35.4, -97.5, 20, true}};
  gustline::run_mqtt_status_cycle(client, spots, status_sources(false, {c}));
  auto got = retained("wx/home/#", 2);
  std::sort(got.begin(), got.end());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].starts_with(R"(wx/home/nearest {"id":"R7","distance_km":11.119)")) << got[0];
  EXPECT_TRUE(got[0].ends_with(R"(,"bearing_deg":0.0,"max_dbz":58.5,"hail_in":null,"tvs":null})")) << got[0];
  EXPECT_TRUE(got[1].starts_with(
      R"(wx/home/status [{"name":"Cabin","lat":35.0,"lon":-97.5,"home":false,"station":null,)"))
      << got[1];
  EXPECT_NE(got[1].find(R"(},{"name":"Home","lat":35.4,)"), std::string::npos) << got[1];

  // A cycle whose collection fails publishes nothing: the retained messages stay.
  gustline::run_mqtt_status_cycle(client, spots, status_sources(true, {}));
  EXPECT_EQ(log.count("mqtt: status collect failed: HTTP status 503 Service Unavailable"), 1u);
  // No cells and no spots: an empty array and a null nearest cell.
  gustline::run_mqtt_status_cycle(client, {}, status_sources(false, {}));
  got = retained("wx/home/#", 2);
  std::sort(got.begin(), got.end());
  for (int i = 0; i < 50 && got != std::vector<std::string>{"wx/home/nearest null", "wx/home/status []"};
       ++i) {
    std::this_thread::sleep_for(100ms);
    got = retained("wx/home/#", 2);
    std::sort(got.begin(), got.end());
  }
  EXPECT_EQ(got, (std::vector<std::string>{"wx/home/nearest null", "wx/home/status []"}));
}

// The window's relay follows its settings: a new prefix, new spots or another
// broker restart it (the status cycle runs again at once, under the new
// prefix); the same settings leave it alone; a blank host stops it.
TEST_F(MqttBroker, TheServiceRestartsWhenItsSettingsChange) {
  MosquittoBroker broker(dir.path(), port);
  ASSERT_TRUE(broker.running()) << broker.log();
  test_support::TempDir other_dir;
  MosquittoBroker other(other_dir.path(), test_support::free_loopback_port());
  ASSERT_TRUE(other.running()) << other.log();
  const std::vector<std::string> at_other{"-p", std::to_string(other.port())};
  const auto status_of = [&](const std::string& prefix, const std::vector<std::string>& extra = {}) {
    for (const auto& line : retained(prefix + "/#", 2, extra))
      if (line.starts_with(prefix + "/status ")) return line;
    return std::string();
  };

  gustline::MqttService::Config config;
  config.retry_wait = 200ms;
  config.sources = [](const base::HttpClient&) { return status_sources(false, {}); };
  gustline::MqttService service(config);
  gustline::Settings s = gustline::default_settings();
  EXPECT_FALSE(service.update(s)) << "no broker named: nothing starts";
  EXPECT_FALSE(service.client());

  s.mqtt_host = " 127.0.0.1 ";
  s.mqtt_port = port;
  s.mqtt_prefix = "first";
  EXPECT_TRUE(service.update(s));
  EXPECT_FALSE(service.update(s)) << "unchanged settings keep the running relay";
  EXPECT_NE(status_of("first"), "");

  s.mqtt_prefix = "second";
  gustline::Marker cabin;
  cabin.name = "Cabin";
  cabin.lat = 35.0;
  cabin.lon = -97.5;
  s.markers.push_back(cabin);
  EXPECT_TRUE(service.update(s));
  EXPECT_NE(status_of("second").find(R"("name":"Cabin")"), std::string::npos) << status_of("second");
  ASSERT_TRUE(service.client());
  EXPECT_EQ(service.client()->prefix(), "second");

  s.markers[0].name = "Barn";
  EXPECT_TRUE(service.update(s)) << "the spots of the status poll changed";
  std::string barn;
  for (int i = 0; i < 50 && barn.find("Barn") == std::string::npos; ++i) barn = status_of("second");
  EXPECT_NE(barn.find(R"("name":"Barn")"), std::string::npos) << barn;

  s.mqtt_port = other.port();
  EXPECT_TRUE(service.update(s));
  EXPECT_NE(status_of("second", at_other).find(R"("name":"Barn")"), std::string::npos);

  s.mqtt_host = "";
  EXPECT_TRUE(service.update(s));
  EXPECT_FALSE(service.client());
  EXPECT_FALSE(service.update(s));
}

TEST(MqttCredentials, WithoutTlsTheUserIsWarned) {
  test_support::LogCapture log("warn");
  auto options = local_options(9);
  options.user = "ada";
  options.password = "pw";
  { auto client = gustline::start_mqtt_relay(options); }
  EXPECT_EQ(log.count("mqtt: credentials for 127.0.0.1:9 are sent without TLS; turn on mqtt_tls"), 1u);
  options.tls = true;
  { auto client = gustline::start_mqtt_relay(options); }
  EXPECT_EQ(log.count("without TLS"), 1u);
}

}  // namespace
