/*
 * Holds the parts of verification that need no window state: the task that fetches the scores, the
 * clean-up of a typed office, the office behind a radar and the time span of a day. The clean-up
 * is shared, so typed offices and radar names are compared in the same trimmed capital form.
 */
#include "app/ui/verification/verification_work.hpp"

#include "base/ascii.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {

// Owns its channel and client through shared pointers, so both outlive a form that has moved on. A
// failure travels through the channel like a success, as the result's error.
void run_verification_task(std::shared_ptr<base::Channel<VerificationReply>> sender, std::string office,
                           std::shared_ptr<const base::HttpClient> client, base::UtcTime begin, base::UtcTime end) {
  sender->send(dezova::fetch_warning_verification(*client, office, begin, end));
}

std::string verification_office(std::string_view typed) {
  std::string office(dezova::trim_whitespace(typed));
  for (char& c : office) c = base::ascii_upper(c);
  return office;
}

namespace {

// The radars whose name is not their office's, and the office that runs
// each (a military or airfield site, or one placed away from the office).
constexpr std::pair<std::string_view, std::string_view> kRadarOffices[] = {
    {"KABX", "ABQ"}, {"KAMX", "MFL"}, {"KATX", "SEW"}, {"KBBX", "STO"}, {"KBHX", "EKA"}, {"KBYX", "KEY"},
    {"KCBX", "BOI"}, {"KCCX", "CTP"}, {"KCLX", "CHS"}, {"KCXX", "BTV"}, {"KDAX", "STO"}, {"KDFX", "EWX"},
    {"KDGX", "JAN"}, {"KDIX", "PHI"}, {"KDYX", "SJT"}, {"KEMX", "TWC"}, {"KENX", "ALY"}, {"KEOX", "TAE"},
    {"KESX", "VEF"}, {"KEVX", "MOB"}, {"KFCX", "RNK"}, {"KFDR", "OUN"}, {"KFSX", "FGZ"}, {"KFTG", "BOU"},
    {"KFWS", "FWD"}, {"KGJX", "GJT"}, {"KGRK", "FWD"}, {"KGWX", "MEG"}, {"KHDX", "EPZ"}, {"KHPX", "PAH"},
    {"KHTX", "HUN"}, {"KICX", "SLC"}, {"KINX", "TSA"}, {"KIWA", "PSR"}, {"KJGX", "FFC"}, {"KLGX", "SEW"},
    {"KLNX", "LBF"}, {"KLTX", "ILM"}, {"KLVX", "LMK"}, {"KMAX", "MFR"}, {"KMBX", "BIS"}, {"KMSX", "MSO"},
    {"KMTX", "SLC"}, {"KMUX", "MTR"}, {"KMVX", "FGF"}, {"KMXX", "BMX"}, {"KNKX", "SGX"}, {"KNQA", "MEG"},
    {"KPOE", "LCH"}, {"KPUX", "PUB"}, {"KRAX", "RAH"}, {"KRTX", "PQR"}, {"KSFX", "PIH"}, {"KSOX", "SGX"},
    {"KSRX", "TSA"}, {"KTLH", "TAE"}, {"KTLX", "OUN"}, {"KTWX", "TOP"}, {"KUDX", "UNR"}, {"KUEX", "GID"},
    {"KVAX", "TAE"}, {"KVBX", "LOX"}, {"KVNX", "OUN"}, {"KVTX", "LOX"}, {"KVWX", "PAH"}, {"KYUX", "PSR"},
};

}  // namespace

std::string radar_site_office(std::string_view site) {
  const std::string id = verification_office(site);
  // The table goes first because the rule below would be wrong for these radars: KTLX would give
  // "TLX" instead of "OUN".
  for (const auto& [radar, office] : kRadarOffices)
    if (radar == id) return std::string(office);
  // The length test must precede front(), which is undefined on an empty string. A known site that
  // passes loses its K, KLOT giving "LOT"; others yield an empty office.
  if (id.size() != 4 || id.front() != 'K' || !dezova::find_radar_site(id) || !dezova::is_not_tdwr_or_dwd_site(id))
    return {};
  return id.substr(1);
}

base::Result<std::pair<base::UtcTime, base::UtcTime>> verification_day_span(std::chrono::year_month_day day) {
  const auto begin = base::utc_day_start(day);
  if (!begin) return base::fail(begin.error());
  // Stepping through sys_days carries over month and year ends: 2013-05-31 is followed by
  // 2013-06-01.
  const auto end = base::utc_day_start(std::chrono::sys_days(day) + std::chrono::days(1));
  if (!end) return base::fail(end.error());
  return std::pair{*begin, *end};
}

}  // namespace gustline
