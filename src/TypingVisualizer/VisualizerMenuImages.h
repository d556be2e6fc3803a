#pragma once

#include "Core/VisualizerPosition.h"
#include "Core/VisualizerTheme.h"

#include <QIcon>

// The small pictures beside the menu's position and theme entries: the same drawings as the
// pickers, rendered once per key and per light or dark scheme at the main screen's pixel ratio (2
// with no screen) and kept for the life of the process, so that a menu built again after the
// desktop turned dark gets images drawn for a dark menu. Main thread only.
namespace VisualizerPositionImage {

inline constexpr QSizeF iconSize{24, 16};
inline constexpr QSizeF followCursorSize{16, 14};
inline constexpr double followCursorSymbolPoints = 11.0;

// The follow-cursor image is a mask that the menu colours like its text; the others keep their
// own colours.
QIcon image(VisualizerPosition position);

} // namespace VisualizerPositionImage

namespace VisualizerThemeImage {

inline constexpr QSizeF size{20, 14};

QIcon image(VisualizerTheme theme);

} // namespace VisualizerThemeImage
