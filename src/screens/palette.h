#pragma once

#include "formtable.h"

// The colours and named fonts the windows share, as their tables use them.
namespace screens {

inline constexpr QRgb kLightGrey = bgr(0x00E0E0E0);
inline constexpr QRgb kLightOrange = bgr(0x0080C0FF);
inline constexpr QRgb kLightPink = bgr(0x00C0C0FF);
inline constexpr QRgb kLightGreen = bgr(0x0080FF80);
inline constexpr QRgb kLightRed = bgr(0x008080FF);
inline constexpr QRgb kLightYellow = bgr(0x00C0FFFF);

inline constexpr FontFace kTahoma{"Tahoma", 9.75};
inline constexpr FontFace kArialBold{"Arial", 9.75, true};

} // namespace screens
