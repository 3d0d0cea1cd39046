/*
 * Publishes messages to an MQTT broker from a background thread, and periodically sends the status
 * of the user's spots through it. Publishers only append to a bounded queue; the connection thread
 * alone talks to the mosquitto library, draining the queue while connected and reconnecting after
 * a wait when the link fails. On top of that, the service owns one relay and one poll thread, and
 * replaces both when the settings that matter change. Shutdown runs from the outside in: the poll
 * thread is joined before its relay handle is released, and the last handle joins the connection
 * thread.
 */
#include "app/alerts/mqtt.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <mosquitto.h>
#include <openssl/x509.h>

#include "app/alerts/status_json.hpp"
#include "base/log.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {

namespace {

constexpr std::string_view kMqttLog = "gustline::mqtt";

struct Publication {
  std::string topic;
  std::string payload;
  bool retain = false;
};

}  // namespace

// The queue between publishers and the connection thread, and the thread.
// Handles share one `Relay`; its destructor (the last handle gone) closes the
// queue and waits for the thread, which then never waits longer than one poll.
struct MqttClient::Relay {
  MqttOptions options;
  // Guards queue and closed. The options are set before the thread starts and only read
  // afterwards, so they need no lock.
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Publication> queue;
  bool closed = false;
  std::thread thread;

  // Setting closed under the lock keeps the thread from missing it between testing the flag and
  // going to sleep. Messages still queued at the end are discarded with the relay.
  ~Relay() {
    {
      std::lock_guard lock(mutex);
      closed = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }
};

namespace {

// What the connection thread keeps while it runs.
struct MqttConnection {
  MqttClient::Relay& relay;
  mosquitto* mosq = nullptr;
  int connack = -1;  // -1 until the broker answered CONNECT
  bool connected = false;
  std::string last_error;  // the library's last error-level log line (TLS details)
};

// Call it straight after the failing library call: for MOSQ_ERR_ERRNO the cause is in errno, which
// later calls may overwrite.
std::string error_text(int rc, const MqttConnection& c) {
  std::string text = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
  if (!c.last_error.empty()) text += " (" + c.last_error + ")";
  return text;
}

bool is_tls_error(int rc) {
  return rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE;
}

// The library runs the callbacks inside its calls on the connection thread, so the fields of
// MqttConnection need no lock. A code of 0 means accepted.
void on_connect(mosquitto*, void* obj, int rc) {
  auto* c = static_cast<MqttConnection*>(obj);
  c->connack = rc;
  c->connected = rc == 0;
}

void on_disconnect(mosquitto*, void* obj, int) {
  static_cast<MqttConnection*>(obj)->connected = false;
}

void on_log(mosquitto*, void* obj, int level, const char* text) {
  // The text is copied because it belongs to the library. Only the latest error is kept, for
  // error_text to append.
  if (level == MOSQ_LOG_ERR && text) static_cast<MqttConnection*>(obj)->last_error = text;
}

// Waits the retry time, or less when the relay closes; false once closed.
bool wait_before_retry(MqttClient::Relay& relay) {
  std::unique_lock lock(relay.mutex);
  relay.wake.wait_for(lock, relay.options.retry_wait, [&] { return relay.closed; });
  return !relay.closed;
}

bool is_closed(MqttClient::Relay& relay) {
  std::lock_guard lock(relay.mutex);
  return relay.closed;
}

// Hands queued publications to the library while the connection is up; the
// library keeps at most 100 in flight and holds the rest.
bool send_queued(MqttConnection& c) {
  for (;;) {
    Publication p;
    {
      // The lock covers only the queue access, not the library call below, so publishers do not
      // wait on the network.
      std::lock_guard lock(c.relay.mutex);
      if (c.relay.queue.empty()) return true;
      p = std::move(c.relay.queue.front());
      c.relay.queue.pop_front();
    }
    // Quality of service 1: the broker acknowledges each message, and a message may arrive more
    // than once.
    const int rc = mosquitto_publish(c.mosq, nullptr, p.topic.c_str(), static_cast<int>(p.payload.size()),
                                     p.payload.data(), 1, p.retain);
    if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST) {
      // Back to the head of the queue, to go out first after the reconnect.
      std::lock_guard lock(c.relay.mutex);
      c.relay.queue.push_front(std::move(p));
      return false;
    }
    // Other failures drop this message with a warning and go on, so one bad message cannot block
    // those behind it.
    if (rc != MOSQ_ERR_SUCCESS)
      base::log_warn(kMqttLog, "mqtt: publish to {} failed: {}", p.topic, mosquitto_strerror(rc));
  }
}

// One connection: connect, wait for the broker's answer, then send and poll
// until the connection breaks; each failure is logged here.
void connect_and_serve(MqttConnection& c) {
  const MqttOptions& o = c.relay.options;
  // The same MqttConnection serves every attempt, so the answer and error of the previous one must
  // be cleared.
  c.connack = -1;
  c.connected = false;
  c.last_error.clear();
  const int keep_alive =
      static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(o.keep_alive).count());
  int rc = mosquitto_connect(c.mosq, o.host.c_str(), o.port, keep_alive);
  // The clock starts after mosquitto_connect returns, so this timeout covers only the wait for the
  // broker's answer.
  const auto deadline = std::chrono::steady_clock::now() + o.connect_timeout;
  while (rc == MOSQ_ERR_SUCCESS && c.connack < 0 && !is_closed(c.relay)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      base::log_debug(kMqttLog, "mqtt: no answer from {}:{} within {} ms", o.host, o.port,
                      o.connect_timeout.count());
      mosquitto_disconnect(c.mosq);
      return;
    }
    // on_connect runs from this call and sets connack. The 50 ms limit is what lets the loop
    // notice a closed relay or a passed deadline.
    rc = mosquitto_loop(c.mosq, 50, 1);
  }
  // Tested before rc, so a refusal is reported as such even if the same loop call also returned an
  // error.
  if (c.connack > 0) {
    // Refused credentials need the user's attention; they never succeed on their own.
    if (c.connack == 4 || c.connack == 5)
      base::log_warn(kMqttLog, "mqtt: broker {}:{} refused the connection: {}", o.host, o.port,
                     mosquitto_connack_string(c.connack));
    else
      base::log_debug(kMqttLog, "mqtt: {}", mosquitto_connack_string(c.connack));
    mosquitto_disconnect(c.mosq);
    return;
  }
  if (rc != MOSQ_ERR_SUCCESS) {
    if (is_tls_error(rc))
      base::log_warn(kMqttLog, "mqtt: TLS connection to {}:{} failed: {}", o.host, o.port, error_text(rc, c));
    else
      base::log_debug(kMqttLog, "mqtt: {}", error_text(rc, c));
    return;
  }
  while (!is_closed(c.relay)) {
    // Publishers do not wake this thread; a new message waits until the current poll of up to 50
    // ms ends.
    if (!send_queued(c) || !c.connected) break;
    rc = mosquitto_loop(c.mosq, 50, 1);
    if (rc != MOSQ_ERR_SUCCESS) {
      base::log_debug(kMqttLog, "mqtt: {}", error_text(rc, c));
      break;
    }
  }
}

// Where the trusted roots are: the environment's choice, else OpenSSL's own
// default file and folder, each only when it exists.
std::pair<std::optional<std::string>, std::optional<std::string>> trusted_roots() {
  // A variable that is set replaces the default even when its path cannot be read; the result is
  // then none, not the default path.
  auto pick = [](const char* env, const char* fallback) -> std::optional<std::string> {
    const char* v = std::getenv(env);
    std::string path = v && *v ? v : fallback;
    if (path.empty() || ::access(path.c_str(), R_OK) != 0) return std::nullopt;
    return path;
  };
  return {pick(X509_get_default_cert_file_env(), X509_get_default_cert_file()),
          pick(X509_get_default_cert_dir_env(), X509_get_default_cert_dir())};
}

void run_mqtt_connection(MqttClient::Relay& relay) {
  // The library is initialised once per process, however many relays are started.
  static std::once_flag init;
  std::call_once(init, [] { mosquitto_lib_init(); });
  // The library keeps a pointer to this local for its callbacks, so it must stay in place until
  // mosquitto_destroy below.
  MqttConnection c{relay, nullptr, -1, false, {}};
  const MqttOptions& o = relay.options;
  // The true asks for a clean session: the broker keeps no state for this client between
  // connections.
  c.mosq = mosquitto_new(o.client_id.c_str(), true, &c);
  if (!c.mosq) {
    base::log_warn(kMqttLog, "mqtt: cannot create the client: {}", std::strerror(errno));
    return;
  }
  mosquitto_int_option(c.mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  mosquitto_max_inflight_messages_set(c.mosq, 100);
  mosquitto_connect_callback_set(c.mosq, on_connect);
  mosquitto_disconnect_callback_set(c.mosq, on_disconnect);
  mosquitto_log_callback_set(c.mosq, on_log);
  if (o.user) mosquitto_username_pw_set(c.mosq, o.user->c_str(), o.password.c_str());
  bool usable = true;
  if (o.tls) {
    // The system's roots (SSL_CERT_FILE / SSL_CERT_DIR when set), the peer
    // verified and its name checked against the host.
    const auto [file, dir] = trusted_roots();
    int rc = file || dir ? mosquitto_tls_set(c.mosq, file ? file->c_str() : nullptr,
                                             dir ? dir->c_str() : nullptr, nullptr, nullptr, nullptr)
                         : MOSQ_ERR_INVAL;
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_tls_opts_set(c.mosq, 1, nullptr, nullptr);
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_tls_insecure_set(c.mosq, false);
    // With TLS asked for but not set up, the thread ends without connecting; it does not fall back
    // to a plain connection.
    if (rc != MOSQ_ERR_SUCCESS) {
      base::log_warn(kMqttLog, "mqtt: no trusted root certificates for TLS ({}); the relay stays off",
                     file || dir ? mosquitto_strerror(rc) : "none found");
      usable = false;
    }
  }
  // The first attempt starts at once; the retry wait follows every ended connection, including one
  // that had worked for hours.
  while (usable && !is_closed(relay)) {
    connect_and_serve(c);
    if (!wait_before_retry(relay)) break;
  }
  mosquitto_destroy(c.mosq);
}

std::string mqtt_trimmed(std::string_view s) {
  return std::string(dezova::trim_whitespace(s));
}

}  // namespace

const std::string& MqttClient::prefix() const {
  return relay_->options.prefix;
}

// Drops empty pieces and pieces with wildcards, and trims the rest: " home / /wx+/radar/" becomes
// "home/radar". If nothing is left, the default prefix stands in.
std::string mqtt_topic_prefix(std::string_view setting) {
  std::string out;
  for (std::size_t start = 0; start <= setting.size();) {
    const auto end = std::min(setting.find('/', start), setting.size());
    const std::string_view piece = dezova::trim_whitespace(setting.substr(start, end - start));
    if (!piece.empty() && piece.find_first_of("+#") == std::string_view::npos) {
      if (!out.empty()) out += '/';
      out += piece;
    }
    start = end + 1;
  }
  return out.empty() ? "gustline" : out;
}

std::string mqtt_client_id() {
  char host[256] = {};
  // Leaving out the last byte keeps the zero-filled buffer terminated even when the name is cut
  // short.
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::string name;
  // Client identifiers are safest in letters, digits and '-'.
  for (const char* p = host; *p; ++p)
    name += (std::isalnum(static_cast<unsigned char>(*p)) || *p == '-') ? *p : '-';
  if (name.empty()) name = "host";
  // The process id keeps two instances on one host apart, since a broker drops the older of two
  // clients with one id.
  return "gustline-" + name + "-" + std::to_string(::getpid());
}

std::optional<MqttOptions> mqtt_options(const Settings& s) {
  MqttOptions o;
  o.host = mqtt_trimmed(s.mqtt_host);
  // An empty host is the off switch: no options means no relay.
  if (o.host.empty()) return std::nullopt;
  o.port = s.mqtt_port;
  o.tls = s.mqtt_tls;
  // A password without a user name is ignored.
  if (auto user = mqtt_trimmed(s.mqtt_user); !user.empty()) {
    o.user = std::move(user);
    o.password = mqtt_trimmed(s.mqtt_pass);
  }
  o.prefix = mqtt_topic_prefix(s.mqtt_prefix);
  o.client_id = mqtt_client_id();
  return o;
}

std::size_t mqtt_publish_packet_size(std::string_view topic, std::size_t payload_bytes) {
  // Topic length field, topic, packet identifier, payload; then the fixed
  // header: one type byte and 1 to 4 bytes of remaining length.
  const std::size_t remaining = 2 + topic.size() + 2 + payload_bytes;
  std::size_t length_bytes = 1;
  // Each length byte carries seven bits: 127 needs one byte, 128 two, 16384 three. A 10-byte topic
  // with a 200-byte payload leaves 214 remaining, so the packet has 1 + 2 + 214 = 217 bytes.
  for (std::size_t r = remaining; r >= 128; r /= 128) ++length_bytes;
  return 1 + length_bytes + remaining;
}

MqttClient start_mqtt_relay(MqttOptions options) {
  if (options.user && !options.tls)
    base::log_warn(kMqttLog, "mqtt: credentials for {}:{} are sent without TLS; turn on mqtt_tls",
                   options.host, options.port);
  auto relay = std::make_shared<MqttClient::Relay>();
  relay->options = std::move(options);
  // The thread gets a raw pointer on purpose: a shared handle of its own would keep the relay
  // alive, and the destructor that stops the thread would never run.
  relay->thread = std::thread([r = relay.get()] { run_mqtt_connection(*r); });
  return MqttClient(std::move(relay));
}

void mqtt_publish(const MqttClient& client, std::string topic, std::string payload, bool retain) {
  // Wildcards belong to subscriptions; a topic to publish to must not contain them.
  if (topic.find_first_of("+#") != std::string::npos) {
    base::log_debug(kMqttLog, "mqtt: publish to {} failed: {}", topic,
                    "wildcards are not allowed in a topic");
    return;
  }
  if (const auto size = mqtt_publish_packet_size(topic, payload.size()); size > kMqttMaxPacket) {
    base::log_warn(kMqttLog, "mqtt: message to {} not sent: {} bytes, over the {}-byte packet limit", topic,
                   size, kMqttMaxPacket);
    return;
  }
  auto& relay = *client.relay();
  // Keeps the dropped topic so the warning can be logged after the lock is released.
  std::optional<std::string> dropped;
  {
    std::lock_guard lock(relay.mutex);
    if (relay.closed) return;
    // The oldest message gives way: with a limit of 3 and A, B, C queued, D leaves B, C, D.
    if (relay.queue.size() >= relay.options.queue_limit) {
      dropped = std::move(relay.queue.front().topic);
      relay.queue.pop_front();
    }
    relay.queue.push_back({std::move(topic), std::move(payload), retain});
  }
  if (dropped)
    base::log_warn(kMqttLog,
                   "mqtt: queue full while the broker is unreachable; dropped the oldest message (to {})",
                   *dropped);
}

base::HttpClientOptions status_poll_client_options() {
  base::HttpClientOptions o;
  o.timeout = std::chrono::seconds(30);
  o.connect_timeout = std::chrono::seconds(10);
  return o;
}

void run_mqtt_status_cycle(const MqttClient& client, const std::vector<Spot>& spots,
                           const StatusSources& sources) {
  auto reports = collect_spot_status(spots, sources);
  // Nothing is published on failure, so subscribers keep the last retained status.
  if (!reports) {
    base::log_warn(kMqttLog, "mqtt: status collect failed: {}", reports.error());
    return;
  }
  // Retained, so a client that subscribes later gets the latest status at once.
  mqtt_publish(client, client.prefix() + "/status", status_reports_json(*reports), true);
  const auto home =
      std::find_if(reports->begin(), reports->end(), [](const StatusReport& r) { return r.home; });
  // The first home spot, else the first spot. With no spot or no cell, "null" is published, which
  // replaces an earlier retained cell.
  const StatusReport* chosen = home != reports->end() ? &*home
                               : reports->empty()     ? nullptr
                                                      : &reports->front();
  const std::string nearest =
      chosen && chosen->nearest_cell ? nearest_cell_json(*chosen->nearest_cell) : "null";
  mqtt_publish(client, client.prefix() + "/nearest", nearest, true);
}

// One relay and its status poll. The poll waits on the condition variable,
// so dropping it ends the wait at once; the relay's handle goes last, which
// joins the connection thread.
struct MqttService::Running {
  MqttOptions options;
  std::vector<Spot> spots;
  std::optional<MqttClient> client;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::thread poll;

  ~Running() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    // The poll thread uses client and spots, so it must end before the members are destroyed.
    if (poll.joinable()) poll.join();
  }

  void run_poll(const MqttService::Config& config) {
    // Declared before the sources, which may refer to it, and alive for the whole poll.
    const base::HttpClient http(status_poll_client_options());
    const StatusSources sources = config.sources ? config.sources(http) : live_status_sources(http);
    std::unique_lock lock(mutex);
    while (!stopping) {
      // Unlocked during the cycle, so the destructor can set stopping meanwhile. The wait tests
      // the flag before sleeping, so a stop set during a cycle is not missed.
      lock.unlock();
      run_mqtt_status_cycle(*client, spots, sources);
      lock.lock();
      wake.wait_for(lock, config.poll_interval, [&] { return stopping; });
    }
  }
};

MqttService::MqttService() : MqttService(Config{}) {}
MqttService::MqttService(Config config) : config_(std::move(config)) {}

MqttService::~MqttService() {
  // Declared outside the locked block, so the threads are joined after mutex_ is released and
  // client() is not held up.
  std::unique_ptr<Running> last;
  {
    std::lock_guard lock(mutex_);
    last = std::move(running_);
  }
}

bool MqttService::update(const Settings& settings) {
  auto options = mqtt_options(settings);
  // Set before the comparison below; otherwise a configured retry time would make unchanged
  // settings look different.
  if (options) options->retry_wait = config_.retry_wait;
  auto spots = configured_spots(settings, std::nullopt);
  std::unique_ptr<Running> old;
  {
    std::lock_guard lock(mutex_);
    if (running_ && options && running_->options == *options && running_->spots == spots) return false;
    if (!running_ && !options) return false;
    // From here until the new relay is stored, client() gives none.
    old = std::move(running_);
  }
  // The old relay is stopped and joined before the new one connects, so the
  // broker never sees two clients of one id.
  old.reset();
  if (!options) {
    base::log_info(kMqttLog, "mqtt: relay stopped");
    return true;
  }
  auto running = std::make_unique<Running>();
  // A copy for the next comparison, taken before the options are moved into the relay.
  running->options = *options;
  running->spots = std::move(spots);
  running->client = start_mqtt_relay(std::move(*options));
  base::log_info(kMqttLog, "mqtt: publishing under {}/", running->options.prefix);
  try {
    running->poll = std::thread([r = running.get(), config = config_] { r->run_poll(config); });
  } catch (const std::system_error& e) {
    base::log_warn(kMqttLog, "mqtt: the status poll could not start: {}", e.what());
  }
  std::lock_guard lock(mutex_);
  running_ = std::move(running);
  return true;
}

std::optional<MqttClient> MqttService::client() const {
  std::lock_guard lock(mutex_);
  if (!running_) return std::nullopt;
  // The returned copy shares the relay, whose thread ends only when the last handle is gone.
  return running_->client;
}

}  // namespace gustline
