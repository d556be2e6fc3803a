#pragma once

#include "Core/SoundProfileID.h"
#include "Sound/KeyCategory.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A profile's sample files, one list per key category. Every profile uses the same names; only
// its folder differs.
struct SoundProfile {
    SoundProfileID id;
    std::vector<std::string> keySamples;
    std::vector<std::string> spaceSamples;
    std::vector<std::string> enterSamples;
    std::vector<std::string> backspaceSamples;
    std::vector<std::string> modifierSamples;

    static SoundProfile standard(SoundProfileID id);

    // The category's sample files that exist below the resource folder, in list order; missing
    // ones are left out. Looked up anew on every call.
    std::vector<std::filesystem::path> bundleURLs(KeyCategory category,
                                                  const std::filesystem::path& resourceRoot) const;
    // The release of the take in `sampleFile`: the file beside it with "_up" after its stem
    // (key_01_up.wav beside key_01.wav), if there is one.
    static std::optional<std::filesystem::path> releaseURL(const std::filesystem::path& sampleFile);

private:
    const std::vector<std::string>& filenames(KeyCategory category) const;
    std::optional<std::filesystem::path> url(const std::string& filename,
                                             const std::filesystem::path& resourceRoot) const;
};
