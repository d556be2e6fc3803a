#pragma once

class QScreen;

namespace ImageScale {

// The pixel ratio to draw images at for `screen`: its device pixel ratio, or 2 with no screen,
// so that images made before any screen exists stay sharp on a dense one.
double forScreen(const QScreen* screen);
// The same for the primary screen.
double mainScreen();

} // namespace ImageScale
