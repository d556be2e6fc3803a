#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <array>
#include <set>
#include <string>
#include <string_view>

class QPainter;

// Line weight of a symbol, like the weight of the text it sits beside.
enum class SymbolWeight { regular, medium, semibold, heavy };

// The program's icons, drawn by us as SVG in one stroke style (Resources/icons/<name>.svg) and
// looked up by symbol name. They are drawn in a single colour chosen at draw time; parts meant
// to read lighter carry their own opacity, which the tint keeps.
namespace SymbolImage {

// Every symbol the program shows, the tab bar's included.
inline constexpr std::array<std::string_view, 17> programSymbols = {
    "keyboard",
    "switch.2",
    "speaker.wave.2",
    "gauge.with.dots.needle.67percent",
    "checkmark",
    "checkmark.circle.fill",
    "eye",
    "gearshape",
    "power",
    "cursorarrow",
    "lock.shield",
    "hand.tap",
    "folder",
    "arrow.right",
    "exclamationmark.triangle.fill",
    "plus",
    "waveform",
};

// The folder holding the icon files.
QString directory();
bool exists(std::string_view name);

// The square a symbol takes beside text of `points`.
double boxSize(double points);

// `name` drawn into a square of `side` points at `devicePixelRatio`, tinted `color`. An unknown
// name gives a crossed box, never an empty image, and is remembered in missingNames().
QImage image(std::string_view name, double side, const QColor& color, double devicePixelRatio,
             SymbolWeight weight = SymbolWeight::regular);

// Draws `name` centred in `box` (its largest centred square), crisp at the painter's pixel ratio.
void paint(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color,
           SymbolWeight weight = SymbolWeight::regular);

// Names asked for that have no icon file, since the process started.
std::set<std::string> missingNames();

} // namespace SymbolImage
