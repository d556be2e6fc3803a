#pragma once

#include "Core/IdentifierEnumeration.h"

#include <QString>

#include <cstdint>

struct SettingsTabCases {
    enum Value : std::uint8_t { general, sound, visualizer };
    static constexpr std::array<std::string_view, 3> identifiers = {"general", "sound",
                                                                    "visualizer"};
};

// The three tabs of the settings window.
class SettingsTab : public IdentifierEnumeration<SettingsTab, SettingsTabCases> {
public:
    using IdentifierEnumeration::IdentifierEnumeration;

    QString title() const;
    // The name of the symbol image that the tab bar shows.
    std::string_view systemImage() const;
};
