#include "Sound/SoundPackDecoder.h"

#include "platform/audio/AudioFileReader.h"
#include "platform/files/FolderTree.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace SoundPackDecoder {
namespace {

// A slice may reach this far past the end of its file: lengths in whole milliseconds round.
constexpr double sliceEndToleranceMs = 1.0;
constexpr int silenceRate = 48000;

QString text(const char* source) {
    return QCoreApplication::translate("SoundPack", source);
}

QString quoted(const std::string& name) {
    return QString::fromStdString(name);
}

QString seconds(double value) {
    // Tenths, as a person reads them; a value too large for that as written in the file.
    return value < 1e6 ? QString::number(value, 'f', 1)
                       : QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A time from config.json as it was given there (a start of 1.8e19 ms does not fit a whole
// number).
QString milliseconds(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString tooMuchAudio() {
    return text("The pack's sounds take more than %1 MB once decoded; a pack may take at most "
                "%1 MB.")
        .arg(maximumDecodedBytes >> 20);
}

class Decoder {
public:
    Decoder(const std::filesystem::path& folder, QString& error) : folder_(folder), error_(error) {}

    // One whole file of the pack, within the seconds given and what is left of the pack's budget.
    std::optional<DecodedSample> file(const std::string& name, double maximumSeconds) {
        AudioFileReader::Limits limits;
        limits.maximumSeconds = maximumSeconds;
        limits.maximumDecodedBytes = maximumDecodedBytes - used_;
        FolderTree::Result opened;
        auto outcome = AudioFileReader::readBelow(folder_, name, limits, opened);
        missing_ = !opened && opened.failure == FolderTree::Failure::missing;
        if (!opened) {
            error_ = openError(name, opened.failure);
            return std::nullopt;
        }
        if (!outcome.sample) {
            error_ = decodeError(name, outcome);
            return std::nullopt;
        }
        used_ += outcome.sample->samples.size() * sizeof(float);
        return std::move(outcome.sample);
    }

    // Counts audio kept apart from the files decoded (the slices of a one-file pack).
    bool keep(std::size_t bytes) {
        if (bytes > maximumDecodedBytes - used_) {
            error_ = tooMuchAudio();
            return false;
        }
        used_ += bytes;
        return true;
    }
    void release(std::size_t bytes) { used_ -= std::min(bytes, used_); }
    // Whether the last file() failed for want of the file.
    bool missing() const { return missing_; }

private:
    static QString openError(const std::string& name, FolderTree::Failure failure) {
        switch (failure) {
        case FolderTree::Failure::badName:
            return text("“config.json” names “%1”, which lies outside the pack.").arg(quoted(name));
        case FolderTree::Failure::missing:
            return text("“config.json” names “%1”, which is not in the pack.").arg(quoted(name));
        case FolderTree::Failure::link:
            return text("“%1” is a link; a pack holds its files themselves.").arg(quoted(name));
        case FolderTree::Failure::notRegularFile:
            return text("“%1” is not a regular file.").arg(quoted(name));
        default:
            return text("“%1” cannot be read.").arg(quoted(name));
        }
    }

    static QString decodeError(const std::string& name, const AudioFileReader::Outcome& outcome) {
        using AudioFileReader::Failure;
        switch (outcome.failure) {
        case Failure::badFormat:
            return text("“%1” has more than two channels, or a sample rate outside 8 to 192 kHz.")
                .arg(quoted(name));
        case Failure::empty:
            return text("“%1” holds no sound.").arg(quoted(name));
        case Failure::tooLong:
            return text("“%1” lasts %2 s; a sound may last at most %3 s.")
                .arg(quoted(name), seconds(outcome.seconds))
                .arg(maximumSecondsPerSound);
        case Failure::tooLarge:
            return tooMuchAudio();
        case Failure::damaged:
            return text("“%1” is damaged: it ends before its header says it does.")
                .arg(quoted(name));
        default:
            return text("“%1” is not an audio file Tastolino can read (WAV, FLAC, Ogg Vorbis, "
                        "Opus or MP3).")
                .arg(quoted(name));
        }
    }

    const std::filesystem::path& folder_;
    QString& error_;
    std::size_t used_ = 0;
    bool missing_ = false;
};

DecodedSample slice(const DecodedSample& whole, std::uint32_t first, std::uint32_t frames) {
    DecodedSample part;
    part.channels = whole.channels;
    part.sampleRate = whole.sampleRate;
    part.frameCount = frames;
    const auto channels = static_cast<std::size_t>(whole.channels);
    const auto begin = whole.samples.begin() + static_cast<std::ptrdiff_t>(first * channels);
    part.samples.assign(begin, begin + static_cast<std::ptrdiff_t>(frames * channels));
    return part;
}

bool loadOurs(const SoundPackManifest& manifest, Decoder& decoder, SoundContent& content) {
    for (std::size_t category = 0; category < manifest.categoryFiles.size(); ++category) {
        const auto& names = manifest.categoryFiles[category];
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto sample = decoder.file(names[i], maximumSecondsPerSound);
            if (!sample) {
                return false;
            }
            const auto press = static_cast<std::uint32_t>(content.samples.size());
            content.categorySamples[category].push_back(press);
            content.samples.push_back(std::move(*sample));
            const auto& releases = manifest.categoryReleaseFiles[category];
            if (i < releases.size() && !releases[i].empty()) {
                auto release = decoder.file(releases[i], maximumSecondsPerSound);
                if (!release) {
                    return false;
                }
                content.takeReleases[press] = static_cast<std::uint32_t>(content.samples.size());
                content.samples.push_back(std::move(*release));
            }
        }
    }
    std::vector<std::uint32_t> fallback = content.categorySamples[0];
    if (fallback.empty()) {
        for (std::uint32_t i = 0; i < content.samples.size(); ++i) {
            fallback.push_back(i);
        }
    }
    for (auto& list : content.categorySamples) {
        if (list.empty()) {
            list = fallback;
        }
    }
    return true;
}

// One sound per distinct file ("multi") or slice ("single"); a key's own sounds, and the second
// version's releases and ranges of files, as lists taken in turn.
bool loadCommunity(const SoundPackManifest& manifest, Decoder& decoder, SoundContent& content,
                   QString& error) {
    std::optional<DecodedSample> whole;
    if (manifest.layout == SoundPackManifest::Layout::single) {
        // The whole file may run past a sound's length; only its slices are held to it.
        whole = decoder.file(manifest.soundFile, std::numeric_limits<double>::infinity());
        if (!whole) {
            return false;
        }
    }

    std::map<std::string, std::uint32_t> byFile;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> bySlice;
    // Files, each decoded once; `entry` and `written` say where a file of a range came from.
    auto files = [&](const std::vector<std::string>& names, const QString& entry,
                     const std::string& written) -> std::optional<std::vector<std::uint32_t>> {
        std::vector<std::uint32_t> indexes;
        for (const auto& name : names) {
            const auto [found, added] =
                byFile.try_emplace(name, static_cast<std::uint32_t>(content.samples.size()));
            if (added) {
                auto sample = decoder.file(name, maximumSecondsPerSound);
                if (!sample) {
                    byFile.erase(found);
                    if (name != written && decoder.missing()) {
                        error = text("“config.json”: %1 names “%2” (from “%3”), which is not in "
                                     "the pack.")
                                    .arg(entry, quoted(name), quoted(written));
                    }
                    return std::nullopt;
                }
                content.samples.push_back(std::move(*sample));
            }
            indexes.push_back(found->second);
        }
        return indexes;
    };
    // A define's sounds in turn: its slice, or its files.
    auto soundsOf =
        [&](const SoundPackManifest::Define& define) -> std::optional<std::vector<std::uint32_t>> {
        const QString key =
            QString::number(define.scanCode) + (define.release ? QStringLiteral("-up") : QString());
        if (!whole) {
            return files(define.files, text("the entry of key %1").arg(key), define.file);
        }
        if (define.durationMs > maximumSecondsPerSound * 1000.0) {
            error = text("“config.json”: the sound of key %1 lasts %2 s; a sound may last at "
                         "most %3 s.")
                        .arg(key, seconds(define.durationMs / 1000.0))
                        .arg(maximumSecondsPerSound);
            return std::nullopt;
        }
        const double fileMs = 1000.0 * whole->frameCount / whole->sampleRate;
        if (define.startMs + define.durationMs > fileMs + sliceEndToleranceMs) {
            error = text("“config.json”: the sound of key %1 (%2 ms from %3 ms) runs past the "
                         "end of “%4”, which lasts %5 ms.")
                        .arg(key, milliseconds(define.durationMs), milliseconds(define.startMs))
                        .arg(quoted(manifest.soundFile))
                        .arg(std::lround(fileMs));
            return std::nullopt;
        }
        const auto rate = static_cast<double>(whole->sampleRate);
        const double start = std::round(define.startMs * rate / 1000.0);
        if (start >= whole->frameCount) {
            error = text("“config.json”: the sound of key %1 starts at the end of “%2”.")
                        .arg(key, quoted(manifest.soundFile));
            return std::nullopt;
        }
        const auto first = static_cast<std::uint32_t>(start);
        const auto frames = static_cast<std::uint32_t>(
            std::clamp(std::round(define.durationMs * rate / 1000.0), 1.0,
                       static_cast<double>(whole->frameCount - first)));
        const auto [found, added] = bySlice.try_emplace(
            std::make_pair(first, frames), static_cast<std::uint32_t>(content.samples.size()));
        if (added) {
            if (!decoder.keep(std::size_t{frames} * static_cast<std::size_t>(whole->channels) *
                              sizeof(float))) {
                return std::nullopt;
            }
            content.samples.push_back(slice(*whole, first, frames));
        }
        return std::vector<std::uint32_t>{found->second};
    };

    // Each distinct list of sounds that key-downs name, with how many entries name it; and the
    // lists that key-ups name.
    std::vector<std::vector<std::uint32_t>> turns;
    std::vector<std::uint32_t> uses;
    std::vector<std::vector<std::uint32_t>> releaseTurns;
    // A key that must stay silent plays this; the engine has no other way to keep a key from
    // its category's sound.
    constexpr std::size_t silence = SIZE_MAX;
    std::vector<std::pair<std::uint16_t, std::size_t>> keys;
    std::vector<std::pair<std::uint16_t, std::size_t>> releaseKeys;
    for (const auto& define : manifest.defines) {
        auto& named = define.release ? releaseKeys : keys;
        if (define.silent) {
            if (define.keyCode) {
                named.emplace_back(*define.keyCode, silence);
            }
            continue;
        }
        auto sounds = soundsOf(define);
        if (!sounds) {
            return false;
        }
        std::size_t index = 0;
        if (define.release) {
            index = releaseTurns.size();
            releaseTurns.push_back(std::move(*sounds));
        } else {
            index = static_cast<std::size_t>(std::find(turns.begin(), turns.end(), *sounds) -
                                             turns.begin());
            if (index == turns.size()) {
                turns.push_back(std::move(*sounds));
                uses.push_back(0);
            }
            ++uses[index];
        }
        if (define.keyCode) {
            named.emplace_back(*define.keyCode, index);
        }
    }
    if (whole) {
        decoder.release(whole->samples.size() * sizeof(float));
    }

    std::vector<std::uint32_t> common;
    if (!manifest.soundFiles.empty()) {
        auto sounds = files(manifest.soundFiles, QStringLiteral("\"sound\""), manifest.soundEntry);
        if (!sounds) {
            return false;
        }
        common = std::move(*sounds);
    } else if (!turns.empty()) {
        // Entries come by ascending key code, so a sound's first use is its lowest code: on equal
        // counts the earlier index wins.
        std::size_t most = 0;
        for (std::size_t i = 1; i < uses.size(); ++i) {
            if (uses[i] > uses[most]) {
                most = i;
            }
        }
        common = turns[most];
    }
    for (auto& list : content.categorySamples) {
        list = common;
    }
    if (!manifest.releaseFiles.empty()) {
        auto sounds =
            files(manifest.releaseFiles, QStringLiteral("\"soundup\""), manifest.releaseEntry);
        if (!sounds) {
            return false;
        }
        content.sharedReleases = std::move(*sounds);
    }

    std::optional<std::uint32_t> silent;
    auto silenceSample = [&] {
        if (!silent) {
            DecodedSample quiet;
            quiet.channels = 1;
            quiet.sampleRate = silenceRate;
            quiet.frameCount = silenceRate / 1000;
            quiet.samples.assign(quiet.frameCount, 0.0f);
            silent = static_cast<std::uint32_t>(content.samples.size());
            content.samples.push_back(std::move(quiet));
        }
        return *silent;
    };
    for (const auto& [keyCode, index] : keys) {
        if (index != silence) {
            content.keySamples[keyCode] = turns[index];
            continue;
        }
        content.keySamples[keyCode] = {silenceSample()};
        // A silent key stays silent as it comes up, unless it has a release of its own.
        if (!content.sharedReleases.empty()) {
            content.keyReleases[keyCode] = {silenceSample()};
        }
    }
    for (const auto& [keyCode, index] : releaseKeys) {
        content.keyReleases[keyCode] =
            index != silence ? releaseTurns[index] : std::vector<std::uint32_t>{silenceSample()};
    }
    return true;
}

} // namespace

std::optional<Loaded> load(const std::filesystem::path& folder, QString& error) {
    auto manifest = SoundPackManifest::read(folder, error);
    if (!manifest) {
        return std::nullopt;
    }
    Loaded loaded{std::move(*manifest), {}};
    Decoder decoder(folder, error);
    const bool ok = loaded.manifest.layout == SoundPackManifest::Layout::ours
                        ? loadOurs(loaded.manifest, decoder, loaded.content)
                        : loadCommunity(loaded.manifest, decoder, loaded.content, error);
    if (!ok) {
        return std::nullopt;
    }
    return loaded;
}

} // namespace SoundPackDecoder
