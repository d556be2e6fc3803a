#pragma once

#include "Core/SoundProfileID.h"
#include "Sound/KeyCategory.h"
#include "Sound/Point3D.h"
#include "Sound/SoundProfile.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/DecodedSample.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Turns key presses into switch sounds. The selected profile's samples stay decoded in memory,
// each with a few voices ready to go, so a key press only picks a sample and a voice by round
// robin, places the voice at the key's position when spatial audio is on, and starts it.
//
// play() may be called from any thread; everything else belongs to the main thread.
//
// Profiles load in the background: reloadProfile() hands the request to the engine's loader
// thread and returns. The loader decodes the samples without holding the engine's lock and then
// swaps them in under it, so a key press during a reload plays the old profile (or, while the
// swap runs, waits only for a few buffer uploads), never for decoding.
//
// `resourceFolder` is where the profiles' sample folders live (Sounds/<profile>/ below it).
class SoundEngine {
public:
    // The program's engine, built and owned by the application's services.
    static SoundEngine& shared();
    // An engine on the system's default output.
    static std::unique_ptr<SoundEngine> makeSystemDefault(std::filesystem::path resourceFolder);
    // An engine on a loopback device that renders into memory (tests, the command-line renderer).
    static std::unique_ptr<SoundEngine> makeLoopback(std::filesystem::path resourceFolder,
                                                     int sampleRate = 48000);

    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    void play(std::uint16_t keyCode);
    // The first sample of the normal keys, straight ahead; sounds even while playback is off.
    // While a profile is loading, the preview sounds as soon as it is in.
    void playPreview();
    // Loads the profile in the background; the latest request wins.
    void reloadProfile(SoundProfileID profile);
    // Waits until every requested profile is in; false on timeout. For tests and tools.
    bool waitUntilProfileLoaded(std::chrono::milliseconds timeout = std::chrono::seconds(10));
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
    bool hrtfActive() const;
    std::optional<std::chrono::nanoseconds> deviceLatency() const;
    // The sound server's output that plays now; empty without a server.
    std::string outputDeviceInUse() const;
    // How often opening the output has failed.
    int failedOutputStarts() const;
    // Per pool of the category, per voice: frames of the sample played so far, or -1 while the
    // voice is silent.
    std::vector<std::vector<int>> voiceOffsets(KeyCategory category) const;

private:
    struct SamplePool {
        DecodedSample sample;
        AudioOutput::BufferId buffer = AudioOutput::noBuffer;
        // The voices wired for the buffer; empty only while no device is open.
        std::vector<AudioOutput::VoiceId> playerNodes;
    };

    SoundEngine(std::unique_ptr<AudioOutput> output, std::filesystem::path folder);

    void setupEngine();
    // The decoded samples of one profile, per category, before they are wired to voices.
    struct DecodedProfile {
        SoundProfile profile;
        std::array<std::vector<DecodedSample>, keyCategoryCount> samples;
    };
    DecodedProfile decodeProfile(SoundProfileID id) const;
    void installProfile(DecodedProfile decoded);
    void runLoader();
    void playPreviewNow();
    // From a caller that does not hold the lock: free when the device runs.
    void ensureEngineRunning();
    // Key presses and previews retry a missing device soon; loading a profile only now and then.
    void
    ensureEngineRunningLocked(AudioOutput::StartReason reason = AudioOutput::StartReason::keyPress);
    void teardownSamplePools();
    void reconnectAllPlayerNodes();
    std::optional<DecodedSample> loadPCMBuffer(const std::filesystem::path& location) const;
    bool createPlayerNodes(SamplePool& pool);
    void connectPlayerNode(AudioOutput::VoiceId voice);
    void schedulePlayback(AudioOutput::VoiceId voice, Point3D position);
    void applySpatialEnvironmentSettings();
    void waitForPlaysInFlight() const;

    const int playersPerSample = 4;
    const std::filesystem::path resourceFolder;
    mutable std::mutex lock;
    // Takes the place of the engine with its environment and mixer nodes: the device, the
    // listener (final gain, head-related rendering) and the reverb.
    std::unique_ptr<AudioOutput> engine;
    SoundProfile profile;
    std::array<std::vector<SamplePool>, keyCategoryCount> samplePools;
    std::array<std::uint64_t, keyCategoryCount> roundRobinIndexes{};
    // Written under the lock, read without it while a voice is placed.
    std::atomic<bool> spatialAudioEnabled{true};
    bool playbackEnabled = true;
    float outputVolume = 1.0f;
    // Voices chosen under the lock and not yet started. Anything that stops, rewires or deletes
    // voices waits, under the lock, until this is zero, so a voice is never torn down while a key
    // press is starting it; presses only ever wait for the lock.
    mutable std::atomic<int> playsInFlight{0};

    // The loader's requests. Generations count requests; the profile is in when the loaded
    // generation has caught up with the requested one.
    std::mutex loaderLock;
    std::condition_variable loaderWake;
    std::condition_variable profileLoaded;
    SoundProfileID requestedProfile = SoundProfileID::default_;
    std::uint64_t requestedGeneration = 0;
    std::uint64_t loadedGeneration = 0;
    bool previewWhenLoaded = false;
    bool stopLoader = false;
    std::thread loader;
};
