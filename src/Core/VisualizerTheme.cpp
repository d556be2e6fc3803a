#include "Core/VisualizerTheme.h"

namespace {

struct ThemeInfo {
    std::array<Color, 4> swatches;
    bool darkActiveText;
};

constexpr std::array<ThemeInfo, VisualizerTheme::count> themes = {{
    {// midnight
     {Color::rgb(0.45, 0.55, 0.95), Color::rgb(0.25, 0.28, 0.38), Color::rgb(0.18, 0.20, 0.28),
      Color::rgb(0.35, 0.38, 0.52)},
     false},
    {// nova
     {Color::rgb(0.72, 0.52, 0.98), Color::rgb(0.55, 0.35, 0.88), Color::rgb(0.38, 0.28, 0.62),
      Color::rgb(0.88, 0.72, 1.00)},
     false},
    {// neon
     {Color::rgb(0.20, 0.85, 1.00), Color::rgb(0.10, 0.55, 0.95), Color::rgb(0.05, 0.35, 0.65),
      Color::rgb(0.55, 0.95, 1.00)},
     false},
    {// sakura
     {Color::rgb(1.00, 0.55, 0.72), Color::rgb(0.95, 0.35, 0.58), Color::rgb(0.72, 0.28, 0.45),
      Color::rgb(1.00, 0.78, 0.85)},
     true},
    {// ocean
     {Color::rgb(0.25, 0.65, 0.95), Color::rgb(0.15, 0.45, 0.78), Color::rgb(0.10, 0.32, 0.58),
      Color::rgb(0.45, 0.82, 0.95)},
     false},
    {// lavender
     {Color::rgb(0.72, 0.58, 0.95), Color::rgb(0.55, 0.42, 0.82), Color::rgb(0.38, 0.30, 0.62),
      Color::rgb(0.88, 0.78, 1.00)},
     false},
    {// sunset
     {Color::rgb(1.00, 0.55, 0.28), Color::rgb(0.95, 0.38, 0.22), Color::rgb(0.78, 0.28, 0.18),
      Color::rgb(1.00, 0.72, 0.42)},
     true},
    {// arctic
     {Color::rgb(0.82, 0.92, 1.00), Color::rgb(0.62, 0.78, 0.95), Color::rgb(0.45, 0.58, 0.72),
      Color::rgb(0.92, 0.96, 1.00)},
     true},
    {// matcha
     {Color::rgb(0.55, 0.78, 0.42), Color::rgb(0.38, 0.62, 0.32), Color::rgb(0.28, 0.48, 0.25),
      Color::rgb(0.72, 0.88, 0.58)},
     true},
    {// retro
     {Color::rgb(0.95, 0.72, 0.35), Color::rgb(0.82, 0.52, 0.28), Color::rgb(0.62, 0.38, 0.22),
      Color::rgb(0.98, 0.85, 0.55)},
     true},
}};

} // namespace

QString VisualizerTheme::displayName() const {
    QString name =
        QString::fromLatin1(rawValue().data(), static_cast<qsizetype>(rawValue().size()));
    if (!name.isEmpty()) {
        name[0] = name[0].toUpper();
    }
    return name;
}

const std::array<Color, 4>& VisualizerTheme::swatches() const {
    return themes[value_].swatches;
}

Color VisualizerTheme::keyboardActiveTextColor() const {
    return themes[value_].darkActiveText ? Color::grey(0.12) : Color::grey(0.96);
}
