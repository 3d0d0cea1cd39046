#pragma once
// The MQTT relay: publishes alerts and the home status to the broker the user
// names in the settings. One connection thread per relay keeps the
// connection up and reconnects; publishers only append to a bounded queue, so
// the window never waits for a broker that is down. `MqttService` owns the
// relay and the status poll of the window (or the server) and follows the
// settings.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/alerts/home_status.hpp"
#include "app/settings/settings.hpp"
#include "base/http.hpp"

namespace gustline {

struct MqttOptions {
  std::string host;
  std::uint16_t port = 1883;
  bool tls = false;  // the broker's certificate is verified against the system's roots
  std::optional<std::string> user;
  std::string password;  // sent only with a user; never logged
  std::string prefix = "gustline";
  std::string client_id;
  std::chrono::milliseconds keep_alive{30'000};
  std::chrono::milliseconds connect_timeout{5'000};
  std::chrono::milliseconds retry_wait{5'000};
  std::size_t queue_limit = 64;
  friend bool operator==(const MqttOptions&, const MqttOptions&) = default;
};

// Largest packet the relay sends; a larger message is refused with a warning.
inline constexpr std::size_t kMqttMaxPacket = 10240;

// The relay's options from the settings; nothing when the host is blank.
std::optional<MqttOptions> mqtt_options(const Settings& settings);
// Topic levels trimmed, empty ones and ones with a wildcard dropped; "gustline" when none is left.
std::string mqtt_topic_prefix(std::string_view setting);
// "gustline-<host name>-<pid>": two machines, or two runs, never share an id,
// so one never evicts the other from the broker.
std::string mqtt_client_id();
// Bytes of the PUBLISH packet (quality of service 1) of this topic and payload.
std::size_t mqtt_publish_packet_size(std::string_view topic, std::size_t payload_bytes);

// A handle of a running relay; copies feed one queue. The connection thread
// ends when the last handle is gone.
class MqttClient {
 public:
  struct Relay;
  explicit MqttClient(std::shared_ptr<Relay> relay) : relay_(std::move(relay)) {}
  const std::string& prefix() const;
  std::shared_ptr<Relay> relay() const { return relay_; }

 private:
  std::shared_ptr<Relay> relay_;
};

// Starts a connection thread with these options; makes no connection itself.
MqttClient start_mqtt_relay(MqttOptions options);

// Queues one publication (quality of service 1). Never blocks: a full queue
// drops its oldest message with a warning. A topic with "+" or "#", or a
// message over kMqttMaxPacket, is refused and logged.
void mqtt_publish(const MqttClient& client, std::string topic, std::string payload, bool retain);

// The relay and the status poll of one owner, started from the settings and
// restarted when the settings they were started from change. Dropping the
// service stops the poll and the relay and joins their threads.
class MqttService {
 public:
  struct Config {
    std::chrono::milliseconds poll_interval{300'000};  // a status cycle at once, then every interval
    std::chrono::milliseconds retry_wait{5'000};       // the relay's wait between connection attempts
    // The status poll's services over the poll's own client; the live feeds when empty.
    std::function<StatusSources(const base::HttpClient&)> sources;
  };
  MqttService();
  explicit MqttService(Config config);
  ~MqttService();
  MqttService(const MqttService&) = delete;
  MqttService& operator=(const MqttService&) = delete;

  // Makes what runs match the settings: nothing for a blank host, else a
  // relay and a status poll of these settings, started afresh when the
  // relay's options or the watched spots differ from the running ones.
  // Returns whether anything was started or stopped. Cheap when nothing
  // changed, so the frame calls it with every settings check.
  bool update(const Settings& settings);

  // The running relay's handle; callable from any thread.
  std::optional<MqttClient> client() const;

  struct Running;

 private:
  Config config_;
  mutable std::mutex mutex_;
  std::unique_ptr<Running> running_;
};

// The status poll's HTTP client: the shared client's time-outs, so a cycle never hangs.
base::HttpClientOptions status_poll_client_options();
// One cycle of the status poll: collect, then publish "<prefix>/status" (the
// reports, compact) and "<prefix>/nearest" (the home report's nearest cell,
// or null), both retained. A failed collection publishes nothing.
void run_mqtt_status_cycle(const MqttClient& client, const std::vector<Spot>& spots,
                           const StatusSources& sources);

}  // namespace gustline
