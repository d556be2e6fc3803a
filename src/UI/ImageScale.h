#pragma once

class QPainter;
class QScreen;

namespace ImageScale {

// The pixel ratio to draw images at for `screen`: its device pixel ratio, or 2 with no screen,
// so that images made before any screen exists stay sharp on a dense one.
double forScreen(const QScreen* screen);
// The same for the primary screen.
double mainScreen();

// Device pixels per point where `painter` draws now: the pixel ratio of the device it really
// paints on (also when a widget is rendered into an image) times its own scaling.
double forPainter(const QPainter& painter);

} // namespace ImageScale
