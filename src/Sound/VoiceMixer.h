#pragma once

#include "Sound/SoundBank.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Adds up the voices that are playing, each a rendered sound of the installed bank, at the output
// volume. This is all the work left for the output's thread while keys sound: a multiply-add per
// voice and sample, and nothing at all while it is quiet.
//
// Threads: install() belongs to the owner; start() may come from any thread (key presses, the
// preview) and never waits; mix() runs on one thread at a time (the output's) and never waits
// either: while an install is swapping the voices (which cuts everything anyway) it gives
// silence.
class VoiceMixer {
public:
    VoiceMixer();
    ~VoiceMixer();
    VoiceMixer(const VoiceMixer&) = delete;
    VoiceMixer& operator=(const VoiceMixer&) = delete;

    // Silent voices for every voice of `bank`; whatever plays now stops at the next mix.
    void install(std::shared_ptr<const SoundBank> bank);
    // The voice plays `sound` (an index into the installed bank's sounds) from its start at the
    // next mix, cutting what it played before. Voices and sounds the bank does not have are
    // ignored.
    void start(std::uint32_t voice, std::int32_t sound);
    // Frames of the voice's sound mixed so far: 0 for a start not yet mixed, -1 while silent.
    int offset(std::uint32_t voice) const;
    // Linear gain on the sum.
    void setGain(float gain);

    // Writes the next `frames` frames, interleaved stereo.
    void mix(float* out, int frames);

private:
    struct Voice {
        // Written by start(): a sequence number above the sound's index, so that starting the
        // same sound again is a new request.
        std::atomic<std::uint64_t> request{0};
        // The mixing thread's own state, atomic only so that offset() may look.
        std::atomic<std::uint64_t> seen{0};
        std::atomic<std::int32_t> sound{-1};
        std::atomic<std::uint32_t> position{0};
    };
    struct VoiceSet {
        explicit VoiceSet(std::shared_ptr<const SoundBank> bank);
        std::shared_ptr<const SoundBank> bank;
        std::vector<Voice> voices;
        std::atomic<std::uint32_t> sequence{0};
    };

    // The voices of the installed bank. mix() holds `swapLock_` (which it only ever tries) while
    // it plays them, so the owner replaces and frees them only between two mixes.
    std::mutex swapLock_;
    std::unique_ptr<VoiceSet> current_;
    // What start() and offset() address, without the lock: the owner's callers make sure no start
    // is on its way while the set is replaced.
    std::atomic<VoiceSet*> latest_{nullptr};
    std::atomic<float> gain_{1.0f};
};
