#pragma once

#include "Sound/SoundContent.h"
#include "Sound/SoundPackManifest.h"

#include <QString>

#include <cstddef>
#include <filesystem>
#include <optional>

// Turns a sound pack's folder into what the sound engine plays: reads its description, decodes
// every sound it names and cuts the slices of a one-file pack, within the limits a pack has. Slow
// (it decodes audio): for the engine's loader thread and the import's worker, never the key path.
//
// Our layout fills the key categories, each with its files in turn; a category without files
// plays the normal keys' (or, without key files either, every sound of the pack in turn). The
// community's layouts give keys their own sounds; a key that config.json gives no entry plays the
// pack's most common sound (the one that the most entries name; among equals, the one named first
// by the lowest key code), and a key whose entry is null plays a moment of silence.
namespace SoundPackDecoder {

inline constexpr double maximumSecondsPerSound = 10.0;
inline constexpr std::size_t maximumDecodedBytes = std::size_t{64} << 20;

struct Loaded {
    SoundPackManifest manifest;
    SoundContent content;
};

// Nothing, with `error` saying what is wrong and naming the file, when the pack cannot be played.
std::optional<Loaded> load(const std::filesystem::path& folder, QString& error);

} // namespace SoundPackDecoder
