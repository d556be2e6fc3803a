#pragma once

#include <QString>

#include <filesystem>

// One sound pack in the packs folder, as lists show it.
struct SoundPack {
    // Its folder's name: how the settings remember it.
    QString id;
    // The name it gives itself, else its folder's.
    QString name;
    std::filesystem::path folder;

    bool operator==(const SoundPack&) const = default;
};
