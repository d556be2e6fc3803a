#include "SwitchProfiles.h"

// One row per profile. The display name decides what a profile is, not the identifier.
// Frequencies in Hz, times in ms, everything else 0..1 (see SwitchProfiles.h and docs/sounds.md).
namespace {

using F = SwitchFamily;
using K = KeycapMaterial;

// clang-format off
constexpr std::array<SwitchProfile, switchProfileCount> profiles{{
    // identifier       switchName                           family     keycap  housingHz hardness thock caseHz caseRingMs springRing springHz scratch bump travelMs click clickHz clickRingMs clickLeadMs dome stabilizerRattle
    {"default",       "K2 Max \u00b7 Gateron Red",         F::linear,  K::abs, 2100, 0.55, 0.45, 260, 78, 0.30, 4600, 0.20, 0.00, 0.3, 0.00, 0, 0, 0, 0.00, 0.35},
    {"thock",         "K2 Max \u00b7 Gateron Brown",       F::tactile, K::abs, 2000, 0.50, 0.55, 240, 83, 0.30, 4500, 0.25, 0.40, 2.5, 0.00, 0, 0, 0, 0.00, 0.35},
    {"mxBlue",        "MX Blue \u00b7 ABS",                F::clicky,  K::abs, 2300, 0.65, 0.30, 300, 67, 0.60, 5000, 0.30, 0.00, 0.3, 1.15, 3400, 8, 7, 0.00, 0.50},
    {"mxBlack",       "MX Black \u00b7 PBT",               F::linear,  K::pbt, 1750, 0.45, 0.60, 190, 90, 0.7, 3900, 0.35, 0.00, 0.3, 0.00, 0, 0, 0, 0.00, 0.50},
    {"mxBrown",       "MX Brown \u00b7 PBT",               F::tactile, K::pbt, 1900, 0.50, 0.50, 250, 78, 0.50, 4300, 0.50, 0.30, 2.0, 0.00, 0, 0, 0, 0.00, 0.50},
    {"mxRed",         "MX Red \u00b7 PBT",                 F::linear,  K::pbt, 1950, 0.60, 0.5, 250, 74, 0.50, 4800, 0.35, 0.00, 0.3, 0.00, 0, 0, 0, 0.00, 0.50},
    {"speedSilver",   "MX Speed Silver",                  F::linear,  K::abs, 2100, 0.5, 0.25, 330, 61, 0.50, 5200, 0.25, 0.00, 0.3, 0.00, 0, 0, 0, 0.00, 0.50},
    {"boxJade",       "Box Jade",                         F::clicky,  K::abs, 2400, 0.70, 0.30, 300, 67, 0.40, 4700, 0.15, 0.00, 0.3, 1.00, 4300, 16, 5, 0.00, 0.40},
    {"boxWhite",      "Box White",                        F::clicky,  K::abs, 2450, 0.65, 0.30, 310, 67, 0.40, 5100, 0.15, 0.00, 0.3, 1.0, 6200, 12, 6, 0.00, 0.40},
    {"clicky",        "Alpaca",                           F::linear,  K::pbt, 1700, 0.50, 0.65, 230, 90, 0.08, 4400, 0.03, 0.00, 0.3, 0.00, 0, 0, 0, 0.00, 0.15},
    {"holyPanda",     "Banana Split \u00b7 Lubed",         F::linear,  K::pbt, 1850, 0.55, 0.45, 280, 83, 0.05, 4700, 0.05, 0.00, 0.3, 0.00, 0, 0, 0, 0.00, 0.15},
    {"bananaStock",   "Banana Split \u00b7 Stock",         F::linear,  K::pbt, 1850, 0.60, 0.50, 235, 78, 0.80, 4700, 0.50, 0.00, 0.3, 0.00, 0, 0, 0, 0.00, 0.45},
    {"typewriter",    "Cream",                            F::linear,  K::abs, 1550, 0.60, 0.50, 280, 78, 0.7, 4100, 0.7, 0.00, 0.3, 0.00, 0, 0, 0, 0.00, 0.30},
    {"topre",         "Purple Hybrid \u00b7 PBT",          F::tactile, K::pbt, 1250, 0.45, 0.6, 200, 101, 0.05, 3800, 0.05, 0.50, 3.0, 0.00, 0, 0, 0, 1.00, 0.20},
    {"lavender",      "Lavender Purple",                  F::tactile, K::pbt, 1800, 0.50, 0.60, 225, 83, 0.25, 4400, 0.25, 0.80, 3.0, 0.00, 0, 0, 0, 0.00, 0.30},
    {"oreo",          "Oreo",                             F::linear,  K::pbt, 1500, 0.45, 0.80, 190, 94, 0.30, 4000, 0.15, 0.00, 0.3, 0.00, 0, 0, 0, 0.00, 0.25},
    {"crystalPurple", "Crystal Purple",                   F::tactile, K::abs, 2500, 0.70, 0.30, 290, 67, 0.35, 5300, 0.30, 0.70, 2.5, 0.00, 0, 0, 0, 0.00, 0.35},
    {"razerGreen",    "Green \u00b7 BlackWidow",           F::clicky,  K::abs, 2250, 0.65, 0.25, 320, 61, 0.55, 4900, 0.25, 0.00, 0.3, 1.00, 5200, 6, 8, 0.00, 0.50},
    {"apexPro",       "Apex Pro",                         F::linear,  K::abs, 1750, 0.5, 0.35, 310, 67, 0.35, 5000, 0.10, 0.00, 0.3, 0.00, 0, 0, 0, 0.00, 0.25},
}};
// clang-format on

} // namespace

const std::array<SwitchProfile, switchProfileCount>& switchProfiles() {
    return profiles;
}
