#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

// The three tabs of the settings window.
class SettingsTab {
public:
    enum Value : std::uint8_t { general, sound, visualizer };
    static constexpr std::size_t count = 3;

    constexpr SettingsTab(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static std::optional<SettingsTab> fromRawValue(std::string_view identifier);
    static const std::array<SettingsTab, count>& allCases();

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    QString title() const;
    // The name of the symbol image that the tab bar shows.
    std::string_view systemImage() const;

private:
    Value value_;
};

template <>
struct std::hash<SettingsTab> {
    std::size_t operator()(SettingsTab tab) const noexcept {
        return std::hash<std::string_view>{}(tab.rawValue());
    }
};
