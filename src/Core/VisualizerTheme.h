#pragma once

#include "Core/Color.h"
#include "Core/IdentifierEnumeration.h"

#include <QString>

#include <cstdint>

struct VisualizerThemeCases {
    enum Value : std::uint8_t {
        midnight,
        nova,
        neon,
        sakura,
        ocean,
        lavender,
        sunset,
        arctic,
        matcha,
        retro,
    };
    static constexpr std::array<std::string_view, 10> identifiers = {
        "midnight", "nova",   "neon",   "sakura", "ocean",
        "lavender", "sunset", "arctic", "matcha", "retro"};
};

// The colour themes of the drawn keyboard.
class VisualizerTheme : public IdentifierEnumeration<VisualizerTheme, VisualizerThemeCases> {
public:
    using IdentifierEnumeration::IdentifierEnumeration;

    // The identifier with its first letter in upper case.
    QString displayName() const;

    // Accent, border and two more shades, always four.
    const std::array<Color, 4>& swatches() const;
    Color accentColor() const { return swatches()[0]; }
    Color borderColor() const { return swatches()[1]; }

    // The case, plate and keys are the same grey in every theme.
    static constexpr Color keyboardBackground() { return Color::grey(0.10); }
    static constexpr Color keyboardFrameColor() { return Color::grey(0.16); }
    static constexpr Color keyboardKeyColor() { return Color::grey(0.24); }
    static constexpr Color keyboardKeyBorderColor() { return Color::grey(0.32); }
    static constexpr Color keyboardTextColor() { return Color::grey(0.55); }
    Color keyboardActiveKeyColor() const { return accentColor().withOpacity(0.92); }
    // Dark labels on the light accents, light labels on the dark ones.
    Color keyboardActiveTextColor() const;
};
