#pragma once

#include "Core/Color.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class SoundProfileID;

// One brand with its profiles, in the catalog's order.
struct SoundProfileBrandGroup {
    std::string_view brand;
    std::vector<SoundProfileID> profiles;
};

// The built-in switch profiles. The identifiers are stored in the settings and name the sample
// folders, so they never change, even where they differ from what the profile is today.
class SoundProfileID {
public:
    // `default` is a C++ keyword; its case is spelled `default_`, its identifier stays "default".
    enum Value : std::uint8_t {
        default_,
        thock,
        mxBlue,
        mxBlack,
        mxBrown,
        mxRed,
        speedSilver,
        boxJade,
        boxWhite,
        clicky,
        holyPanda,
        bananaStock,
        typewriter,
        topre,
        lavender,
        oreo,
        crystalPurple,
        razerGreen,
        apexPro,
    };
    static constexpr std::size_t count = 19;

    constexpr SoundProfileID(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // Exact, case-sensitive match of an identifier; anything else gives no profile.
    static std::optional<SoundProfileID> fromRawValue(std::string_view identifier);
    static const std::array<SoundProfileID, count>& allCases();
    // The profiles by brand, in the fixed brand order; the order menus show them in.
    static std::vector<SoundProfileBrandGroup> profilesGroupedByBrand();
    static const std::array<std::string_view, 11>& brandOrder();

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    // Display name and brand, UTF-8.
    std::string_view switchName() const;
    std::string_view brand() const;
    Color swatchColor() const;

    // Position in allCases().
    constexpr std::size_t index() const { return value_; }

private:
    Value value_;
};

template <>
struct std::hash<SoundProfileID> {
    std::size_t operator()(SoundProfileID profile) const noexcept {
        return std::hash<std::string_view>{}(profile.rawValue());
    }
};
