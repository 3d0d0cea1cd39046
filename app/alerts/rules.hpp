#pragma once
// The alert rule engine and its firing step. A caller offers the detections of
// one evaluation (radar signatures of a new volume, ProbSevere objects, cells
// of a lightning grid, a newly seen warning); the engine picks, for every
// enabled rule that matches, the detection that stands for the match, tests
// the rule's corroborating conditions against what was seen in the last
// fifteen minutes, and fires it: cooldown, texts, snapshot caption,
// notification, sound and the recent-alerts entry.
//
// The engine owns no clock or channel: a RuleContext names the settings, the
// state it keeps, the clock (wall time), the local hour and where
// notifications and sounds go, so tests drive it on a virtual clock.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/notify/quiet_hours.hpp"
#include "app/settings/settings.hpp"
#include "base/clock.hpp"
#include "dezova/features/geo_feature.hpp"

namespace gustline {

namespace rule_trigger = dezova::rule_trigger;

// A detection offered to the engine: an optional value in the trigger's unit
// and its position in degrees.
struct TriggerDetection {
  std::optional<double> value;
  double lon = 0;
  double lat = 0;
};

// An entry of the recent-detections list.
struct RuleDetection {
  TriggerDetection detection;
  RuleTrigger trigger;
  base::SysTime seen;
};

// The same, with its age in minutes at the time of one evaluation.
struct AgedDetection {
  TriggerDetection detection;
  RuleTrigger trigger;
  double age_min = 0;
};

// A saved place as the rules and the lightning alarm see it.
struct AlertPlace {
  std::string id;
  std::string name;
  double lon = 0;
  double lat = 0;
  double radius_mi = 0;
};

struct RecentAlert {
  std::string key;
  std::string text;
  base::SysTime at;
};

// Fire times by rule key. Keys are few in practice (rules times places), but
// a settings file can name any number of them: past the limit the key that
// fired longest ago (whose cooldown has almost surely passed) makes room.
class RuleCooldowns {
 public:
  explicit RuleCooldowns(std::size_t limit = 4096) : limit_(limit) {}
  std::optional<base::SysTime> find(const std::string& key) const;
  void record(const std::string& key, base::SysTime at);
  std::size_t size() const { return times_.size(); }

 private:
  std::size_t limit_;
  std::map<std::string, base::SysTime, std::less<>> times_;
};

// The identities of warnings already handled. Warnings leave the feed within
// hours, so past the limit the oldest identities are forgotten first.
class SeenSet {
 public:
  explicit SeenSet(std::size_t limit = 20000) : limit_(limit) {}
  // True when the identity was new (and is now remembered).
  bool insert(const std::string& identity);
  bool contains(const std::string& identity) const { return set_.contains(identity); }
  std::size_t size() const { return set_.size(); }
  const std::unordered_set<std::string>& items() const { return set_; }

 private:
  std::size_t limit_;
  std::unordered_set<std::string> set_;
  std::deque<std::string> order_;
};

// What the engine keeps between evaluations (lives with the application record).
struct RuleState {
  std::vector<RuleDetection> recent_detections;
  RuleCooldowns cooldowns;
  std::vector<RecentAlert> recent_alerts;
  std::optional<std::string> pending_snapshot_caption;
};

using Notify = std::function<void(const std::string& title, const std::string& body, bool urgent)>;
using PlaySound = std::function<void(const AlertSound& sound, float volume)>;
using LocalHour = std::function<int(base::SysTime)>;

struct RuleContext {
  const Settings& settings;
  RuleState& state;
  const base::Clock& clock;
  LocalHour local_hour;
  Notify notify;
  PlaySound play_sound;
  std::optional<std::array<double, 2>> gps;  // (lon, lat), when a fix is held
};

// --- places and labels ---------------------------------------------------------

bool rule_area_contains_point(const RulePlace& place, double lon, double lat, const Settings& settings);
std::string area_label_for_rule(const RulePlace& place, const std::vector<Marker>& markers);
std::string_view trigger_label(const RuleTrigger& trigger);
// The rule's name when it holds anything but white space, else its trigger's label.
std::string alert_rule_display_name(const AlertRule& rule);
std::vector<AlertPlace> snapshot_saved_places(const Settings& settings,
                                              const std::optional<std::array<double, 2>>& gps);

// --- recent detections -----------------------------------------------------------

// Drops entries 900 s old or older (future ones stay), then records the
// detections with the trigger and now.
void prune_stale_rule_events(RuleState& state, const RuleTrigger& trigger,
                             const std::vector<TriggerDetection>& detections, base::SysTime now);
std::vector<AgedDetection> clone_rule_detections(const std::vector<RuleDetection>& recent, base::SysTime now);
bool has_corroborating_detection(const std::vector<AgedDetection>& aged, const TriggerDetection& chosen,
                                 const RuleCondition& condition);

// --- evaluation ---------------------------------------------------------------

// The four radar detector results of one volume; the rotation values in knots.
struct RadarDetections {
  std::vector<TriggerDetection> tds, tbss, zdr_columns, rotation;
};

// `site` is the pane's radar position (lon, lat), when known: the candidate
// nearest to it stands for the match.
void evaluate_radar_rules(RuleContext& ctx, const std::optional<std::array<double, 2>>& site,
                          const RadarDetections& detections);
void evaluate_detection_rules(RuleContext& ctx, const RuleTrigger& trigger,
                              const std::vector<TriggerDetection>& detections);
void evaluate_warning_rules(RuleContext& ctx, const dezova::GeoFeature& warning);

// The grid form for the lightning triggers: every finite cell above 0 at its
// centre, rows from the north edge, each from the west.
struct CellGrid {
  std::size_t nx = 0, ny = 0;
  double west = 0, east = 0, north = 0, south = 0;
  std::vector<float> values;
};
std::vector<TriggerDetection> grid_detections(const CellGrid& grid);

// --- firing ---------------------------------------------------------------------

void upsert_recent_alert(RuleState& state, const std::string& key, const std::string& text,
                         base::SysTime now);
// A warning's notice names what it is, where (the rule's place, and the
// warning's own area) and until when: "Tornado Warning for Oklahoma, OK
// until May 20, 4:35 PM CDT", or "Tornado Warning at Home: Oklahoma, OK until ...".
std::string warning_notice_body(const std::string& event, const RulePlace& place, const std::string& label,
                                const dezova::AlertInfo& alert, const Settings& settings);
void fire_alert_rule(RuleContext& ctx, const AlertRule& rule, bool has_value, double value,
                     const std::optional<std::string>& event, const dezova::AlertInfo* alert = nullptr);

}  // namespace gustline
