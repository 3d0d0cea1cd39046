#pragma once
// The one writer of the record for the window chrome: the pill's choices on
// the panel's state, its Alerts tab and the site dialog, and the caption
// stamp's countdown. What the chrome asks of the window shell is no
// record's: the frame hands it on as a value.

#include "app/ui/chrome/chrome_body.hpp"

namespace gustline {

struct AppMapState;
struct AppUi;

void apply_pill_outcome(AppUi& app, AppMapState& map, const PillOutcome& outcome);

// A frame the caption card was drawn counts down the captioned capture's
// wait; when it is over the capture goes to the user's slot, so the card is
// on screen in the frame read back.
void apply_caption_stamp_outcome(AppUi& app, const CaptionStampOutcome& outcome);

}  // namespace gustline
