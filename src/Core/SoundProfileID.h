#pragma once

#include "Core/Color.h"
#include "Core/IdentifierEnumeration.h"

#include <cstdint>
#include <vector>

class SoundProfileID;

// One brand with its profiles, in the catalog's order.
struct SoundProfileBrandGroup {
    std::string_view brand;
    std::vector<SoundProfileID> profiles;
};

struct SoundProfileIDCases {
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
    static constexpr std::array<std::string_view, 19> identifiers = {
        "default",   "thock",         "mxBlue",     "mxBlack",  "mxBrown",
        "mxRed",     "speedSilver",   "boxJade",    "boxWhite", "clicky",
        "holyPanda", "bananaStock",   "typewriter", "topre",    "lavender",
        "oreo",      "crystalPurple", "razerGreen", "apexPro"};
};

// The built-in switch profiles. The identifiers are stored in the settings and name the sample
// folders, so they never change, even where they differ from what the profile is today.
class SoundProfileID : public IdentifierEnumeration<SoundProfileID, SoundProfileIDCases> {
public:
    using IdentifierEnumeration::IdentifierEnumeration;

    // The profiles by brand, in the fixed brand order; the order menus show them in.
    static std::vector<SoundProfileBrandGroup> profilesGroupedByBrand();
    static const std::array<std::string_view, 11>& brandOrder();

    // Display name and brand, UTF-8.
    std::string_view switchName() const;
    std::string_view brand() const;
    Color swatchColor() const;
};
