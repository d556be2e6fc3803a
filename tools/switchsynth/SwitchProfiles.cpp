#include "SwitchProfiles.h"

// One row per profile. The display name decides what a profile is, not the identifier.
// Frequencies in Hz, times in ms, everything else 0..1 (see SwitchProfiles.h and docs/sounds.md).
namespace {

using F = SwitchFamily;
using K = KeycapMaterial;

// clang-format off
constexpr std::array<SwitchProfile, switchProfileCount> profiles{{
    //                                housingHz            caseHz          springHz          travelMs       clickRingMs  stabilizerRattle
    //                                       hardness        caseRingMs           scratch             click       clickLeadMs
    // identifier     family      keycap              thock        springRing              bump           clickHz              dome
    {"default",       F::linear,  K::abs,  2100, 0.55, 0.45,  260,   78, 0.30, 4600, 0.20, 0.00,  0.3, 0.00,    0,    0,    0, 0.00, 0.35}, // K2 Max · Gateron Red
    {"thock",         F::tactile, K::abs,  2000, 0.50, 0.55,  240,   83, 0.30, 4500, 0.25, 0.40,  2.5, 0.00,    0,    0,    0, 0.00, 0.35}, // K2 Max · Gateron Brown
    {"mxBlue",        F::clicky,  K::abs,  2300, 0.65, 0.30,  300,   67, 0.60, 5000, 0.30, 0.00,  0.3, 1.15, 3400,    8,    8, 0.00, 0.50}, // MX Blue · ABS
    {"mxBlack",       F::linear,  K::pbt,  1750, 0.45, 0.60,  190,   90, 0.70, 3900, 0.35, 0.00,  0.3, 0.00,    0,    0,    0, 0.00, 0.50}, // MX Black · PBT
    {"mxBrown",       F::tactile, K::pbt,  1900, 0.50, 0.50,  250,   78, 0.50, 4300, 0.50, 0.30,  2.0, 0.00,    0,    0,    0, 0.00, 0.50}, // MX Brown · PBT
    {"mxRed",         F::linear,  K::pbt,  1950, 0.60, 0.50,  250,   74, 0.50, 4800, 0.35, 0.00,  0.3, 0.00,    0,    0,    0, 0.00, 0.50}, // MX Red · PBT
    {"speedSilver",   F::linear,  K::abs,  2100, 0.50, 0.40,  330,   61, 0.50, 5200, 0.25, 0.00,  0.3, 0.00,    0,    0,    0, 0.00, 0.50}, // MX Speed Silver
    {"boxJade",       F::clicky,  K::abs,  2400, 0.70, 0.30,  300,   67, 0.40, 4700, 0.15, 0.00,  0.3, 1.10, 4300,   16,    5, 0.00, 0.40}, // Box Jade
    {"boxWhite",      F::clicky,  K::abs,  2600, 0.60, 0.25,  310,   67, 0.40, 5100, 0.15, 0.00,  0.3, 1.00, 7000,   10,    6, 0.00, 0.40}, // Box White
    {"clicky",        F::linear,  K::pbt,  1700, 0.50, 0.65,  230,   90, 0.08, 4400, 0.03, 0.00,  0.3, 0.00,    0,    0,    0, 0.00, 0.15}, // Alpaca
    {"holyPanda",     F::linear,  K::pbt,  1850, 0.55, 0.45,  280,   83, 0.05, 4700, 0.05, 0.00,  0.3, 0.00,    0,    0,    0, 0.00, 0.15}, // Banana Split · Lubed
    {"bananaStock",   F::linear,  K::pbt,  1850, 0.60, 0.50,  235,   78, 0.80, 4700, 0.50, 0.00,  0.3, 0.00,    0,    0,    0, 0.00, 0.45}, // Banana Split · Stock
    {"typewriter",    F::linear,  K::abs,  1550, 0.60, 0.50,  280,   78, 0.70, 4100, 0.70, 0.00,  0.3, 0.00,    0,    0,    0, 0.00, 0.30}, // Cream
    {"topre",         F::tactile, K::pbt,  1250, 0.45, 0.60,  200,   75, 0.05, 3800, 0.05, 0.50,  3.0, 0.00,    0,    0,    0, 1.00, 0.20}, // Purple Hybrid · PBT
    {"lavender",      F::tactile, K::pbt,  1800, 0.50, 0.60,  225,   83, 0.25, 4400, 0.25, 0.80,  3.0, 0.00,    0,    0,    0, 0.00, 0.30}, // Lavender Purple
    {"oreo",          F::linear,  K::pbt,  1500, 0.45, 0.80,  190,   94, 0.30, 4000, 0.15, 0.00,  0.3, 0.00,    0,    0,    0, 0.00, 0.25}, // Oreo
    {"crystalPurple", F::tactile, K::abs,  2500, 0.70, 0.30,  290,   67, 0.35, 5300, 0.30, 0.70,  2.5, 0.00,    0,    0,    0, 0.00, 0.35}, // Crystal Purple
    {"razerGreen",    F::clicky,  K::abs,  2250, 0.65, 0.25,  320,   61, 0.55, 4900, 0.25, 0.00,  0.3, 1.00, 5200,    6,    8, 0.00, 0.50}, // Green · BlackWidow
    {"apexPro",       F::linear,  K::abs,  1750, 0.50, 0.35,  310,   67, 0.35, 5000, 0.10, 0.00,  0.3, 0.00,    0,    0,    0, 0.00, 0.25}, // Apex Pro
}};
// clang-format on

} // namespace

const std::array<SwitchProfile, switchProfileCount>& switchProfiles() {
    return profiles;
}
