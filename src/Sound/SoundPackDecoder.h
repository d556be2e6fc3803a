#pragma once

#include "Sound/SoundPackManifest.h"
#include "Sound/SoundPackSounds.h"

#include <QString>

#include <cstddef>
#include <filesystem>
#include <optional>

// Turns a sound pack's folder into sounds ready to play: reads its description, decodes every
// sound it names and cuts the slices of a one-file pack, within the limits a pack has. Slow
// (it decodes audio): for the engine's loader thread and the import's worker, never the key path.
//
// A key the community's config.json gives no entry plays the pack's most common sound: the one
// that the most entries name; among equals, the one of the lowest key code.
namespace SoundPackDecoder {

inline constexpr double maximumSecondsPerSound = 10.0;
inline constexpr std::size_t maximumDecodedBytes = std::size_t{64} << 20;

struct Loaded {
    SoundPackManifest manifest;
    SoundPackSounds sounds;
};

// Nothing, with `error` saying what is wrong and naming the file, when the pack cannot be played.
std::optional<Loaded> load(const std::filesystem::path& folder, QString& error);

} // namespace SoundPackDecoder
