#include "support/SampleFixture.h"

#include "support/SoundPackFixture.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using SampleFixture::frequency;
using SampleFixture::rms;
using SampleFixture::split;

constexpr int rate = 48000;

using Arguments = std::vector<std::string>;

struct Outcome {
    int exitCode;
    std::string errors;
};

std::string join(const Arguments& arguments) {
    std::string text;
    for (const auto& argument : arguments) {
        text += argument + ' ';
    }
    return text;
}

// The program, copied into a tree of its own with a resource folder beside it, as installed.
class RenderToolTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root.path() / "bin");
        program = root.path() / "bin" / "tastolino-render";
        std::filesystem::copy_file(TASTOLINO_RENDER_PROGRAM, program);
        const auto resources = root.path() / TASTOLINO_RESOURCE_SUBDIR;
        const std::pair<const char*, double> tones[] = {
            {"key_01.wav", 300.0},   {"key_02.wav", 500.0},        {"space_01.wav", 700.0},
            {"enter_01.wav", 900.0}, {"backspace_01.wav", 1100.0}, {"modifier_01.wav", 1300.0},
        };
        for (const auto& [name, pitch] : tones) {
            SampleFixture::writeTone(
                SampleFixture::sampleFile(resources, SoundProfileID::thock, name), pitch, 0.08);
        }
    }

    Outcome run(const Arguments& arguments) const {
        const auto errorFile = root.path() / "errors.txt";
        const pid_t child = fork();
        if (child == 0) {
            const int errors = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(errors, STDERR_FILENO);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        std::ifstream in(errorFile);
        std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors};
    }
    Arguments withOutput(const Arguments& arguments) const {
        Arguments all{"--profile", "thock", "--out", out()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return all;
    }
    std::string out() const { return (root.path() / "out.wav").string(); }
    std::string packs() const { return (root.path() / "packs").string(); }

    TemporaryDirectory root;
    std::filesystem::path program;
};

double pitchAt(const std::vector<float>& left, int fromMs) {
    const auto from = left.begin() + fromMs * rate / 1000;
    return frequency(std::vector<float>(from, from + rate * 70 / 1000), rate);
}

TEST_F(RenderToolTest, KeysSoundOnTheirTimelineInA48kStereo16BitFile) {
    struct Case {
        Arguments arguments;
        int lengthMs;
        std::vector<std::pair<int, double>> pitchAtMs;
    };
    const Case cases[] = {
        // The tail follows the last key-up, each key held 75 ms.
        {{"--keys", "40,49,36", "--interval-ms", "200", "--no-spatial"},
         100 + 2 * 200 + 75 + 500,
         {{100, 300.0}, {300, 700.0}, {500, 900.0}}},
        // "a", "b", Return: two normal keys alternate samples, then the enter sample.
        {{"--text", "aB\n", "--volume", "0.8", "--hold-ms", "30"},
         100 + 2 * 120 + 30 + 500,
         {{100, 300.0}, {220, 500.0}, {340, 900.0}}},
        {{"--preview"}, 100 + 500, {{100, 300.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(join(c.arguments));
        const auto result = run(withOutput(c.arguments));
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const auto file = SampleFixture::read(out());
        EXPECT_EQ(file.channels, 2);
        EXPECT_EQ(file.sampleRate, rate);
        EXPECT_EQ(file.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        const auto left = split(file.samples).left;
        ASSERT_EQ(left.size(), static_cast<std::size_t>(c.lengthMs * rate / 1000));
        EXPECT_EQ(rms(left, 0, rate / 10), 0.0) << "silent before the first key";
        EXPECT_GT(rms(left, rate / 10, rate / 10 + 480), 0.01) << "sounding at 100 ms";
        for (const auto& [ms, pitch] : c.pitchAtMs) {
            EXPECT_NEAR(pitchAt(left, ms), pitch, pitch * 0.03) << "at " << ms << " ms";
        }
    }
}

TEST_F(RenderToolTest, MistakesAreExplainedWithANonZeroExit) {
    struct Case {
        Arguments arguments;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {{"--profile", "nope", "--out", out(), "--keys", "40"}, 2, "mxBlue"},
        {{"--profile", "thock", "--out", out()}, 2, "no keys"},
        {{"--profile", "thock", "--out", out(), "--keys", ""}, 2, "no keys"},
        {{"--profile", "thock", "--out", out(), "--keys", "40", "--loud"}, 2, "--loud"},
        {{"--profile", "thock", "--out", out(), "--keys", "4x"}, 2, "not a number"},
        {{"--profile", "thock", "--out", out(), "--text", "Hi!"}, 2, "'!'"},
        {{"--profile", "thock", "--out", "/nonexistent/folder/out.wav", "--keys", "40"},
         1,
         "No such file or directory"},
        {{"--profile", "mxBlue", "--out", out(), "--keys", "40"}, 1, "no sample files"},
        {{"--profile", "thock", "--pack", packs(), "--out", out(), "--keys", "40"},
         2,
         "either --profile or --pack"},
        {{"--pack", packs() + "/broken", "--out", out(), "--keys", "40"},
         1,
         "“config.json” is not valid JSON"},
        // A FIFO where a sound should be is refused, not waited on.
        {{"--pack", packs() + "/piped", "--out", out(), "--keys", "40"},
         1,
         "“key_01.wav” is not a regular file"},
    };
    SoundPackFixture::writeText(root.path() / "packs" / "broken" / "config.json", "{");
    std::filesystem::create_directories(root.path() / "packs" / "piped");
    ::mkfifo((root.path() / "packs" / "piped" / "key_01.wav").c_str(), 0644);
    for (const auto& c : cases) {
        SCOPED_TRACE(join(c.arguments));
        const auto result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    }
}

// Each layout of a sound pack gives a key its own sound: at the key's onset the output has the
// pitch of that key's file or slice.
TEST_F(RenderToolTest, EachPackLayoutPlaysTheKeysOwnSound) {
    namespace Pack = SoundPackFixture;
    const auto folder = root.path() / "packs";
    Pack::writeToneSequence(folder / "ours" / "key_01.wav", {300.0}, 0.1);
    Pack::writeToneSequence(folder / "ours" / "space_01.flac", {700.0}, 0.1);
    Pack::writeToneSequence(folder / "single" / "all.wav", {400.0, 800.0, 1200.0}, 0.1);
    Pack::writeText(folder / "single" / "config.json",
                    R"({"name": "One File", "key_define_type": "single", "sound": "all.wav",
                        "defines": {"30": [100, 100], "57": [200, 100], "1": [0, 100]}})");
    Pack::writeToneSequence(folder / "multi" / "a.wav", {500.0}, 0.1);
    Pack::writeToneSequence(folder / "multi" / "sounds" / "space.wav", {900.0}, 0.1);
    Pack::writeText(folder / "multi" / "config.json",
                    R"({"name": "Files", "key_define_type": "multi",
                        "defines": {"30": "a.wav", "57": "sounds/space.wav"}})");
    struct Case {
        const char* pack;
        double keyA;
        double space;
    };
    const Case cases[] = {
        {"ours", 300.0, 700.0}, {"single", 800.0, 1200.0}, {"multi", 500.0, 900.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pack);
        // A, then Space 200 ms later.
        const auto result = run({"--pack", (folder / c.pack).string(), "--out", out(), "--keys",
                                 "0,49", "--interval-ms", "200", "--no-spatial"});
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const auto left = split(SampleFixture::read(out()).samples).left;
        EXPECT_EQ(rms(left, 0, rate / 10), 0.0) << "silent before the first key";
        EXPECT_NEAR(pitchAt(left, 102), c.keyA, c.keyA * 0.03);
        EXPECT_NEAR(pitchAt(left, 302), c.space, c.space * 0.03);
    }
}

// A community pack of the second version, typed with real key-ups: keys without an entry take
// turns over the range of files in "sound" and come up with the shared "soundup"; A has a press and
// a release of its own. Held 400 ms, a key is silent between its press and its release.
TEST_F(RenderToolTest, ASecondVersionCommunityPackSoundsItsPressesAndReleasesAsKeysGoDownAndUp) {
    namespace Pack = SoundPackFixture;
    const auto pack = root.path() / "packs" / "second";
    Pack::writeToneSequence(pack / "press" / "P0.wav", {400.0}, 0.1);
    Pack::writeToneSequence(pack / "press" / "P1.wav", {500.0}, 0.1);
    Pack::writeToneSequence(pack / "up.wav", {1000.0}, 0.1);
    Pack::writeToneSequence(pack / "a.wav", {600.0}, 0.1);
    Pack::writeToneSequence(pack / "a-up.wav", {1400.0}, 0.1);
    Pack::writeText(pack / "config.json",
                    R"({"name": "Second", "version": 2, "key_define_type": "multi",
                        "sound": "press/P{0-1}.wav", "soundup": "up.wav",
                        "defines": {"30": "a.wav", "30-up": "a-up.wav"}})");
    struct Case {
        Arguments keys;
        std::vector<std::pair<int, double>> pitchAtMs;
        // Where nothing sounds.
        std::pair<int, int> quietMs;
    };
    const Case cases[] = {
        // S, D, A: 300 ms apart, each held 150 ms.
        {{"--keys", "1,2,0", "--interval-ms", "300", "--hold-ms", "150"},
         {{100, 400.0}, {250, 1000.0}, {400, 500.0}, {550, 1000.0}, {700, 600.0}, {850, 1400.0}},
         {200, 250}},
        {{"--keys", "0", "--hold-ms", "400"}, {{100, 600.0}, {500, 1400.0}}, {200, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(join(c.keys));
        Arguments arguments{"--pack", pack.string(), "--out", out(), "--no-spatial"};
        arguments.insert(arguments.end(), c.keys.begin(), c.keys.end());
        const auto result = run(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const auto left = split(SampleFixture::read(out()).samples).left;
        for (const auto& [ms, pitch] : c.pitchAtMs) {
            EXPECT_NEAR(pitchAt(left, ms + 2), pitch, pitch * 0.03) << "at " << ms << " ms";
        }
        // Below -60 dBFS: OpenAL Soft 1.24's resampler rings on a little after a tone that stops
        // short, where 1.19's left digital silence.
        EXPECT_LT(rms(left, c.quietMs.first * rate / 1000, c.quietMs.second * rate / 1000), 1e-3);
    }
}

// Samples that exist but do not load (cut short, not audio): the engine skips them and the keys
// would be silent, so the tool fails and names the files instead of writing silence.
TEST_F(RenderToolTest, KeysWithoutALoadableSampleFailAndNameTheFiles) {
    const auto resources = root.path() / TASTOLINO_RESOURCE_SUBDIR;
    const auto space = SampleFixture::sampleFile(resources, SoundProfileID::thock, "space_01.wav");
    std::filesystem::resize_file(space, 30); // a header cut off
    const auto key = SampleFixture::sampleFile(resources, SoundProfileID::thock, "key_01.wav");
    std::ofstream(SampleFixture::sampleFile(resources, SoundProfileID::thock, "key_02.wav"))
        << "not audio";

    const auto spaced = run(withOutput({"--text", "a b"}));
    EXPECT_EQ(spaced.exitCode, 1);
    EXPECT_NE(spaced.errors.find(space.string()), std::string::npos) << spaced.errors;
    EXPECT_EQ(spaced.errors.find(key.string()), std::string::npos) << "key_01 loads";

    std::filesystem::resize_file(key, 30);
    const auto letters = run(withOutput({"--keys", "0,1"}));
    EXPECT_EQ(letters.exitCode, 1);
    EXPECT_NE(letters.errors.find(key.string()), std::string::npos) << letters.errors;
    EXPECT_NE(letters.errors.find("key_02.wav"), std::string::npos) << letters.errors;
    EXPECT_EQ(run(withOutput({"--preview"})).exitCode, 1);

    // Keys whose samples load still render.
    EXPECT_EQ(run(withOutput({"--keys", "36"})).exitCode, 0);
}

} // namespace
