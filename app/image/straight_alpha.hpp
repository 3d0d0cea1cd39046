#pragma once
// Premultiplied pixels (as the image decoders and painters hand them over)
// back to straight alpha, as the UI toolkit blends its textures.

#include "app/image/image.hpp"

namespace gustline {

RgbaImage straight_alpha(RgbaImage image);

}  // namespace gustline
