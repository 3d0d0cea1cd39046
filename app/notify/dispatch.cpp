/*
 * Turns one alert into messages for the desktop, MQTT, ntfy, Discord, Slack and Matrix.
 * Dispatcher::dispatch holds a non-urgent alert back during quiet hours, folds it into a summary
 * when many arrive close together, and otherwise passes it to Core::send, which formats it for the
 * configured channels. Folded alerts leave with a later summary, from dispatch or from a scheduled
 * Core::flush. Both work on the same rollup state under rollup_mutex and send after releasing it.
 * Urgent alerts skip the holding and the folding.
 */
#include "app/notify/dispatch.hpp"

#include <algorithm>

#include "app/notify/quiet_hours.hpp"
#include "base/ascii.hpp"
#include "base/log.hpp"
#include "base/rfc3339.hpp"
#include "base/url_text.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kAppTarget = "gustline::app";
constexpr std::string_view kNotifyTarget = "gustline::notify";
// The least time between two summaries of one burst.
constexpr auto kSummaryGap = 60s;
constexpr std::size_t kSummaryBullets = 8;

std::string dispatch_trimmed(std::string_view s) {
  return std::string(dezova::trim_whitespace(s));
}

bool is_https(std::string_view url) {
  // The length test refuses a bare scheme with nothing behind it.
  return url.size() > 8 && base::ascii_iequals(url.substr(0, 8), "https://");
}

std::chrono::milliseconds age(base::SysTime then, base::SysTime now) {
  // A time in the future, as after the clock was set back, counts as age zero instead of a
  // negative one.
  return now > then ? now - then : 0ms;
}

}  // namespace

std::string json_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char ch : text) {
    // Unsigned, so that bytes of multi-byte UTF-8 characters do not compare below 0x20 and pass
    // through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        // Dropped, so a CR LF pair becomes a single \n.
        break;
      default:
        if (c < 0x20)
          out += fmt::format("\\u{:04x}", c);
        else
          out += ch;
    }
  }
  return out;
}

std::string matrix_send_url(std::string_view homeserver, std::string_view room, std::uint64_t txn) {
  while (homeserver.ends_with('/')) homeserver.remove_suffix(1);
  // The room is encoded because Matrix room ids hold characters such as '!' and ':', and a slash
  // would split the path.
  return fmt::format("{}/_matrix/client/v3/rooms/{}/send/m.room.message/{}", homeserver,
                     base::percent_encode(room), txn);
}

std::string matrix_message_body(std::string_view title, std::string_view body) {
  // In the raw string \n stays a backslash and an n, which JSON reads as a line break; a real one
  // is not allowed inside a JSON string. Title and body must be escaped before they go in.
  return fmt::format(R"({{"msgtype":"m.text","body":"{}\n{}"}})", json_escape(title), json_escape(body));
}
std::string discord_payload(std::string_view title, std::string_view body) {
  return fmt::format(R"({{"content":"**{}**\n{}"}})", json_escape(title), json_escape(body));
}
std::string slack_payload(std::string_view title, std::string_view body) {
  return fmt::format(R"({{"text":"*{}*\n{}"}})", json_escape(title), json_escape(body));
}

ChannelConfig ChannelConfig::from(const Settings& s) {
  // The values are matched by position, so their order has to follow the struct's. Trimming makes
  // a setting of blanks empty, which send treats as a channel that is off.
  return {s.desktop_notify,
          dispatch_trimmed(s.ntfy_topic),
          dispatch_trimmed(s.discord_webhook),
          dispatch_trimmed(s.slack_webhook),
          dispatch_trimmed(s.matrix_homeserver),
          dispatch_trimmed(s.matrix_room),
          dispatch_trimmed(s.matrix_token),
          s.mqtt_prefix};
}

std::string local_rfc3339(base::SysTime t, std::chrono::seconds utc_offset) {
  // The UTC form of the shifted instant, its "Z" replaced by the offset.
  std::string text = base::format_rfc3339_precise(base::UtcTime(t + utc_offset));
  if (!text.empty() && text.back() == 'Z') text.pop_back();
  // The sign is split off first so that hours and minutes both come from a positive number: an
  // offset of -12600 seconds gives -210 minutes and the text "-03:30".
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(utc_offset).count();
  const auto a = minutes < 0 ? -minutes : minutes;
  return text + fmt::format("{}{:02}:{:02}", minutes < 0 ? '-' : '+', a / 60, a % 60);
}

std::string mqtt_alert_payload(std::string_view title, std::string_view body, bool urgent, std::string_view time) {
  return fmt::format(R"({{"body":"{}","time":"{}","title":"{}","urgent":{}}})", json_escape(body), json_escape(time),
                     json_escape(title), urgent ? "true" : "false");
}

std::string rollup_summary(const std::vector<std::string>& batch, std::size_t window_entries,
                           std::uint64_t window_min) {
  // The window also counts alerts sent singly before the limit was reached, which the batch lacks.
  // With a limit of 3, the first summary says 3 alerts but lists one title.
  std::string text =
      fmt::format("{} alerts in the last {} min:\n", std::max(batch.size(), window_entries), window_min);
  const std::size_t shown = std::min(batch.size(), kSummaryBullets);
  // Newest first, as the batch is in order of arrival. Ten titles give eight bullets and "…and 2
  // more".
  for (std::size_t i = 0; i < shown; ++i) text += "• " + batch[batch.size() - 1 - i] + "\n";
  if (batch.size() > kSummaryBullets) text += fmt::format("…and {} more", batch.size() - kSummaryBullets);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

// Held by shared_ptr so that a scheduled flush can refer to it weakly; shared_from_this needs that
// ownership.
struct Dispatcher::Core : std::enable_shared_from_this<Dispatcher::Core> {
  DispatcherParts parts;
  std::atomic<std::uint64_t> last_txn{0};

  std::mutex rollup_mutex;
  // Recent non-urgent alerts, oldest first, including those sent singly.
  std::deque<std::pair<base::SysTime, std::string>> window;
  // Titles since the window reached the limit; a summary does not empty it, the end of the burst
  // does.
  std::vector<std::string> batch;
  std::optional<base::SysTime> last_summary;
  // Alerts folded since the last summary; zero means a flush has nothing to tell.
  std::size_t unsent = 0;
  bool flush_scheduled = false;
  // Taken from the latest folded alert, since a flush gets no settings of its own.
  ChannelConfig flush_channels;
  std::uint64_t flush_window_min = 1;

  base::SysTime now() const { return parts.clock ? parts.clock->now() : base::clock().now(); }

  // Unique per message even when two arrive in one millisecond: the wall time
  // in milliseconds, or one past the last number when that is not larger.
  std::uint64_t next_txn(base::SysTime t) {
    const auto ms = t.time_since_epoch().count();
    std::uint64_t want = ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
    std::uint64_t last = last_txn.load();
    for (;;) {
      const std::uint64_t pick = std::max(want, last + 1);
      // On failure the exchange reloads `last`, so the next round picks above the number another
      // thread just took.
      if (last_txn.compare_exchange_weak(last, pick)) return pick;
    }
  }

  // Tries the channels one after another; a failure in one is logged and does not stop the others.
  // Call it without rollup_mutex, since the desktop and MQTT callbacks run right here.
  void send(const ChannelConfig& ch, const std::string& title, const std::string& body, bool urgent) {
    if (ch.desktop && parts.desktop)
      if (auto shown = parts.desktop(title, body); !shown)
        base::log_warn(kNotifyTarget, "desktop notification failed: {}", shown.error());
    if (parts.mqtt) {
      const auto t = now();
      const auto offset = parts.utc_offset ? parts.utc_offset(t) : system_utc_offset(t);
      parts.mqtt(ch.mqtt_prefix, mqtt_alert_payload(title, body, urgent, local_rfc3339(t, offset)));
    }
    if (!parts.deliveries) return;
    if (!ch.ntfy_topic.empty())
      parts.deliveries->start(
          {"ntfy push", build_ntfy_request(ch.ntfy_topic, title, body, urgent ? "urgent" : "high")});
    // Webhook addresses and the Matrix token are secrets: they only travel over https.
    const std::pair<const std::string*, std::string_view> hooks[] = {{&ch.discord_webhook, "discord"},
                                                                     {&ch.slack_webhook, "slack"}};
    for (const auto& [url, name] : hooks) {
      if (url->empty()) continue;
      const std::string label = std::string(name) + " webhook";
      if (!is_https(*url)) {
        base::log_warn(kNotifyTarget, "{}: the address is not https; not sent", label);
        continue;
      }
      auto payload = name == "discord" ? discord_payload(title, body) : slack_payload(title, body);
      parts.deliveries->start({label, build_webhook_request(*url, std::move(payload))});
    }
    if (!ch.matrix_homeserver.empty() && !ch.matrix_room.empty() && !ch.matrix_token.empty()) {
      if (!is_https(ch.matrix_homeserver)) {
        base::log_warn(kNotifyTarget, "matrix webhook: the homeserver is not https; not sent");
        // Leaving is fine only because Matrix is the last channel; one added below would be
        // skipped.
        return;
      }
      const auto url = matrix_send_url(ch.matrix_homeserver, ch.matrix_room, next_txn(now()));
      parts.deliveries->start(
          {"matrix webhook", build_matrix_request(url, matrix_message_body(title, body), ch.matrix_token)});
    }
  }

  // Runs after a fold: sends the alerts folded since the last summary once the
  // gap has passed, unless another summary took them first.
  void flush() {
    std::optional<std::pair<std::string, ChannelConfig>> out;
    {
      std::lock_guard lock(rollup_mutex);
      // Cleared first, or schedule_flush_locked below would take a flush as still pending and not
      // arm another.
      flush_scheduled = false;
      if (unsent == 0) return;
      const auto t = now();
      // Dispatch may have sent a summary while this flush was waiting, so the gap starts again
      // from that one.
      if (last_summary && *last_summary + kSummaryGap > t) {
        schedule_flush_locked(t);
        return;
      }
      last_summary = t;
      unsent = 0;
      out.emplace(rollup_summary(batch, window.size(), flush_window_min), flush_channels);
    }
    send(out->second, "Multiple alerts", out->first, false);
  }

  // The caller holds rollup_mutex. The scheduler must not run the callback inline, because flush
  // locks the same mutex. A summary at 20 s and an alert folded at 30 s give a delay of 50 s.
  void schedule_flush_locked(base::SysTime t) {
    if (flush_scheduled || !parts.schedule || !last_summary) return;
    flush_scheduled = true;
    const auto due = *last_summary + kSummaryGap;
    const auto delay = due > t ? due - t : 0ms;
    // Weak, so a waiting flush does not keep the core alive after its dispatcher is gone.
    std::weak_ptr<Core> weak = shared_from_this();
    parts.schedule(std::chrono::duration_cast<std::chrono::milliseconds>(delay), [weak] {
      if (auto core = weak.lock()) core->flush();
    });
  }
};

// Wraps `show` so that it runs as a blocking task with its own copies of the texts. The caller
// gets success at once, so a failure is logged in the task. The runtime is captured by reference
// and must outlive the returned function.
DesktopNotify desktop_notify_on(base::Runtime& runtime, DesktopNotify show) {
  return [&runtime, show = std::move(show)](const std::string& summary,
                                            const std::string& body) -> base::Status {
    (void)runtime.spawn_blocking([show, summary, body] {
      if (auto shown = show(summary, body); !shown)
        base::log_warn(kNotifyTarget, "desktop notification failed: {}", shown.error());
    });
    return {};
  };
}

Dispatcher::Dispatcher(DispatcherParts parts) : core_(std::make_shared<Core>()) {
  core_->parts = std::move(parts);
  // Dispatch locks the queue without a null check, so there has to be one.
  if (!core_->parts.quiet) core_->parts.quiet = std::make_shared<QuietQueue>();
}
Dispatcher::~Dispatcher() = default;

std::size_t Dispatcher::unsent_rollup() const {
  std::lock_guard lock(core_->rollup_mutex);
  return core_->unsent;
}

void Dispatcher::dispatch(const Settings& settings, std::string title, std::string body, bool urgent) {
  auto& c = *core_;
  const auto now = c.now();
  const int hour = c.parts.local_hour ? c.parts.local_hour(now) : system_local_hour(now);
  if (!urgent && in_quiet_hours(settings, hour)) {
    base::log_debug(kAppTarget, "quiet hours: holding push {}", title);
    std::lock_guard lock(c.parts.quiet->mutex);
    // When the queue is full the new alert is discarded and the older ones stay.
    if (c.parts.quiet->entries.size() < kQuietQueueLimit) c.parts.quiet->entries.emplace_back(title, body);
    return;
  }
  const auto channels = ChannelConfig::from(settings);
  if (!urgent && settings.alert_rollup_threshold != 0) {
    std::lock_guard lock(c.rollup_mutex);
    const std::uint64_t window_min = std::max<std::uint64_t>(settings.alert_rollup_window_min, 1);
    // The cap keeps the conversion to milliseconds in age's comparison from overflowing on a huge
    // setting.
    const auto w = std::chrono::minutes(std::min<std::uint64_t>(window_min, 1'000'000'000));
    // At least 2, so a lone alert is not turned into a summary; a threshold of 1 acts as 2.
    const std::size_t limit = std::max<std::uint64_t>(settings.alert_rollup_threshold, 2);
    while (!c.window.empty() && age(c.window.front().first, now) > w) c.window.pop_front();
    c.window.emplace_back(now, title);
    // Below the limit the burst is over: the state is reset, this alert goes out singly, and the
    // next burst gets its first summary at once.
    if (c.window.size() < limit) {
      c.batch.clear();
      c.last_summary.reset();
      c.unsent = 0;
    } else {
      c.batch.push_back(title);
      c.flush_channels = channels;
      c.flush_window_min = window_min;
      // A last summary in the future means the clock was set back; it counts as inside the gap.
      if (c.last_summary && (*c.last_summary > now || now - *c.last_summary < kSummaryGap)) {
        ++c.unsent;
        c.schedule_flush_locked(now);
        return;
      }
      c.last_summary = now;
      c.unsent = 0;
      body = rollup_summary(c.batch, c.window.size(), window_min);
      title = "Multiple alerts";
    }
  }
  c.send(channels, title, body, urgent);
}

}  // namespace gustline
