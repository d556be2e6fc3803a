#pragma once

#include "Core/SoundProfileID.h"
#include "Core/VirtualKeyCode.h"
#include "Sound/KeyCategory.h"
#include "Sound/SoundBank.h"
#include "Sound/SoundContent.h"
#include "Sound/SoundProfile.h"
#include "Sound/VoiceMixer.h"
#include "platform/audio/AudioOutput.h"

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Turns key presses into switch sounds. Every sound a key of the selected profile can make is
// rendered ahead of time, so a key press only picks a sample and a voice by round robin and starts
// the voice with the rendering for the key's place; the output's thread then only adds the playing
// voices up.
//
// A take is a press and its release: play() at key-down sounds the press and keeps the take's
// release with the key; playRelease() at its key-up sounds that release, where the press sounded.
// A key that was not heard going down (held before start, pressed while playback was off or with
// another profile's sounds) comes up silent.
//
// play() and playRelease() may be called from any thread; everything else belongs to the main
// thread.
//
// Profiles load in the background: reloadProfile() and setSpatialAudioEnabled() hand the work to
// the engine's loader thread and return. The loader decodes and renders without holding the
// engine's lock and then swaps the result in under it, so a key press meanwhile plays the old
// sounds, never waits for the new ones.
//
// `resourceFolder` is where the profiles' sample folders live (Sounds/<profile>/ below it).
class SoundEngine {
public:
    // The program's engine, built and owned by the application's services.
    static SoundEngine& shared();
    // An engine on the system's default output.
    static std::unique_ptr<SoundEngine> makeSystemDefault(std::filesystem::path resourceFolder);
    // An engine on a loopback output that renders into memory (tests, the command-line renderer).
    static std::unique_ptr<SoundEngine> makeLoopback(std::filesystem::path resourceFolder,
                                                     int sampleRate = 48000);

    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // A key went down: its press sounds. Repeats of a held key are not presses; callers leave
    // them out.
    void play(std::uint16_t keyCode);
    // The key came up: the release of the take its press played sounds, on the same output and
    // at the same place.
    void playRelease(std::uint16_t keyCode);
    // The first take of the normal keys as a tap, straight ahead: its press and, a moment later,
    // its release. Sounds even while playback is off.
    // While sounds are loading, the preview sounds as soon as they are in.
    void playPreview();
    // Loads the profile in the background; the latest request wins.
    void reloadProfile(SoundProfileID profile);
    // Loads sounds from elsewhere (a sound pack) the same way: `load` runs on the loader thread
    // and gives the samples and which keys play them; the latest request wins.
    using ContentLoader = std::function<SoundContent()>;
    void reloadContent(ContentLoader load);
    // Loads the sound pack in `folder` that way. A pack that cannot be played (changed or broken
    // since it was added) plays the built-in `fallback` profile instead, and `failed` hears why,
    // on the loader thread.
    using SoundPackFailure = std::function<void(const QString& message)>;
    void reloadSoundPack(std::filesystem::path folder, SoundProfileID fallback,
                         SoundPackFailure failed = {});
    // Waits until every requested profile and spatial change is in; false on timeout. For tests
    // and tools.
    bool waitUntilProfileLoaded(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Renders the sounds again, with or without placing them, in the background; what plays is
    // cut once they are in.
    void setSpatialAudioEnabled(bool enabled);
    // Linear gain on the final mix, clamped to 0...1; not a number gives 0.
    void setOutputVolume(float volume);
    void setPlaybackEnabled(bool enabled);
    // Plays on the sound server's output of that stable name from now on, and on the default
    // output while the server does not have it; empty for the default output. Nothing that is
    // loaded or playing restarts.
    void setOutputDevice(const std::string& name);

    // Loopback engines: mixes the next `frames` frames as interleaved stereo float at
    // sampleRate(). Other engines fill silence.
    void render(float* out, std::size_t frames);
    int sampleRate() const;

    // For tests and tools.
    bool isRunning() const;
    // Whether key sounds are placed with head-related filtering: spatial audio is on and the
    // renderer has the filters for the output's rate.
    bool hrtfActive() const;
    std::optional<std::chrono::nanoseconds> deviceLatency() const;
    // The sound server's output that plays now; empty without a server.
    std::string outputDeviceInUse() const;
    // How often opening the output has failed.
    int failedOutputStarts() const;
    // Per pool of the category, per voice: frames of its sound played so far, or -1 while the
    // voice is silent.
    std::vector<std::vector<int>> voiceOffsets(KeyCategory category) const;

private:
    SoundEngine(bool loopback, int sampleRate, std::filesystem::path folder);

    // What the loader is asked for. Any change bumps `generation`; a new profile also bumps
    // `profileGeneration`, whose sounds then start the round robin over.
    struct LoadRequest {
        SoundProfileID profile = SoundProfileID::default_;
        // Where the content comes from when it is not the profile's files.
        ContentLoader content;
        bool spatial = true;
        std::uint64_t generation = 0;
        std::uint64_t profileGeneration = 0;
    };

    void setupEngine();
    void runLoader();
    void requestLoad(bool newProfile);
    void installBank(std::shared_ptr<const SoundBank> bank, bool newProfile);
    void playPreviewNow();
    // From a caller that does not hold the lock.
    void ensureEngineRunning();
    // Under the lock; true when the output came back at a rate the sounds were not rendered for.
    // Key presses and previews retry a missing output soon; anything else only now and then.
    bool
    ensureEngineRunningLocked(AudioOutput::StartReason reason = AudioOutput::StartReason::keyPress);
    // A voice to start with a sample, chosen under the lock.
    struct Start {
        const SoundBank::Pool* pool = nullptr;
        std::int32_t sample = -1;
        std::uint32_t voice = 0;
        // The voice's number within its pool.
        std::uint32_t number = 0;
    };
    // Under the lock: the next pool and voice of the turn.
    Start takeTurn(std::size_t turn);
    // Starts what `choose` picks under the lock, where the key sits.
    template <typename Choose>
    void sound(std::uint16_t keyCode, Choose choose);
    void startVoice(std::uint32_t voice, std::int32_t sound, std::uint32_t length);
    void waitForPlaysInFlight() const;

    const int playersPerSample = 4;
    const std::filesystem::path resourceFolder;
    // Declared before the output, which mixes through it until it is closed.
    VoiceMixer mixer;
    mutable std::mutex lock;
    // Takes the place of the engine with its mixer node: the output that pulls the mix.
    std::unique_ptr<AudioOutput> engine;
    SoundProfile profile;
    // The sounds keys play now, their voices started by round robin.
    std::shared_ptr<const SoundBank> bank;
    // Per turn of the bank (the categories first): the sounds started since the last new profile.
    std::vector<std::uint64_t> roundRobinIndexes;
    // Counts the profiles (and other sounds) installed: what a held key's release belongs to.
    std::uint64_t installedProfile = 0;
    // What a key that is down plays when it comes up: the release of its take, on the voice paired
    // with its press's, if its press sounded with the profile installed then (`profile` 0: none).
    struct HeldKey {
        std::uint64_t profile = 0;
        std::int32_t release = -1;
        std::uint32_t voice = 0;
    };
    // Per key code of the tables, and one for every code beyond them.
    std::array<HeldKey, VirtualKeyCode::tableSize + 1> heldKeys{};
    bool playbackEnabled = true;
    float outputVolume = 1.0f;
    // The rate the output mixes at, as last opened; what the loader renders for.
    int outputRate = 0;
    // Voices chosen under the lock and not yet started. Anything that replaces the sounds or the
    // output waits, under the lock, until this is zero; presses only ever wait for the lock.
    mutable std::atomic<int> playsInFlight{0};

    // The loader's requests, guarded by `loaderLock`. The sounds are in when the loaded generation
    // has caught up with the requested one.
    mutable std::mutex loaderLock;
    std::condition_variable loaderWake;
    std::condition_variable profileLoaded;
    LoadRequest requested;
    std::uint64_t loadedGeneration = 0;
    // The requested generation, readable without the lock: a render in progress gives up when a
    // newer request makes it pointless.
    std::atomic<std::uint64_t> latestGeneration{0};
    // Whether the renderer had head-related filters the last time it rendered placed sounds.
    std::atomic<bool> hrtfAvailable{true};
    bool previewWhenLoaded = false;
    // The profile whose plain sounds stand in while its placed ones render; 0 once they are in.
    std::uint64_t standInProfileGeneration = 0;
    bool stopLoader = false;
    std::thread loader;
};
