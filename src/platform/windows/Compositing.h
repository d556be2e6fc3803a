#pragma once

// Whether a compositing manager blends translucent windows with what lies below. Without one, the
// X server shows a translucent window's clear pixels as black, so a window with a drawn shape
// must cut itself to that shape instead.
namespace Compositing {

// True when not on X11 (other platforms composite by design) or when an X11 compositing manager
// holds its selection on the default screen.
bool isActive();

} // namespace Compositing
