#pragma once
// The one road of every alert notification: quiet hours hold non-urgent
// alerts back, a burst of non-urgent alerts is rolled up into one summary,
// and what goes out is shown on the desktop and sent to the push topic, the
// chat webhooks and the Matrix room the user configured.
//
// The dispatcher is called on the main thread; the rollup's pending summary is
// sent by a timer so the last alerts of a burst are not left unsent.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/notify/delivery.hpp"
#include "app/settings/settings.hpp"
#include "base/clock.hpp"
#include "base/result.hpp"
#include "base/runtime.hpp"

namespace gustline {

// Held-back notifications (title, body), shared with the settings save hook.
struct QuietQueue {
  std::mutex mutex;
  std::vector<TextPair> entries;
};
inline constexpr std::size_t kQuietQueueLimit = 50;

// JSON string-literal escaping (CR is dropped, so CR LF reads as one line break).
std::string json_escape(std::string_view text);
std::string matrix_send_url(std::string_view homeserver, std::string_view room, std::uint64_t txn);
std::string matrix_message_body(std::string_view title, std::string_view body);
std::string discord_payload(std::string_view title, std::string_view body);
std::string slack_payload(std::string_view title, std::string_view body);

// The channel settings of one call, copied so a later summary goes where the
// folded alerts would have gone.
struct ChannelConfig {
  bool desktop = false;
  std::string ntfy_topic, discord_webhook, slack_webhook, matrix_homeserver, matrix_room, matrix_token;
  std::string mqtt_prefix;
  static ChannelConfig from(const Settings& settings);  // trimmed
};

// The summary of a rollup batch (titles oldest first) over a window of `window_min`.
std::string rollup_summary(const std::vector<std::string>& batch, std::size_t window_entries,
                           std::uint64_t window_min);

// The local time as RFC 3339 with its offset ("2026-05-20T14:30:00.250-05:00"):
// fraction digits only when not zero, 3, 6 or 9 of them.
std::string local_rfc3339(base::SysTime t, std::chrono::seconds utc_offset);
// The payload of an alert on the relay's "<prefix>/alerts" topic, compact:
// {"body":...,"time":...,"title":...,"urgent":...}.
std::string mqtt_alert_payload(std::string_view title, std::string_view body, bool urgent, std::string_view time);

using DesktopNotify = std::function<base::Status(const std::string& summary, const std::string& body)>;
using Schedule = std::function<void(std::chrono::milliseconds delay, std::function<void()> job)>;
using LocalHourOf = std::function<int(base::SysTime)>;
using UtcOffsetOf = std::function<std::chrono::seconds(base::SysTime)>;
// Publishes an alert payload on the MQTT relay, under the topic prefix the
// "mqtt_prefix" setting gives; it does nothing while no relay runs.
using MqttAlertPublish = std::function<void(std::string_view prefix_setting, std::string payload)>;

// `show` on the runtime's blocking pool: the bus call waits for the
// notification service's reply (up to 5 s), which the frame that drains the
// feeds must not. It answers at once; a failure is logged when the service
// has answered.
DesktopNotify desktop_notify_on(base::Runtime& runtime, DesktopNotify show);

struct DispatcherParts {
  std::shared_ptr<QuietQueue> quiet;
  DesktopNotify desktop;                        // empty: no desktop notifications
  std::shared_ptr<DeliveryService> deliveries;  // empty: no network channels
  std::shared_ptr<const base::Clock> clock;     // empty: the process clock
  LocalHourOf local_hour;                       // empty: the process's zone
  Schedule schedule;                            // empty: no timed rollup flush
  MqttAlertPublish mqtt;                        // empty: no MQTT channel
  UtcOffsetOf utc_offset;                       // empty: the process's zone
};

class Dispatcher {
 public:
  explicit Dispatcher(DispatcherParts parts);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  void dispatch(const Settings& settings, std::string title, std::string body, bool urgent);
  // Alerts folded into the rollup and not yet in a sent summary.
  std::size_t unsent_rollup() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace gustline
