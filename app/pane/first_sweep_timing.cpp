#include "app/pane/first_sweep_timing.hpp"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "base/process_wide.hpp"

namespace gustline {
namespace {

struct Waiting {
  std::string site;
  std::uint64_t generation = 0;
  std::chrono::steady_clock::time_point chosen;
  bool handed = false;
};

// Wall time on purpose: it is what the user waits, told and never acted on.
struct Choices {
  std::mutex mutex;
  std::vector<Waiting> waiting;
};

// A choice nobody's sweep ever answers (a site with no data) is forgotten
// once a few newer ones wait.
constexpr std::size_t kWaitingKept = 8;

}  // namespace

void note_site_chosen(std::string_view site, std::uint64_t generation) {
  Choices& c = base::process_wide<Choices>();
  std::lock_guard lock(c.mutex);
  c.waiting.push_back({std::string(site), generation, std::chrono::steady_clock::now(), false});
  if (c.waiting.size() > kWaitingKept) c.waiting.erase(c.waiting.begin());
}

void note_sweep_to_map(std::string_view site, std::uint64_t generation) {
  Choices& c = base::process_wide<Choices>();
  std::lock_guard lock(c.mutex);
  for (Waiting& w : c.waiting)
    if (w.generation == generation && w.site == site) w.handed = true;
}

void tell_first_sweeps_drawn() {
  Choices& c = base::process_wide<Choices>();
  std::lock_guard lock(c.mutex);
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(c.waiting, [&](const Waiting& w) {
    if (!w.handed) return false;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - w.chosen).count();
    base::log_info("gustline::app", "radar: {} chosen, first sweep on screen after {} ms", w.site, ms);
    return true;
  });
}

}  // namespace gustline
