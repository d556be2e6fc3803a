#include "Sound/SoundProfile.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(SoundProfileID, CatalogEntries) {
    struct Case {
        SoundProfileID profile;
        std::string_view identifier;
        std::string_view switchName;
        std::string_view brand;
        Color swatch;
    };
    const Case cases[] = {
        {SoundProfileID::default_,
         "default",
         "K2 Max \xC2\xB7 Gateron Red",
         "Keychron",
         {0.82, 0.18, 0.18, 1.0}},
        {SoundProfileID::mxBlue,
         "mxBlue",
         "MX Blue \xC2\xB7 ABS",
         "Cherry",
         {0.15, 0.45, 0.85, 1.0}},
        {SoundProfileID::clicky, "clicky", "Alpaca", "Durock", {0.78, 0.70, 0.58, 1.0}},
        {SoundProfileID::holyPanda,
         "holyPanda",
         "Banana Split \xC2\xB7 Lubed",
         "C\xC2\xB3"
         "Equalz",
         {0.77, 0.65, 0.42, 1.0}},
        {SoundProfileID::typewriter, "typewriter", "Cream", "NovelKeys", {0.88, 0.84, 0.72, 1.0}},
        {SoundProfileID::topre,
         "topre",
         "Purple Hybrid \xC2\xB7 PBT",
         "Topre",
         {0.48, 0.38, 0.65, 1.0}},
        {SoundProfileID::apexPro, "apexPro", "Apex Pro", "SteelSeries", {0.95, 0.45, 0.12, 1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(c.profile.rawValue(), c.identifier);
        EXPECT_EQ(c.profile.id(), c.identifier);
        EXPECT_EQ(c.profile.switchName(), c.switchName);
        EXPECT_EQ(c.profile.brand(), c.brand);
        EXPECT_EQ(c.profile.swatchColor(), c.swatch);
        EXPECT_EQ(SoundProfileID::fromRawValue(c.identifier), c.profile);
    }
}

TEST(SoundProfileID, IdentifiersMatchExactly) {
    const auto& all = SoundProfileID::allCases();
    ASSERT_EQ(all.size(), 19u);
    EXPECT_EQ(all.front(), SoundProfileID::default_);
    EXPECT_EQ(all.back(), SoundProfileID::apexPro);
    std::set<std::string_view> identifiers;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].index(), i);
        EXPECT_EQ(SoundProfileID::fromRawValue(all[i].rawValue()), all[i]);
        identifiers.insert(all[i].rawValue());
    }
    EXPECT_EQ(identifiers.size(), 19u);
    for (const char* wrong : {"Clicky", "", "default ", "DEFAULT", "mxblue", "zumvex.default"}) {
        EXPECT_FALSE(SoundProfileID::fromRawValue(wrong).has_value()) << wrong;
    }
}

TEST(SoundProfileID, GroupedByBrandInBrandOrder) {
    const auto groups = SoundProfileID::profilesGroupedByBrand();
    ASSERT_EQ(groups.size(), 11u);
    const std::vector<std::pair<std::string_view, std::vector<SoundProfileID>>> expected = {
        {"Keychron", {SoundProfileID::default_, SoundProfileID::thock}},
        {"Cherry",
         {SoundProfileID::mxBlue, SoundProfileID::mxBlack, SoundProfileID::mxBrown,
          SoundProfileID::mxRed, SoundProfileID::speedSilver}},
        {"Kailh", {SoundProfileID::boxJade, SoundProfileID::boxWhite}},
        {"Durock", {SoundProfileID::clicky}},
        {"C\xC2\xB3"
         "Equalz",
         {SoundProfileID::holyPanda, SoundProfileID::bananaStock}},
        {"NovelKeys", {SoundProfileID::typewriter}},
        {"Topre", {SoundProfileID::topre}},
        {"Akko", {SoundProfileID::lavender}},
        {"Everglide", {SoundProfileID::oreo, SoundProfileID::crystalPurple}},
        {"Razer", {SoundProfileID::razerGreen}},
        {"SteelSeries", {SoundProfileID::apexPro}},
    };
    std::size_t total = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(groups[i].brand, expected[i].first);
        EXPECT_EQ(groups[i].profiles, expected[i].second) << expected[i].first;
        total += groups[i].profiles.size();
    }
    EXPECT_EQ(total, 19u);
}

TEST(SoundProfile, StandardFileNames) {
    const auto profile = SoundProfile::standard(SoundProfileID::oreo);
    EXPECT_EQ(profile.id, SoundProfileID::oreo);
    EXPECT_EQ(profile.keySamples, (std::vector<std::string>{"key_01.wav", "key_02.wav"}));
    EXPECT_EQ(profile.spaceSamples, std::vector<std::string>{"space_01.wav"});
    EXPECT_EQ(profile.enterSamples, std::vector<std::string>{"enter_01.wav"});
    EXPECT_EQ(profile.backspaceSamples, std::vector<std::string>{"backspace_01.wav"});
    EXPECT_EQ(profile.modifierSamples, std::vector<std::string>{"modifier_01.wav"});
}

using Paths = std::vector<std::filesystem::path>;

TEST(SoundProfile, LooksUpFolderLayoutsInOrder) {
    TemporaryDirectory resources;
    const auto& root = resources.path();
    const auto mxRed = SoundProfile::standard(SoundProfileID::mxRed);

    // Only the flat, unprefixed file: shared by every profile.
    const auto shared = resources.touch("space_01.wav");
    EXPECT_EQ(mxRed.bundleURLs(KeyCategory::space, root), Paths{shared});
    EXPECT_EQ(SoundProfile::standard(SoundProfileID::oreo).bundleURLs(KeyCategory::space, root),
              Paths{shared});

    // A prefixed flat file beats the shared one, for its own profile only.
    const auto prefixed = resources.touch("mxRed_space_01.wav");
    EXPECT_EQ(mxRed.bundleURLs(KeyCategory::space, root), Paths{prefixed});
    EXPECT_EQ(SoundProfile::standard(SoundProfileID::oreo).bundleURLs(KeyCategory::space, root),
              Paths{shared});

    // Resources/Sounds/<id> beats the flat layout, and Sounds/<id> beats everything.
    const auto nested = resources.touch("Resources/Sounds/mxRed/space_01.wav");
    EXPECT_EQ(mxRed.bundleURLs(KeyCategory::space, root), Paths{nested});
    const auto folder = resources.touch("Sounds/mxRed/space_01.wav");
    EXPECT_EQ(mxRed.bundleURLs(KeyCategory::space, root), Paths{folder});
}

TEST(SoundProfile, DropsMissingFilesAndKeepsListOrder) {
    TemporaryDirectory resources;
    const auto& root = resources.path();
    const auto oreo = SoundProfile::standard(SoundProfileID::oreo);
    EXPECT_TRUE(oreo.bundleURLs(KeyCategory::normal, root).empty());

    const auto second = resources.touch("Sounds/oreo/key_02.wav");
    EXPECT_EQ(oreo.bundleURLs(KeyCategory::normal, root), Paths{second});

    const auto first = resources.touch("Sounds/oreo/key_01.wav");
    EXPECT_EQ(oreo.bundleURLs(KeyCategory::normal, root), (Paths{first, second}));
    EXPECT_TRUE(oreo.bundleURLs(KeyCategory::modifier, root).empty());

    // A folder of that name is not a sample.
    std::filesystem::create_directories(root / "Sounds/oreo/enter_01.wav");
    EXPECT_TRUE(oreo.bundleURLs(KeyCategory::enter, root).empty());
}

} // namespace
