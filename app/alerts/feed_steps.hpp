#pragma once
// Steps of the frame's pass over finished layer results that have rules of
// their own: the ProbSevere detections offered to the rules, the two caches of
// archived lists keyed by time, the order of damage surveys, and the map of
// flight restrictions.

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/alerts/rules.hpp"
#include "dezova/feeds/reports/damage_surveys.hpp"

namespace gustline {

// The probability after the first "Severe:" of a ProbSevere detail (up to the
// next "Severe:"), trimmed: its leading ASCII digits; none without either.
std::optional<double> probsevere_severe_percent(std::string_view detail);

// One detection per feature with a probability and a ring: the value, and the
// mean of the first ring's points ((0, 0) for an empty ring).
std::vector<TriggerDetection> probsevere_detections(const std::vector<dezova::GeoFeature>& features);

// When an enabled rule has the ProbSevere trigger, offers the detections of
// the objects to the rules; otherwise builds nothing.
void evaluate_probsevere_rules(RuleContext& ctx, const std::vector<dezova::GeoFeature>& features);

// Lists filed by a time key, the least recently filed or read one evicted
// when a new key arrives at capacity.
template <class T, class Key = std::uint64_t>
class TimeKeyedCache {
 public:
  explicit TimeKeyedCache(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  void file(Key key, T value) {
    if (auto it = entries_.find(key); it != entries_.end()) {
      it->second.first = std::move(value);
      touch(it);
      return;
    }
    if (entries_.size() >= capacity_) {
      entries_.erase(order_.back());
      order_.pop_back();
    }
    order_.push_front(key);
    entries_.emplace(key, std::pair{std::move(value), order_.begin()});
  }
  // Reading makes the key the most recent.
  const T* get(Key key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    touch(it);
    return &it->second.first;
  }
  const T* peek(Key key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second.first;
  }
  std::size_t size() const { return entries_.size(); }

 private:
  using Entries = std::map<Key, std::pair<T, typename std::list<Key>::iterator>>;
  void touch(typename Entries::iterator it) { order_.splice(order_.begin(), order_, it->second.second); }

  std::size_t capacity_;
  std::list<Key> order_;  // most recent first
  Entries entries_;
};

// Files a result under its key and clears the pending-request marker when the
// marker asked for that key.
template <class T, class Key>
void file_archived(TimeKeyedCache<T, Key>& cache, std::optional<Key>& pending, std::type_identity_t<Key> key,
                   T value) {
  cache.file(key, std::move(value));
  if (pending == key) pending.reset();
}

// Highest EF rating first; an unrated survey counts as EF0; equal ratings keep
// their order.
void sort_damage_surveys(std::vector<dezova::DamageTrack>& surveys);

// Every restriction of the payload replaces the one stored under its
// identifier; restrictions are never removed here.
void merge_flight_restrictions(std::map<std::string, dezova::GeoFeature>& stored,
                               std::vector<std::pair<std::string, dezova::GeoFeature>> arrived);

}  // namespace gustline
