/*
 * Holds the texts of the colour tables as compile-time views and lists them in one array.
 * builtin_color_table_text picks an entry by its index in kMoments, and parse_pal_color_table
 * reads it when the built-in list is first built, so a malformed line shows up at run time, not
 * when compiling. The array must keep the order of kMoments: two swapped entries would still
 * parse, but colour the wrong moment.
 */
#pragma once
// The texts of the built-in colour tables, in the same ".pal" format users
// write, so they go through the one parser. Internal to the colour-map module.

#include <array>
#include <string_view>

#include "dezova/radar/moment.hpp"

namespace gustline {

// The gradient runs from 10 to the colour of the 35 stop, where the flat bands begin: 47 falls in
// the 45 band and gets 240 170 0. Below 10 there is no colour.
inline constexpr std::string_view kBuiltinRef = R"(; Gustline reflectivity
; A dark-to-green gradient for light echoes, then flat 5 dBZ bands so that
; storm cores read as steps rather than a blur.
Product: BR
Units: dBZ
Step: 5
Color: 10 30 50 90 20 180 60
SolidColor: 35 20 140 30
SolidColor: 40 240 230 0
SolidColor: 45 240 170 0
SolidColor: 50 255 100 0
SolidColor: 55 220 0 0
SolidColor: 60 150 0 0
SolidColor: 65 255 0 255
SolidColor: 70 160 90 230
)";

// Scale divides the stops and the step alike, so 70 knots is stored as about 36.03 and the step of
// 10 as about 5.15.
inline constexpr std::string_view kBuiltinVel = R"(; Gustline velocity, written in knots
; Green toward the radar, red away, grey near zero.
Product: BV
Units: KTS
Step: 10
Scale: 1.9426
Color: -120 150 0 200
Color: -70 0 70 230
Color: -30 0 210 110
Color: -5 40 110 50
Color: 0 120 120 120
Color: 30 160 40 40
Color: 70 255 80 60
Color: 120 255 230 130
)";

// The last band has no upper end: 30 and everything above it is red.
inline constexpr std::string_view kBuiltinSw = R"(; Gustline spectrum width
Product: SW
Units: m/s
Step: 5
RF: 128 128 128
SolidColor: 0 40 40 60
SolidColor: 4 0 120 200
SolidColor: 8 0 200 120
SolidColor: 14 230 230 0
SolidColor: 20 230 120 0
SolidColor: 30 230 0 0
)";

inline constexpr std::string_view kBuiltinZdr = R"(; Gustline differential reflectivity
Product: ZDR
Units: dB
Step: 2
RF: 128 128 128
SolidColor: -7.9 60 60 60
SolidColor: -2 0 0 200
SolidColor: 0 0 200 200
SolidColor: 1 0 200 0
SolidColor: 2 230 230 0
SolidColor: 4 230 120 0
SolidColor: 6 230 0 0
)";

inline constexpr std::string_view kBuiltinPhi = R"(; Gustline differential phase
Product: PHI
Units: deg
Step: 60
RF: 128 128 128
SolidColor: 0 40 0 80
SolidColor: 60 0 0 230
SolidColor: 120 0 200 200
SolidColor: 180 0 200 0
SolidColor: 240 230 230 0
SolidColor: 300 230 120 0
SolidColor: 360 230 0 0
)";

inline constexpr std::string_view kBuiltinKdp = R"(; Gustline specific differential phase
; Negative KDP stays grey: it marks noise or non-meteorological scatter, not rain.
Product: KDP
Units: deg/km
Step: 1
RF: 128 128 128
SolidColor: -2 60 60 60
SolidColor: -0.5 90 90 90
SolidColor: 0 0 0 140
SolidColor: 0.5 0 120 200
SolidColor: 1 0 200 200
SolidColor: 1.5 0 200 0
SolidColor: 2.5 230 230 0
SolidColor: 4 230 120 0
SolidColor: 6 230 0 0
SolidColor: 8 250 0 250
)";

// Scale 100 stores 96 as 0.96. The last line carries two colours: the gradient from 96 arrives at
// the first, and values from 1.0 upward get the second, since no stop follows.
inline constexpr std::string_view kBuiltinRho = R"(; Gustline correlation coefficient, written in percent
; Low values (debris, mixed targets) dark, pure rain near 100 % bright.
Product: CC
Units: %
Scale: 100
Step: 4
Color: 20 20 20 40
Color: 24 40 20 80
Color: 28 60 30 120
Color: 32 80 40 150
Color: 36 100 60 170
Color: 40 60 80 200
Color: 44 30 100 220
Color: 48 20 130 230
Color: 52 20 160 220
Color: 56 20 190 200
Color: 60 30 200 160
Color: 64 40 200 110
Color: 68 80 210 60
Color: 72 140 220 40
Color: 76 200 220 30
Color: 80 240 200 30
Color: 84 245 160 30
Color: 88 240 110 30
Color: 92 220 60 40
Color: 96 200 30 80
Color: 100 230 120 230 255 200 255
)";

// In the moments table's order; each is named by its row's colour-table slug.
inline constexpr std::array<std::string_view, dezova::kMomentCount> kBuiltinTableTexts = {
    kBuiltinRef, kBuiltinVel, kBuiltinSw, kBuiltinZdr, kBuiltinPhi, kBuiltinKdp, kBuiltinRho,
};

}  // namespace gustline
