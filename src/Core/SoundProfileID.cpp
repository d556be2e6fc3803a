#include "Core/SoundProfileID.h"

namespace {

struct ProfileInfo {
    std::string_view switchName;
    std::string_view brand;
    Color swatch;
};

// In declaration order. The separator is " · " (U+00B7); "C³Equalz" has U+00B3.
constexpr std::array<ProfileInfo, SoundProfileID::count> profiles = {{
    {"K2 Max \u00b7 Gateron Red", "Keychron", Color::rgb(0.82, 0.18, 0.18)},
    {"K2 Max \u00b7 Gateron Brown", "Keychron", Color::rgb(0.55, 0.35, 0.22)},
    {"MX Blue \u00b7 ABS", "Cherry", Color::rgb(0.15, 0.45, 0.85)},
    {"MX Black \u00b7 PBT", "Cherry", Color::rgb(0.12, 0.12, 0.14)},
    {"MX Brown \u00b7 PBT", "Cherry", Color::rgb(0.42, 0.28, 0.18)},
    {"MX Red \u00b7 PBT", "Cherry", Color::rgb(0.90, 0.22, 0.24)},
    {"MX Speed Silver", "Cherry", Color::rgb(0.72, 0.74, 0.78)},
    {"Box Jade", "Kailh", Color::rgb(0.20, 0.62, 0.45)},
    {"Box White", "Kailh", Color::rgb(0.92, 0.94, 0.96)},
    {"Alpaca", "Durock", Color::rgb(0.78, 0.70, 0.58)},
    {"Banana Split \u00b7 Lubed", "C\u00b3Equalz", Color::rgb(0.77, 0.65, 0.42)},
    {"Banana Split \u00b7 Stock", "C\u00b3Equalz", Color::rgb(0.92, 0.78, 0.32)},
    {"Cream", "NovelKeys", Color::rgb(0.88, 0.84, 0.72)},
    {"Purple Hybrid \u00b7 PBT", "Topre", Color::rgb(0.48, 0.38, 0.65)},
    {"Lavender Purple", "Akko", Color::rgb(0.61, 0.48, 0.72)},
    {"Oreo", "Everglide", Color::rgb(0.18, 0.18, 0.20)},
    {"Crystal Purple", "Everglide", Color::rgb(0.55, 0.32, 0.78)},
    {"Green \u00b7 BlackWidow", "Razer", Color::rgb(0.28, 0.82, 0.38)},
    {"Apex Pro", "SteelSeries", Color::rgb(0.95, 0.45, 0.12)},
}};

} // namespace

const std::array<std::string_view, 11>& SoundProfileID::brandOrder() {
    static constexpr std::array<std::string_view, 11> order = {
        "Keychron", "Cherry", "Kailh",     "Durock", "C\u00b3Equalz", "NovelKeys",
        "Topre",    "Akko",   "Everglide", "Razer",  "SteelSeries"};
    return order;
}

std::vector<SoundProfileBrandGroup> SoundProfileID::profilesGroupedByBrand() {
    std::vector<SoundProfileBrandGroup> groups;
    for (const auto brand : brandOrder()) {
        SoundProfileBrandGroup group{brand, {}};
        for (const auto profile : allCases()) {
            if (profile.brand() == brand) {
                group.profiles.push_back(profile);
            }
        }
        if (!group.profiles.empty()) {
            groups.push_back(std::move(group));
        }
    }
    return groups;
}

std::string_view SoundProfileID::switchName() const {
    return profiles[value_].switchName;
}
std::string_view SoundProfileID::brand() const {
    return profiles[value_].brand;
}
Color SoundProfileID::swatchColor() const {
    return profiles[value_].swatch;
}
