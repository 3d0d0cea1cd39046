/*
 * Pins down the key that ties alert messages about one event together. A table of VTEC texts goes
 * through alert_event_key, with the alert id held at urn:alert:1, so a key that falls back to the
 * id is easy to tell from one built out of office, phenomenon, significance, number and year.
 */
#include "dezova/feeds/alerts/event_key.hpp"

#include <gtest/gtest.h>

namespace dezova {
namespace {

AlertInfo alert(std::string id, std::optional<std::string> vtec) {
  AlertInfo a;
  a.id = std::move(id);
  a.vtec = std::move(vtec);
  return a;
}

TEST(AlertEventKey, LaterMessagesShareTheFirstOnesKeyAndUpgradesGetTheirOwn) {
  // An UPG line keeps the usual key but adds # and the alert id, so it cannot equal the key of a
  // NEW line with the same number.
  const struct {
    std::optional<std::string> vtec;
    std::string key;
  } cases[] = {
      {"/O.NEW.KOUN.SV.W.0123.250101T0000Z-250101T0100Z/", "KOUN.SV.W.0123.2025"},
      {"/O.CON.KOUN.SV.W.0123.250101T0000Z-250101T0100Z/", "KOUN.SV.W.0123.2025"},
      {"/O.EXT.KOUN.SV.W.0123.250101T0000Z-250101T0130Z/", "KOUN.SV.W.0123.2025"},
      {"/O.CAN.KOUN.SV.W.0123.250101T0000Z-250101T0100Z/", "KOUN.SV.W.0123.2025"},
      {"/O.NEW.KTSA.TO.W.0007.240520T2100Z-240520T2145Z/", "KTSA.TO.W.0007.2024"},
      // A begin time of zeros: the year is the end time's.
      {"/O.EXT.KOUN.TO.A.0150.000000T0000Z-260402T0300Z/", "KOUN.TO.A.0150.2026"},
      {"/O.UPG.KOUN.SV.A.0088.250101T0000Z-250101T0400Z/", "KOUN.SV.A.0088.2025#urn:alert:1"},
      // A test line is no event; the operational line after it is.
      {"/T.NEW.KOUN.TO.W.0001.250101T0000Z-250101T0100Z/\n/O.NEW.KOUN.TO.W.0002.250101T0000Z-250101T0100Z/",
       "KOUN.TO.W.0002.2025"},
      {std::nullopt, "urn:alert:1"},
      {"", "urn:alert:1"},
      {"not a vtec line", "urn:alert:1"},
  };
  // The VTEC text is printed on failure because the rows share one assertion.
  for (const auto& c : cases)
    EXPECT_EQ(alert_event_key(alert("urn:alert:1", c.vtec)), c.key) << c.vtec.value_or("(none)");
}

}  // namespace
}  // namespace dezova
