#pragma once

#include "Core/Color.h"

#include <QColor>

class QWidget;

// The colours every window draws with, for the desktop's light or dark scheme. Labels are the
// foreground at four strengths; the accent is the desktop's highlight colour.
struct Palette {
    bool isDark = false;
    QColor foreground;
    QColor primary;    // labels, 100 %
    QColor secondary;  // 55 %
    QColor tertiary;   // 30 %
    QColor quaternary; // 10 %, fills
    QColor accent;
    QColor separator;
    QColor windowBackground;
    // The translucent glass surface, its 1 px edge and its shadow.
    QColor glassFill;
    QColor glassHairline;
    QColor glassShadow;
    QColor badge; // the attention dot
    QColor error; // texts that say what went wrong

    // The palette of the scheme in effect now.
    static Palette current();
    static Palette forScheme(bool dark);

    // The foreground at `opacity` (0...1).
    QColor primaryAt(double opacity) const;

    // Repaints `widget` whenever the scheme changes, for as long as it lives.
    static void repaintOnChange(QWidget* widget);
};

// A colour with its opacity multiplied by `factor`.
QColor withOpacity(QColor color, double factor);

// The Qt colour of one of the program's sRGB colours.
QColor toQColor(const Color& color);
