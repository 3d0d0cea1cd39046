/*
 * Finds a radar site's time zone by scanning packed identifier lists, one string per zone, and
 * then the German site table, whose rows all share one zone. The zone names returned are string
 * literals, so they stay valid however long the caller keeps them and do not depend on the text
 * passed in.
 */
#include "dezova/features/radar_time_zones.hpp"

#include "base/ascii.hpp"
#include "dezova/features/radar_sites.hpp"

namespace dezova {
namespace {

struct ZoneSites {
  std::string_view zone;
  // The lookup steps through this by position: identifier n starts at byte 5n. A doubled or
  // missing blank, also where two literals join, would shift all later identifiers out of reach.
  std::string_view ids;  // four-letter identifiers, one blank apart
};

// 200 identifiers of NEXRAD and TDWR radars in 13 zones.
constexpr ZoneSites kZones[] = {
    {"America/Sitka", "KACG PACG"},
    {"America/Anchorage", "KABC KAIH KAKC PABC PAEC PAHG PAIH PAKC"},
    {"Pacific/Honolulu", "PHKI PHKM PHMO PHWA"},
    {"Pacific/Guam", "PGUA"},
    {"America/Puerto_Rico", "TJUA TSJU"},
    {"America/Los_Angeles",
     "KATX KOTX KMAX KPDT KRTX KESX KLRX KRGX KBBX KDAX KEYX KHNX KMUX KNKX KSOX KVBX KVTX TLAS"},
    {"America/Phoenix", "KEMX KFSX KIWA KYUX TPHX"},
    {"America/Boise", "KCBX KSFX"},
    {"America/Denver",
     "KBLX KGGW KMSX KTFX KCYS KRIW KICX KMTX KFTG KGJX KPUX KABX KFDX KHDX KGLD KUDX KEPZ TDEN TSLC"},
    {"America/Chicago",
     "KABR KFSD KBIS KMBX KMVX KLNX KOAX KUEX KDDC KICT KTWX KFDR KINX KTLX KVNX KAMA KBRO KCRP KDFX KDYX "
     "KEWX KFWS KGRK KHGX KLBB KMAF KSJT KDLH KMPX KARX KGRB KMKX KDMX KDVN KILX KLOT KEAX KLSX KSGF KLZK "
     "KSRX KLCH KLIX KPOE KSHV KDGX KGWX KBMX KEOX KHTX KMOB KMXX KNQA KOHX KHPX KPAH KVWX KEVX TDAL TDFW "
     "THOU TIAH TOKC TTUL TMCI TSTL TMSP TMKE TMDW TORD TMEM TBNA TMSY"},
    {"America/Indiana/Indianapolis", "KIND KIWX TIDS"},
    {"America/Detroit", "KAPX KDTX KGRR KMQT TDTW"},
    {"America/New_York",
     "KCBW KGYX KBOX KCXX KBGM KBUF KENX KOKX KTYX KCCX KDIX KPBZ KCLE KILN KRLX KAKQ KFCX KLWX KLTX KMHX "
     "KRAX KCAE KCLX KGSP KFFC KJGX KVAX KAMX KBYX KJAX KMLB KTBW KTLH KJKL KLVX KMRX TSDF TCMH TCVG TDAY "
     "TLVE TPIT TPHL TEWR TJFK TBOS TADW TBWI TDCA TIAD TCLT TRDU TATL TFLL TMCO TMIA TPBI TTPA"},
};

}  // namespace

// Lower-case letters do not match the packed lists, unlike in find_radar_site, so a caller has to
// pass WSR-88D and TDWR identifiers in capitals.
std::optional<std::string_view> radar_site_code_lookup(std::string_view id) {
  // For PHWA the offsets 0, 5, 10 and 15 are tried in the 19-byte Honolulu list; 15 + 4 just fits,
  // so the last entry needs no blank after it.
  if (id.size() == 4) {
    for (const auto& z : kZones)
      for (std::size_t at = 0; at + 4 <= z.ids.size(); at += 5)
        if (z.ids.substr(at, 4) == id) return z.zone;
  }
  if (id.size() > 15) return std::nullopt;
  // Four-letter identifiers that missed above are tried here as well.
  for (const auto& site : dwd_sites())
    if (base::ascii_iequals(site.id, id)) return std::string_view("Europe/Berlin");
  return std::nullopt;
}

}  // namespace dezova
