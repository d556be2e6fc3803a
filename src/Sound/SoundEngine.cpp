#include "Sound/SoundEngine.h"

#include "Core/SharedInstance.h"
#include "Sound/KeyCodeMapper.h"
#include "platform/audio/AudioFileReader.h"

#include <utility>

namespace {

constexpr KeyCategory categoriesInLoadOrder[] = {KeyCategory::normal, KeyCategory::space,
                                                 KeyCategory::enter, KeyCategory::backspace,
                                                 KeyCategory::modifier};

constexpr float spatialReverbBlend = 0.1f;
constexpr Point3D previewPosition{0.0f, 0.0f, -0.35f};

std::size_t slot(KeyCategory category) {
    return static_cast<std::size_t>(category);
}

} // namespace

SoundEngine& SoundEngine::shared() {
    return SharedInstance<SoundEngine>::get();
}

std::unique_ptr<SoundEngine> SoundEngine::makeSystemDefault(std::filesystem::path resourceFolder) {
    return std::unique_ptr<SoundEngine>(
        new SoundEngine(AudioOutput::systemDefault(), std::move(resourceFolder)));
}

std::unique_ptr<SoundEngine> SoundEngine::makeLoopback(std::filesystem::path resourceFolder,
                                                       int sampleRate) {
    return std::unique_ptr<SoundEngine>(
        new SoundEngine(AudioOutput::loopback(sampleRate), std::move(resourceFolder)));
}

SoundEngine::SoundEngine(std::unique_ptr<AudioOutput> output, std::filesystem::path folder)
    : resourceFolder(std::move(folder)), engine(std::move(output)),
      profile(SoundProfile::standard(SoundProfileID::default_)) {
    setupEngine();
    loader = std::thread([this] { runLoader(); });
    reloadProfile(SoundProfileID::default_);
}

SoundEngine::~SoundEngine() {
    {
        std::lock_guard guard(loaderLock);
        stopLoader = true;
    }
    loaderWake.notify_all();
    loader.join();
    std::lock_guard guard(lock);
    waitForPlaysInFlight();
    teardownSamplePools();
    engine.reset();
}

void SoundEngine::setupEngine() {
    std::lock_guard guard(lock);
    applySpatialEnvironmentSettings();
    ensureEngineRunningLocked(AudioOutput::StartReason::background);
}

void SoundEngine::ensureEngineRunning() {
    if (engine->isRunning()) {
        return;
    }
    std::lock_guard guard(lock);
    ensureEngineRunningLocked();
}

void SoundEngine::ensureEngineRunningLocked(AudioOutput::StartReason reason) {
    if (engine->isRunning()) {
        return;
    }
    // The device is gone or never came up. Its voices die with it; a key press that is starting
    // one of them finishes first.
    waitForPlaysInFlight();
    for (auto& pools : samplePools) {
        for (auto& pool : pools) {
            pool.playerNodes.clear();
            pool.buffer = AudioOutput::noBuffer;
        }
    }
    if (!engine->start(reason)) {
        return;
    }
    engine->setGain(outputVolume);
    applySpatialEnvironmentSettings();
    for (auto& pools : samplePools) {
        for (auto& pool : pools) {
            createPlayerNodes(pool);
        }
    }
}

void SoundEngine::waitForPlaysInFlight() const {
    while (playsInFlight.load(std::memory_order_acquire) != 0) {
        std::this_thread::yield();
    }
}

void SoundEngine::teardownSamplePools() {
    for (auto& pools : samplePools) {
        for (auto& pool : pools) {
            for (auto voice : pool.playerNodes) {
                if (engine->isVoicePlaying(voice)) {
                    engine->stopVoice(voice);
                }
                engine->deleteVoice(voice);
            }
            pool.playerNodes.clear();
            engine->deleteBuffer(pool.buffer);
            pool.buffer = AudioOutput::noBuffer;
        }
    }
}

std::optional<DecodedSample>
SoundEngine::loadPCMBuffer(const std::filesystem::path& location) const {
    return AudioFileReader::read(location);
}

bool SoundEngine::createPlayerNodes(SamplePool& pool) {
    pool.buffer = engine->createBuffer(pool.sample);
    if (pool.buffer == AudioOutput::noBuffer) {
        return false;
    }
    pool.playerNodes.reserve(static_cast<std::size_t>(playersPerSample));
    for (int i = 0; i < playersPerSample; ++i) {
        const auto voice = engine->createVoice(pool.buffer);
        if (voice == AudioOutput::noVoice) {
            continue;
        }
        connectPlayerNode(voice);
        pool.playerNodes.push_back(voice);
    }
    if (pool.playerNodes.empty()) {
        engine->deleteBuffer(pool.buffer);
        pool.buffer = AudioOutput::noBuffer;
        return false;
    }
    return true;
}

void SoundEngine::connectPlayerNode(AudioOutput::VoiceId voice) {
    engine->configureVoice(voice, spatialAudioEnabled.load(std::memory_order_relaxed));
}

void SoundEngine::reloadProfile(SoundProfileID id) {
    {
        std::lock_guard guard(loaderLock);
        requestedProfile = id;
        ++requestedGeneration;
    }
    loaderWake.notify_all();
}

bool SoundEngine::waitUntilProfileLoaded(std::chrono::milliseconds timeout) {
    std::unique_lock guard(loaderLock);
    return profileLoaded.wait_for(guard, timeout,
                                  [this] { return loadedGeneration == requestedGeneration; });
}

void SoundEngine::runLoader() {
    std::unique_lock guard(loaderLock);
    for (;;) {
        loaderWake.wait(guard,
                        [this] { return stopLoader || loadedGeneration != requestedGeneration; });
        if (stopLoader) {
            return;
        }
        const SoundProfileID id = requestedProfile;
        const std::uint64_t generation = requestedGeneration;
        guard.unlock();
        DecodedProfile decoded = decodeProfile(id);
        guard.lock();
        if (stopLoader) {
            return;
        }
        if (generation != requestedGeneration) {
            continue; // a newer request came in meanwhile: it is the one to load
        }
        // The swap runs with the request lock released, so that a new request never waits for
        // it; one that arrives meanwhile loads next.
        guard.unlock();
        installProfile(std::move(decoded));
        guard.lock();
        loadedGeneration = generation;
        if (loadedGeneration == requestedGeneration && previewWhenLoaded) {
            previewWhenLoaded = false;
            // Started before the waiters hear of the profile: for them the preview is part of
            // the load. The request lock is never taken after the engine's lock, so holding it
            // here is safe.
            playPreviewNow();
        }
        profileLoaded.notify_all();
    }
}

SoundEngine::DecodedProfile SoundEngine::decodeProfile(SoundProfileID id) const {
    DecodedProfile decoded{SoundProfile::standard(id), {}};
    for (const auto category : categoriesInLoadOrder) {
        for (const auto& location : decoded.profile.bundleURLs(category, resourceFolder)) {
            if (auto sample = loadPCMBuffer(location)) {
                decoded.samples[slot(category)].push_back(std::move(*sample));
            }
        }
    }
    return decoded;
}

void SoundEngine::installProfile(DecodedProfile decoded) {
    std::lock_guard guard(lock);
    waitForPlaysInFlight();
    teardownSamplePools();

    profile = std::move(decoded.profile);
    for (auto& pools : samplePools) {
        pools.clear();
    }
    roundRobinIndexes.fill(0);

    const bool running = engine->isRunning();
    for (const auto category : categoriesInLoadOrder) {
        auto& pools = samplePools[slot(category)];
        for (auto& sample : decoded.samples[slot(category)]) {
            SamplePool pool{std::move(sample), AudioOutput::noBuffer, {}};
            // Without a device the decoded sample waits; its voices are made when one opens.
            if (running && !createPlayerNodes(pool)) {
                continue;
            }
            pools.push_back(std::move(pool));
        }
    }
    ensureEngineRunningLocked(AudioOutput::StartReason::background);
}

void SoundEngine::play(std::uint16_t keyCode) {
    const auto category = KeyCodeMapper::category(keyCode);
    const auto position = KeyCodeMapper::spatialPosition(keyCode);
    // Asked of the device before the lock: it is a query that needs no engine state.
    const bool running = engine->isRunning();

    AudioOutput::VoiceId voice = AudioOutput::noVoice;
    {
        std::lock_guard guard(lock);
        if (!playbackEnabled) {
            return;
        }
        // Before the voice is chosen: reopening a lost device replaces every voice.
        if (!running) {
            ensureEngineRunningLocked();
        }
        const auto& pools = samplePools[slot(category)];
        if (pools.empty()) {
            return;
        }
        const std::uint64_t n = roundRobinIndexes[slot(category)]++;
        const auto& pool = pools[n % pools.size()];
        const auto& players = pool.playerNodes;
        if (players.empty()) {
            return;
        }
        voice = players[(n / pools.size()) % players.size()];
        playsInFlight.fetch_add(1, std::memory_order_relaxed);
    }
    schedulePlayback(voice, position);
    playsInFlight.fetch_sub(1, std::memory_order_release);
}

void SoundEngine::playPreview() {
    {
        std::lock_guard guard(loaderLock);
        if (loadedGeneration != requestedGeneration) {
            previewWhenLoaded = true; // the new profile's sample, not the old one's
            return;
        }
    }
    playPreviewNow();
}

void SoundEngine::playPreviewNow() {
    ensureEngineRunning();
    AudioOutput::VoiceId voice = AudioOutput::noVoice;
    {
        std::lock_guard guard(lock);
        const auto& pools = samplePools[slot(KeyCategory::normal)];
        if (pools.empty() || pools.front().playerNodes.empty()) {
            return;
        }
        voice = pools.front().playerNodes.front();
        playsInFlight.fetch_add(1, std::memory_order_relaxed);
    }
    schedulePlayback(voice, previewPosition);
    playsInFlight.fetch_sub(1, std::memory_order_release);
}

void SoundEngine::schedulePlayback(AudioOutput::VoiceId voice, Point3D position) {
    if (spatialAudioEnabled.load(std::memory_order_relaxed)) {
        engine->setVoicePosition(voice, position.x, position.y, position.z);
    }
    if (engine->isVoicePlaying(voice)) {
        engine->stopVoice(voice);
    }
    engine->startVoice(voice);
}

void SoundEngine::setSpatialAudioEnabled(bool enabled) {
    std::lock_guard guard(lock);
    if (enabled == spatialAudioEnabled.load(std::memory_order_relaxed)) {
        return;
    }
    waitForPlaysInFlight();
    spatialAudioEnabled.store(enabled, std::memory_order_relaxed);
    reconnectAllPlayerNodes();
    applySpatialEnvironmentSettings();
}

void SoundEngine::reconnectAllPlayerNodes() {
    // The device keeps running: rewiring a source needs no stopped graph.
    for (auto& pools : samplePools) {
        for (auto& pool : pools) {
            for (auto voice : pool.playerNodes) {
                if (engine->isVoicePlaying(voice)) {
                    engine->stopVoice(voice);
                }
                connectPlayerNode(voice);
            }
        }
    }
}

void SoundEngine::applySpatialEnvironmentSettings() {
    const bool spatial = spatialAudioEnabled.load(std::memory_order_relaxed);
    engine->applyEnvironment(spatial, spatial ? spatialReverbBlend : 0.0f);
}

void SoundEngine::setOutputVolume(float volume) {
    // Written so that not-a-number fails the first test and ends at 0.
    const float clamped = volume > 1.0f ? 1.0f : (volume >= 0.0f ? volume : 0.0f);
    std::lock_guard guard(lock);
    outputVolume = clamped;
    engine->setGain(clamped);
}

void SoundEngine::setOutputDevice(const std::string& name) {
    std::lock_guard guard(lock);
    if (name != engine->outputDevice()) {
        engine->setOutputDevice(name);
    }
}

std::string SoundEngine::outputDeviceInUse() const {
    std::lock_guard guard(lock);
    return engine->outputDeviceInUse();
}

void SoundEngine::setPlaybackEnabled(bool enabled) {
    std::lock_guard guard(lock);
    playbackEnabled = enabled;
}

void SoundEngine::render(float* out, std::size_t frames) {
    engine->render(out, static_cast<int>(frames));
}

int SoundEngine::sampleRate() const {
    return engine->sampleRate();
}

bool SoundEngine::isRunning() const {
    return engine->isRunning();
}

int SoundEngine::failedOutputStarts() const {
    std::lock_guard guard(lock);
    return engine->failedStarts();
}

bool SoundEngine::hrtfActive() const {
    std::lock_guard guard(lock);
    return engine->hrtfActive();
}

std::optional<std::chrono::nanoseconds> SoundEngine::deviceLatency() const {
    std::lock_guard guard(lock);
    return engine->deviceLatency();
}

std::vector<std::vector<int>> SoundEngine::voiceOffsets(KeyCategory category) const {
    std::lock_guard guard(lock);
    std::vector<std::vector<int>> offsets;
    for (const auto& pool : samplePools[slot(category)]) {
        auto& voices = offsets.emplace_back();
        for (auto voice : pool.playerNodes) {
            voices.push_back(engine->voiceOffset(voice));
        }
    }
    return offsets;
}
