#include "app/ui/first_run/first_run_view.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "base/ascii.hpp"

namespace gustline {

std::vector<const dezova::RadarSite*> first_run_site_rows(std::string_view query) {
  const std::string q = base::ascii_uppercase(query);
  const auto sites = dezova::nexrad_sites();
  // The table runs state by state, but a few rows (KAKQ in Virginia, KAPX in
  // Michigan) sit among another state's: each row goes with its own state,
  // whose place in the list is where that state's rows end in the table.
  std::map<std::string_view, std::size_t> state_end;
  for (std::size_t i = 0; i < sites.size(); ++i) state_end[sites[i].state] = i;
  // Alaska's radars are listed twice, under their own P id and a K alias at
  // the same place: the welcome names each radar once, by its own id.
  const auto alias = [&](const dezova::RadarSite& s) {
    if (s.id.size() != 4 || s.id[0] != 'K') return false;
    return std::any_of(sites.begin(), sites.end(), [&](const dezova::RadarSite& o) {
      return o.id.size() == 4 && o.id[0] == 'P' && o.id.substr(1) == s.id.substr(1) && o.lat == s.lat &&
             o.lon == s.lon;
    });
  };
  std::vector<const dezova::RadarSite*> rows;
  std::set<std::string_view> listed;
  for (const auto& s : sites) {
    // The table repeats a row or two (KCCX): each radar once.
    if (alias(s) || listed.contains(s.id)) continue;
    listed.insert(s.id);
    if (q.empty() || base::ascii_uppercase(s.id).find(q) != std::string::npos ||
        base::ascii_uppercase(s.name).find(q) != std::string::npos || base::ascii_uppercase(s.state).find(q) != std::string::npos)
      rows.push_back(&s);
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const dezova::RadarSite* a, const dezova::RadarSite* b) {
    return state_end.at(a->state) < state_end.at(b->state);
  });
  return rows;
}

std::string first_run_row_text(const dezova::RadarSite& s) {
  return std::string(s.id) + "  \u2014  " + std::string(s.name) + ", " + std::string(s.state);
}

}  // namespace gustline
