#pragma once

#include "Sound/KeyCategory.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What a sound pack's folder says it holds, read and checked before any sound is decoded. Two
// layouts:
//
// - ours: sound files named like the built-in profiles' (key_01, key_02, …, space_01, enter_01,
//   backspace_01, modifier_01; any subset, any audio format, more files of one kind take turns),
//   each optionally with its release beside it (key_01_up, …), and an optional pack.json with
//   "name";
// - the community's: a config.json with "name", "key_define_type" and "defines", keys numbered by
//   PC scan code. "single": one file ("sound") holds every key, "defines" gives each key its
//   slice as [start_ms, duration_ms]. "multi": "defines" gives each key a file, or null for none.
//   Its second version adds what sounds as a key comes up: "NN-up" defines per key (a slice or a
//   file, as the key's own), and "soundup", a release every other key shares; and numbered
//   templates, "press/GENERIC_R{0-4}.mp3" for five files played in turn, in "sound" (then the
//   sound of every key without an entry), "soundup" and the defines of "multi".
//
// Everything in it comes from outside: file names must stay inside the pack, unknown fields are
// ignored, and every refusal is a message for the user that names the file.
class SoundPackManifest {
public:
    enum class Layout : std::uint8_t { ours, single, multi };

    // A range of files may name at most this many.
    static constexpr int maximumTemplateFiles = 100;

    // One key's entry in config.json.
    struct Define {
        std::uint32_t scanCode = 0;
        // The key here, or nothing for a code no key of ours has.
        std::optional<std::uint16_t> keyCode;
        // An "NN-up" entry: what the key plays as it comes up.
        bool release = false;
        bool silent = false;
        // "multi": the file, relative to the pack, as written (a template names a range)...
        std::string file;
        // ...and the files it names, in turn.
        std::vector<std::string> files;
        // "single": the slice of the pack's one file.
        double startMs = 0.0;
        double durationMs = 0.0;
    };

    static constexpr std::size_t maximumJsonBytes = 1 << 20;
    static constexpr int maximumNameLength = 80;

    // The name the pack gives itself (pack.json first, then config.json), cleaned; empty when it
    // gives none.
    QString name;
    Layout layout = Layout::ours;
    // Ours: per category, the files in turn order, and beside each its take's release (key_01_up
    // for key_01), or an empty name when it has none.
    std::array<std::vector<std::string>, keyCategoryCount> categoryFiles;
    std::array<std::vector<std::string>, keyCategoryCount> categoryReleaseFiles;
    // "single": the file every slice is cut from.
    std::string soundFile;
    // The second version, "multi": what keys without an entry play, in turn ("sound"); empty for
    // the most common sound of the defines.
    std::vector<std::string> soundFiles;
    std::string soundEntry;
    // The second version: what every key without an "NN-up" entry plays as it comes up, in turn
    // ("soundup"), and as written.
    std::vector<std::string> releaseFiles;
    std::string releaseEntry;
    // Whether config.json is of the second version (it says so, or uses what it added).
    bool secondVersion = false;
    // The community's layouts: by scan code, ascending, a key's own entry before its "-up".
    std::vector<Define> defines;

    // Reads the pack in `folder`. Nothing, with `error` set, when it is not a pack or its
    // description is broken.
    static std::optional<SoundPackManifest> read(const std::filesystem::path& folder,
                                                 QString& error);
    // The community's config.json, from its bytes.
    static std::optional<SoundPackManifest> parseConfig(const QByteArray& json, QString& error);

    // Just the name, for lists: pack.json's, then config.json's; empty when neither gives one.
    static QString readName(const std::filesystem::path& folder);

    // Whether `folder` holds a config.json or sound files of ours (without reading them).
    static bool looksLikePack(const std::filesystem::path& folder);

    // Where the pack begins in an unpacked archive or a copied folder: the folder itself when it
    // holds a config.json or sound files of ours, else the one folder it holds (archives often
    // wrap their content in one), at most a few levels down.
    static std::filesystem::path findRoot(const std::filesystem::path& folder);

    // A name as the user sees it: without control characters, trimmed, at most
    // maximumNameLength characters.
    static QString cleanName(const QString& name);

private:
    static std::optional<SoundPackManifest> fromConfig(const QJsonObject& config, QString& error);
};
