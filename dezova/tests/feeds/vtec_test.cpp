/*
 * Checks how a warning's VTEC line is found in a product's text and how its action code is
 * classified. The first test runs whole texts through the reader and compares every field of the
 * result, and the second maps action codes one by one.
 */
#include <gtest/gtest.h>

#include "dezova/feeds/vtec.hpp"

namespace {

using dezova::VtecAction;
using dezova::VtecCode;

TEST(VtecLine, FirstOperationalLineOfAProduct) {
  // An empty want means that no usable line exists. Broken lines are skipped, not fatal: in the
  // fourth text two malformed ones precede KOUN's 0045, which also wins over the later KLOT line.
  // The number 65536 is refused, one more than 16 bits hold. Years come from two digits, so 240520
  // gives 2024, and a line with both times zeroed has no year and is refused.
  struct Case {
    const char* text;
    std::optional<VtecCode> want;
  } cases[] = {
      {"WUUS54 KOUN 202100\n/O.NEW.KOUN.TO.W.0045.240520T2100Z-240520T2145Z/\n",
       VtecCode{"KOUN", "TO", "W", 45, 2024, VtecAction::New}},
      // A test product is passed over for the operational line after it.
      {"/T.NEW.KOUN.TO.W.0001.240520T2100Z-240520T2145Z/\r\n/O.CON.KOUN.SV.W.0102.240520T2100Z-240520T2145Z/",
       VtecCode{"KOUN", "SV", "W", 102, 2024, VtecAction::Continued}},
      // No begin time: the year comes from the end time; indented, no closing slash.
      {"   /O.EXT.KTSA.FF.W.0007.000000T0000Z-250101T0300Z",
       VtecCode{"KTSA", "FF", "W", 7, 2025, VtecAction::Extended}},
      {"/O.00AB/\n/O.NEW.KOUN.TO.W.00AB.240520T2100Z-240520T2145Z/\n/O.NEW.KOUN.TO.W.0045.240520T2100Z/\n"
       "/O.EXP.KLOT.WS.A.0003.231212T0000Z-231213T0000Z/",
       VtecCode{"KOUN", "TO", "W", 45, 2024, VtecAction::New}},
      {"/O.NEW.KOUN.TO.W.0045.240520T2100Z/", VtecCode{"KOUN", "TO", "W", 45, 2024, VtecAction::New}},
      {"/O.NEW.KOUN.TO.W.0045/", std::nullopt},
      {"/O.NEW.KOUN.TO.W.65536.240520T2100Z-240520T2145Z/", std::nullopt},
      {"/O.NEW.KOUN.TO.W.0045.000000T0000Z-000000T0000Z/", std::nullopt},
      {"no vtec here", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(dezova::read_vtec_line(c.text), c.want) << c.text;
}

TEST(VtecLine, ActionCodes) {
  // Codes match whole and in capitals, so "new" and "NEWS" are Other, and EXT, EXA and EXB share
  // one action.
  struct {
    const char* text;
    VtecAction action;
  } rows[] = {{"NEW", VtecAction::New},      {"CON", VtecAction::Continued}, {"EXT", VtecAction::Extended},
              {"EXA", VtecAction::Extended}, {"EXB", VtecAction::Extended},  {"CAN", VtecAction::Ended},
              {"EXP", VtecAction::Ended},    {"UPG", VtecAction::Upgraded},  {"COR", VtecAction::Other},
              {"ROU", VtecAction::Other},    {"new", VtecAction::Other},     {"NEWS", VtecAction::Other}};
  for (const auto& r : rows) EXPECT_EQ(dezova::vtec_action_code(r.text), r.action) << r.text;
}

}  // namespace
