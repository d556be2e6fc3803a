#pragma once

#include <cstdint>
#include <string_view>

// xorshift64*: tiny, and the same numbers on every compiler and standard library, which the
// byte-identical samples rely on.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}

    // FNV-1a of the given words, so that each profile and file has its own stream.
    static std::uint64_t seed(std::string_view a, std::string_view b) {
        std::uint64_t hash = 0xcbf29ce484222325ull;
        auto mix = [&hash](std::string_view text) {
            for (unsigned char c : text) {
                hash ^= c;
                hash *= 0x100000001b3ull;
            }
            hash ^= 0xff;
            hash *= 0x100000001b3ull;
        };
        mix(a);
        mix(b);
        return hash;
    }

    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform in [-1, 1).
    double signedUnit() { return 2.0 * unit() - 1.0; }
    // `value` moved by up to ±`fraction` of itself.
    double jitter(double value, double fraction) { return value * (1.0 + fraction * signedUnit()); }

private:
    std::uint64_t state_;
};
