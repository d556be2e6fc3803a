#pragma once

#include "Core/SoundProfileID.h"

#include <QIcon>

// The menu's swatch image of each switch profile: drawn once per profile and colour scheme at the
// main screen's pixel ratio (2 with no screen), in its own colours, with a hairline edge in the
// separator colour where it would not stand out from the menu, and kept for the life of the
// process. Main thread only.
namespace SwitchSwatchImage {

QIcon image(SoundProfileID profile);

// The one swatch of every sound pack: a neutral grey with a waveform.
QIcon soundPackImage();
inline constexpr Color soundPackColor{0.56, 0.57, 0.60, 1.0};

} // namespace SwitchSwatchImage
