#include "Sound/SoundProfile.h"

#include <system_error>

SoundProfile SoundProfile::standard(SoundProfileID id) {
    return SoundProfile{
        id,
        {"key_01.wav", "key_02.wav"},
        {"space_01.wav"},
        {"enter_01.wav"},
        {"backspace_01.wav"},
        {"modifier_01.wav"},
    };
}

std::vector<std::filesystem::path>
SoundProfile::bundleURLs(KeyCategory category, const std::filesystem::path& resourceRoot) const {
    std::vector<std::filesystem::path> urls;
    for (const auto& name : filenames(category)) {
        if (auto found = url(name, resourceRoot)) {
            urls.push_back(std::move(*found));
        }
    }
    return urls;
}

const std::vector<std::string>& SoundProfile::filenames(KeyCategory category) const {
    switch (category) {
    case KeyCategory::normal:
        return keySamples;
    case KeyCategory::space:
        return spaceSamples;
    case KeyCategory::enter:
        return enterSamples;
    case KeyCategory::backspace:
        return backspaceSamples;
    case KeyCategory::modifier:
        return modifierSamples;
    }
    return keySamples;
}

std::optional<std::filesystem::path>
SoundProfile::url(const std::string& filename, const std::filesystem::path& resourceRoot) const {
    if (resourceRoot.empty()) {
        return std::nullopt;
    }
    std::string stem = filename;
    for (auto at = stem.find(".wav"); at != std::string::npos; at = stem.find(".wav", at)) {
        stem.erase(at, 4);
    }
    const std::string identifier(id.rawValue());
    const std::string file = stem + ".wav";
    // Per-profile folders first, then a flat layout: prefixed files, and unprefixed ones that
    // every profile without files of its own shares.
    const std::filesystem::path candidates[] = {
        resourceRoot / "Sounds" / identifier / file,
        resourceRoot / "Resources" / "Sounds" / identifier / file,
        resourceRoot / (identifier + "_" + file),
        resourceRoot / file,
    };
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path>
SoundProfile::releaseURL(const std::filesystem::path& sampleFile) {
    std::filesystem::path release = sampleFile;
    release.replace_filename(sampleFile.stem().string() + "_up" + sampleFile.extension().string());
    std::error_code error;
    if (std::filesystem::is_regular_file(release, error)) {
        return release;
    }
    return std::nullopt;
}
