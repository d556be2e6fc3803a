// tastolino-render: types keys through the real sound engine on a loopback device and writes what
// it hears to a 48 kHz stereo 16-bit WAV file. Each key goes down and, held for a while, comes up
// again, as a person types.

#include "UsKeyboard.h"

#include "Core/SoundProfileID.h"
#include "Sound/KeyCodeMapper.h"
#include "Sound/SoundEngine.h"
#include "Sound/SoundPackDecoder.h"
#include "Sound/SoundProfile.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/WaveFileWriter.h"
#include "platform/paths/ResourceDirectory.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int sampleRate = 48000;
constexpr int firstKeyMs = 100;
constexpr int tailMs = 500;

constexpr int usageError = 2;
constexpr int failure = 1;

const char* const usage =
    "usage: tastolino-render (--profile ID | --pack DIR) --out FILE.wav\n"
    "                        [--keys 40,49,36 | --text \"hello\"]\n"
    "                        [--interval-ms 120] [--hold-ms 75] [--no-spatial] [--volume 0.8]\n"
    "                        [--preview]\n"
    "\n"
    "Plays keys through Tastolino's sound engine and writes a 48 kHz stereo 16-bit WAV file.\n"
    "  --profile ID       sound profile identifier\n"
    "  --pack DIR         a sound pack's folder (our layout or a config.json) instead\n"
    "  --out FILE         the WAV file to write\n"
    "  --keys LIST        virtual key codes, decimal, separated by commas\n"
    "  --text TEXT        characters typed on a US layout (newline is Return)\n"
    "  --interval-ms N    time between keys (default 120); the first key sounds at 100 ms\n"
    "  --hold-ms N        how long each key is held down (default 75); a key typed again\n"
    "                     while it is down comes up just before\n"
    "  --no-spatial       plain stereo instead of spatial audio\n"
    "  --volume V         output volume 0...1 (default 1)\n"
    "  --preview          play the profile's preview once instead of keys\n";

struct Options {
    std::string profile;
    std::string pack;
    std::string out;
    std::optional<std::string> keys;
    std::optional<std::string> text;
    int intervalMs = 120;
    int holdMs = 75;
    bool spatial = true;
    float volume = 1.0f;
    bool preview = false;
};

struct UsageError {
    std::string message;
};

template <typename Number>
Number parseNumber(std::string_view option, std::string_view text) {
    Number value{};
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || at != end) {
        throw UsageError{std::string(option) + ": not a number: '" + std::string(text) + "'"};
    }
    return value;
}

Options parse(int argc, char** argv) {
    Options options;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::optional<std::string_view> inlineValue;
        if (const auto equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            inlineValue = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        }
        auto value = [&]() -> std::string {
            if (inlineValue) {
                return std::string(*inlineValue);
            }
            if (i + 1 >= args.size()) {
                throw UsageError{std::string(arg) + " needs a value"};
            }
            return std::string(args[++i]);
        };
        auto flag = [&] {
            if (inlineValue) {
                throw UsageError{std::string(arg) + " takes no value"};
            }
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            std::exit(EXIT_SUCCESS);
        }
        if (arg == "--profile") {
            options.profile = value();
        } else if (arg == "--pack") {
            options.pack = value();
        } else if (arg == "--out") {
            options.out = value();
        } else if (arg == "--keys") {
            options.keys = value();
        } else if (arg == "--text") {
            options.text = value();
        } else if (arg == "--interval-ms") {
            options.intervalMs = parseNumber<int>(arg, value());
            if (options.intervalMs < 0 || options.intervalMs > 60000) {
                throw UsageError{"--interval-ms: must be between 0 and 60000"};
            }
        } else if (arg == "--hold-ms") {
            options.holdMs = parseNumber<int>(arg, value());
            if (options.holdMs < 0 || options.holdMs > 60000) {
                throw UsageError{"--hold-ms: must be between 0 and 60000"};
            }
        } else if (arg == "--volume") {
            options.volume = parseNumber<float>(arg, value());
        } else if (arg == "--no-spatial") {
            flag();
            options.spatial = false;
        } else if (arg == "--preview") {
            flag();
            options.preview = true;
        } else {
            throw UsageError{"unknown option '" + std::string(args[i]) + "'"};
        }
    }
    if (options.profile.empty() == options.pack.empty()) {
        throw UsageError{"give either --profile or --pack"};
    }
    if (options.out.empty()) {
        throw UsageError{"--out is required"};
    }
    if (options.keys && options.text) {
        throw UsageError{"give either --keys or --text, not both"};
    }
    if (options.preview && (options.keys || options.text)) {
        throw UsageError{"--preview plays instead of keys; drop --keys and --text"};
    }
    return options;
}

std::vector<std::uint16_t> keyCodes(const Options& options) {
    std::vector<std::uint16_t> codes;
    if (options.keys) {
        std::string_view list = *options.keys;
        while (!list.empty()) {
            const auto comma = list.find(',');
            const auto item = list.substr(0, comma);
            codes.push_back(parseNumber<std::uint16_t>("--keys", item));
            list = comma == list.npos ? std::string_view{} : list.substr(comma + 1);
        }
    }
    if (options.text) {
        for (const char character : *options.text) {
            const auto code = UsKeyboard::keyCode(character);
            if (!code) {
                throw UsageError{std::string("--text: no unshifted US key types '") + character +
                                 "'"};
            }
            codes.push_back(*code);
        }
    }
    if (codes.empty() && !options.preview) {
        throw UsageError{"no keys to play: give --keys, --text or --preview"};
    }
    return codes;
}

std::size_t frames(std::int64_t milliseconds) {
    return static_cast<std::size_t>(milliseconds) * sampleRate / 1000;
}

// A key going down or coming up, in milliseconds from the start.
struct KeyEvent {
    std::int64_t atMs;
    bool down;
    std::uint16_t keyCode;
};

// Each key down `intervalMs` after the one before, the first at firstKeyMs, and up `holdMs` later;
// a key typed again while it is down comes up just before. In time order, ups first at one time.
std::vector<KeyEvent> typing(const std::vector<std::uint16_t>& codes, int intervalMs, int holdMs) {
    std::vector<KeyEvent> events;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::int64_t down = firstKeyMs + static_cast<std::int64_t>(i) * intervalMs;
        std::int64_t up = down + holdMs;
        for (std::size_t next = i + 1; next < codes.size(); ++next) {
            if (codes[next] == codes[i]) {
                up = std::min(up, firstKeyMs + static_cast<std::int64_t>(next) * intervalMs);
                break;
            }
        }
        events.push_back({down, true, codes[i]});
        events.push_back({up, false, codes[i]});
    }
    std::stable_sort(events.begin(), events.end(), [](const KeyEvent& a, const KeyEvent& b) {
        return a.atMs != b.atMs ? a.atMs < b.atMs : (!a.down && b.down);
    });
    return events;
}

std::string validProfiles() {
    std::string list;
    for (const auto profile : SoundProfileID::allCases()) {
        list += "  ";
        list += profile.rawValue();
        list += '\n';
    }
    return list;
}

bool hasSamples(SoundProfileID profile) {
    const auto standard = SoundProfile::standard(profile);
    for (const auto category : {KeyCategory::normal, KeyCategory::space, KeyCategory::enter,
                                KeyCategory::backspace, KeyCategory::modifier}) {
        if (!standard.bundleURLs(category, ResourceDirectory::path()).empty()) {
            return true;
        }
    }
    return false;
}

const char* categoryName(KeyCategory category) {
    switch (category) {
    case KeyCategory::normal:
        return "key";
    case KeyCategory::space:
        return "space";
    case KeyCategory::enter:
        return "enter";
    case KeyCategory::backspace:
        return "backspace";
    case KeyCategory::modifier:
        return "modifier";
    }
    return "key";
}

// The engine skips a sample it cannot load and a key without one is silent; a file of silence
// with exit 0 would hide that. So every kind of key to be played must have a sample that loads;
// otherwise the files that could not be read are named. True when all is well.
bool samplesLoadFor(SoundProfileID profile, const std::vector<std::uint16_t>& codes, bool preview) {
    std::vector<KeyCategory> needed;
    if (preview) {
        needed.push_back(KeyCategory::normal);
    }
    for (const auto code : codes) {
        needed.push_back(KeyCodeMapper::category(code));
    }
    const auto standard = SoundProfile::standard(profile);
    bool ok = true;
    for (const auto category : {KeyCategory::normal, KeyCategory::space, KeyCategory::enter,
                                KeyCategory::backspace, KeyCategory::modifier}) {
        if (std::find(needed.begin(), needed.end(), category) == needed.end()) {
            continue;
        }
        const auto files = standard.bundleURLs(category, ResourceDirectory::path());
        const bool loads = std::any_of(files.begin(), files.end(), [](const auto& file) {
            return AudioFileReader::read(file).has_value();
        });
        if (loads) {
            continue;
        }
        ok = false;
        if (files.empty()) {
            std::cerr << "tastolino-render: no " << categoryName(category)
                      << " sample files for profile '" << profile.rawValue() << "' in "
                      << (ResourceDirectory::path() / "Sounds").string();
        } else {
            std::cerr << "tastolino-render: no loadable sample for the " << categoryName(category)
                      << " keys of profile '" << profile.rawValue() << "'; could not read:";
        }
        for (const auto& file : files) {
            std::cerr << "\n  " << file.string();
        }
        std::cerr << '\n';
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    std::vector<std::uint16_t> codes;
    try {
        options = parse(argc, argv);
        codes = keyCodes(options);
    } catch (const UsageError& error) {
        std::cerr << "tastolino-render: " << error.message << "\n\n" << usage;
        return usageError;
    }
    const auto profile = options.pack.empty() ? SoundProfileID::fromRawValue(options.profile)
                                              : SoundProfileID(SoundProfileID::default_);
    if (!profile) {
        std::cerr << "tastolino-render: unknown profile '" << options.profile
                  << "'; valid identifiers:\n"
                  << validProfiles();
        return usageError;
    }
    if (!options.pack.empty()) {
        // Checked here for its message; the engine decodes it again on its loader thread.
        QString error;
        if (!SoundPackDecoder::load(options.pack, error)) {
            std::cerr << "tastolino-render: " << options.pack << ": " << error.toStdString()
                      << '\n';
            return failure;
        }
    } else if (!hasSamples(*profile)) {
        std::cerr << "tastolino-render: no sample files for profile '" << options.profile << "' in "
                  << (ResourceDirectory::path() / "Sounds").string() << '\n';
        return failure;
    } else if (!samplesLoadFor(*profile, codes, options.preview)) {
        return failure;
    }

    WaveFileWriter writer;
    std::string error;
    if (!writer.open(options.out, sampleRate, 2, error)) {
        std::cerr << "tastolino-render: cannot write " << options.out << ": " << error << '\n';
        return failure;
    }

    auto engine = SoundEngine::makeLoopback(ResourceDirectory::path(), sampleRate);
    engine->setOutputVolume(options.volume);
    engine->setSpatialAudioEnabled(options.spatial);
    if (options.pack.empty()) {
        engine->reloadProfile(*profile);
    } else {
        engine->reloadSoundPack(options.pack, *profile);
    }
    engine->waitUntilProfileLoaded();

    std::vector<float> buffer;
    bool ok = true;
    std::size_t rendered = 0;
    // Up to `milliseconds` from the start; whole frames, so that no time drifts.
    auto renderUntil = [&](std::int64_t milliseconds) {
        const auto count = frames(milliseconds) - std::min(rendered, frames(milliseconds));
        buffer.assign(count * 2, 0.0f);
        engine->render(buffer.data(), count);
        ok = ok && writer.write(buffer.data(), count, error);
        rendered += count;
    };

    renderUntil(firstKeyMs);
    std::int64_t endMs = firstKeyMs;
    if (options.preview) {
        engine->playPreview();
    } else {
        for (const KeyEvent& event : typing(codes, options.intervalMs, options.holdMs)) {
            renderUntil(event.atMs);
            if (event.down) {
                engine->play(event.keyCode);
            } else {
                engine->playRelease(event.keyCode);
            }
            endMs = event.atMs;
        }
    }
    renderUntil(endMs + tailMs);
    writer.close();
    if (!ok) {
        std::cerr << "tastolino-render: cannot write " << options.out << ": " << error << '\n';
        return failure;
    }
    return EXIT_SUCCESS;
}
