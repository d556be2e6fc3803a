#include "Core/VirtualKeyCode.h"
#include "Sound/SoundPackDecoder.h"
#include "Sound/SoundPackImporter.h"
#include "Sound/SoundPackLibrary.h"
#include "support/SampleFixture.h"
#include "support/SoundPackFixture.h"
#include "support/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
namespace vk = VirtualKeyCode;
using SoundPackFixture::ArchiveFormat;
using SoundPackFixture::Entry;
using SoundPackFixture::writeText;

std::uint32_t indexOf(const SoundContent& sounds, double pitch) {
    for (std::uint32_t i = 0; i < sounds.samples.size(); ++i) {
        const auto& sample = sounds.samples[i];
        if (std::abs(SampleFixture::frequency(sample.samples, sample.sampleRate) - pitch) <
            pitch * 0.03) {
            return i;
        }
    }
    return UINT32_MAX;
}

// Keys by PC scan code (main block and both ways of writing the 0xE0 keys), silent keys, and the
// most common sound for every key without an entry, a tie going to the lower key code.
TEST(SoundPackTest, CommunityKeysMapByScanCodeAndTheRestPlayTheMostCommonSound) {
    TemporaryDirectory pack;
    SampleFixture::writeTone(pack.path() / "a.wav", 500.0, 0.05);
    SampleFixture::writeTone(pack.path() / "sounds" / "b.wav", 900.0, 0.05);
    writeText(pack.path() / "config.json", R"({
        "name": "Two Tones", "key_define_type": "multi", "future_field": [1, 2],
        "defines": {
            "30": "a.wav", "31": "a.wav", "32": "a.wav", "3613": "a.wav",
            "57": "sounds/b.wav", "57416": "sounds/b.wav", "3675": "sounds/b.wav",
            "99999": "sounds/b.wav", "28": null, "not a key": "a.wav"
        }})");
    QString error;
    const auto loaded = SoundPackDecoder::load(pack.path(), error);
    ASSERT_TRUE(loaded) << error.toStdString();
    EXPECT_EQ(loaded->manifest.name, "Two Tones");
    const SoundContent& sounds = loaded->content;
    const std::uint32_t a = indexOf(sounds, 500.0);
    ASSERT_NE(a, UINT32_MAX);
    // The pitch each key with a sound of its own plays; 0 for a moment of silence (null).
    const std::map<std::uint16_t, double> pitches = {
        {vk::a, 500.0},     {vk::s, 500.0},       {vk::d, 500.0},       {vk::rightControl, 500.0},
        {vk::space, 900.0}, {vk::upArrow, 900.0}, {vk::command, 900.0}, {vk::returnKey, 0.0},
    };
    std::map<std::uint16_t, double> heard;
    for (const auto& [key, samples] : sounds.keySamples) {
        ASSERT_EQ(samples.size(), 1u);
        const DecodedSample& sound = sounds.samples.at(samples.front());
        const double pitch = SampleFixture::frequency(sound.samples, sound.sampleRate);
        heard[key] = SampleFixture::rms(sound.samples) == 0.0 ? 0.0 : std::round(pitch / 100) * 100;
    }
    EXPECT_EQ(heard, pitches);
    // Four entries each: the tie goes to a.wav, first named by the lower key code (30).
    for (const auto& list : sounds.categorySamples) {
        EXPECT_EQ(list, std::vector<std::uint32_t>{a});
    }
}

// One file, sliced: a slice is the audio between its start and its end, and equal slices are
// one sound.
TEST(SoundPackTest, SingleFilePacksCutOneSoundPerSlice) {
    TemporaryDirectory pack;
    SoundPackFixture::writeToneSequence(pack.path() / "all.wav", {400.0, 800.0, 1200.0}, 0.1);
    writeText(pack.path() / "config.json", R"({"name": "Sliced", "key_define_type": "single",
        "sound": "all.wav", "defines": {"30": [100, 100], "31": [100, 100], "57": [200, 100],
        "1": [0, 100]}})");
    QString error;
    const auto loaded = SoundPackDecoder::load(pack.path(), error);
    ASSERT_TRUE(loaded) << error.toStdString();
    const SoundContent& sounds = loaded->content;
    ASSERT_EQ(sounds.samples.size(), 3u);
    EXPECT_EQ(sounds.samples[0].frameCount, 4800u);
    using Turn = std::vector<std::uint32_t>;
    EXPECT_EQ(sounds.keySamples.at(vk::escape), Turn{indexOf(sounds, 400.0)});
    EXPECT_EQ(sounds.keySamples.at(vk::a), Turn{indexOf(sounds, 800.0)});
    EXPECT_EQ(sounds.keySamples.at(vk::space), Turn{indexOf(sounds, 1200.0)});
    EXPECT_EQ(sounds.categorySamples[0],
              std::vector<std::uint32_t>{indexOf(sounds, 800.0)}); // named twice
}

// Our layout: the kinds take their files in turn, by number; a kind without files plays the
// normal keys'. A file's release lies beside it; one without its press is left alone.
TEST(SoundPackTest, OurLayoutFillsEveryCategory) {
    TemporaryDirectory pack;
    SampleFixture::writeTone(pack.path() / "key_02.flac.bak", 100.0, 0.05);
    SampleFixture::writeTone(pack.path() / "key_10.wav", 300.0, 0.05);
    SampleFixture::writeTone(pack.path() / "key_02.wav", 500.0, 0.05);
    SampleFixture::writeTone(pack.path() / "key_02_up.wav", 1500.0, 0.05);
    SampleFixture::writeTone(pack.path() / "key_05_up.ogg", 1700.0, 0.05);
    SampleFixture::writeTone(pack.path() / "space_01.wav", 700.0, 0.05);
    writeText(pack.path() / "README.txt", "not a sound");
    QString error;
    const auto loaded = SoundPackDecoder::load(pack.path(), error);
    ASSERT_TRUE(loaded) << error.toStdString();
    const SoundContent& sounds = loaded->content;
    const std::vector<std::uint32_t> keys = {indexOf(sounds, 500.0), indexOf(sounds, 300.0)};
    EXPECT_EQ(sounds.categorySamples[0], keys);
    EXPECT_EQ(sounds.categorySamples[1], std::vector<std::uint32_t>{indexOf(sounds, 700.0)});
    for (std::size_t category = 2; category < keyCategoryCount; ++category) {
        EXPECT_EQ(sounds.categorySamples[category], keys);
    }
    EXPECT_TRUE(sounds.keySamples.empty());
    EXPECT_EQ(sounds.takeReleases, (std::map<std::uint32_t, std::uint32_t>{
                                       {indexOf(sounds, 500.0), indexOf(sounds, 1500.0)}}));
    EXPECT_EQ(indexOf(sounds, 1700.0), UINT32_MAX);
}

// The second version's ranges of files are checked whole: a range that names a file the pack
// lacks, more than 100 files or counts down is refused, and the message names the entry.
TEST(SoundPackTest, SecondVersionRangesThatCannotPlayAreRefusedNamingTheEntry) {
    struct Case {
        const char* config;
        const char* message;
    };
    const Case cases[] = {
        {R"({"key_define_type": "multi", "sound": "press/R{0-2}.wav", "defines": {"30": "a.wav"}})",
         "“config.json”: \"sound\" names “press/R2.wav” (from “press/R{0-2}.wav”), which is not "
         "in the pack."},
        {R"({"defines": {"30": "a.wav", "30-up": "press/R{1-3}.wav"}})",
         "the entry of key 30-up names “press/R3.wav” (from “press/R{1-3}.wav”)"},
        {R"({"defines": {"30": "press/R{0-100}.wav"}})",
         "the entry of key 30 names 101 files (“press/R{0-100}.wav”); a range may name at most "
         "100."},
        {R"({"soundup": "press/R{2-0}.wav", "defines": {"30": "a.wav"}})",
         "\"soundup\" counts down (“press/R{2-0}.wav”)"},
        {R"({"key_define_type": "single", "sound": "press/R{0-2}.wav", "defines": {"30": [0, 10]}})",
         "\"sound\" names a range of files"},
    };
    TemporaryDirectory pack;
    SampleFixture::writeTone(pack.path() / "a.wav", 500.0, 0.05);
    for (const char* name : {"R0.wav", "R1.wav", "R2.wav"}) {
        SampleFixture::writeTone(pack.path() / "press" / name, 600.0, 0.05);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        writeText(pack.path() / "config.json", c.config);
        QString error;
        const std::string file = "press/R2.wav";
        // The first case lacks R2, the others have it.
        if (std::string(c.message).find(file) != std::string::npos) {
            fs::remove(pack.path() / file);
        } else {
            SampleFixture::writeTone(pack.path() / file, 600.0, 0.05);
        }
        EXPECT_FALSE(SoundPackDecoder::load(pack.path(), error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
    }
}

class SoundPackImportTest : public testing::Test {
protected:
    void SetUp() override {
        // A pack already in place, which no failed import may touch.
        SampleFixture::writeTone(packs() / "Resident" / "key_01.wav", 440.0, 0.05);
    }
    fs::path packs() const { return home.path() / "packs"; }
    fs::path scratch() const { return home.path() / "scratch"; }
    // A pack of ours in the scratch folder, and its path.
    fs::path ourPack(const std::string& name) const {
        SampleFixture::writeTone(scratch() / name / "key_01.wav", 300.0, 0.05);
        SampleFixture::writeTone(scratch() / name / "space_01.wav", 700.0, 0.05);
        return scratch() / name;
    }
    fs::path community(const std::string& name, const std::string& config) const {
        SampleFixture::writeTone(scratch() / name / "a.wav", 500.0, 0.3);
        writeText(scratch() / name / "config.json", config);
        return scratch() / name;
    }
    fs::path archive(const std::string& name, ArchiveFormat format,
                     const std::vector<Entry>& entries) const {
        fs::create_directories(scratch());
        SoundPackFixture::writeArchive(scratch() / name, format, entries);
        return scratch() / name;
    }
    SoundPackImporter::Result import(const fs::path& source, const QStringList& taken = {}) {
        return SoundPackImporter::import(source, packs(), taken);
    }

    TemporaryDirectory home;
};

TEST_F(SoundPackImportTest, HostilePacksAreRefusedWithAMessageAndLeaveNothingBehind) {
    struct Case {
        const char* what;
        std::function<fs::path()> make;
        const char* message;
    };
    const Entry tone{"key_01.wav", Entry::Type::file, "RIFF", 0, {}};
    const std::vector<Case> cases = {
        {"no config and no sounds",
         [&] {
             writeText(scratch() / "Empty" / "notes.txt", "hello");
             return scratch() / "Empty";
         },
         "There is no config.json and no sound file named key_01"},
        {"invalid JSON", [&] { return community("Broken", R"({"name": "x", )"); },
         "“config.json” is not valid JSON"},
        {"a broken pack.json",
         [&] {
             writeText(ourPack("Ours") / "pack.json", "[1, 2");
             return scratch() / "Ours";
         },
         "“pack.json” is not valid JSON"},
        {"a define naming a missing file",
         [&] {
             return community("Missing", R"({"key_define_type": "multi",
                 "defines": {"30": "a.wav", "31": "gone.wav"}})");
         },
         "“gone.wav”, which is not in the pack"},
        {"a slice beyond the end of its file",
         [&] {
             return community("Short", R"({"key_define_type": "single", "sound": "a.wav",
                 "defines": {"30": [0, 100], "31": [250, 100]}})");
         },
         "the sound of key 31 (100 ms from 250 ms) runs past the end of “a.wav”"},
        {"a slice over 10 s",
         [&] {
             return community("LongSlice", R"({"key_define_type": "single", "sound": "a.wav",
                 "defines": {"30": [0, 12000]}})");
         },
         "the sound of key 30 lasts 12.0 s"},
        {"an unsupported audio file",
         [&] {
             writeText(scratch() / "Text" / "key_01.wav", "this is not audio");
             return scratch() / "Text";
         },
         "“key_01.wav” is not an audio file Tastolino can read"},
        {"a sound over 10 s",
         [&] {
             SampleFixture::writeTone(scratch() / "Long" / "key_01.wav", 300.0, 10.5);
             return scratch() / "Long";
         },
         "“key_01.wav” lasts 10.5 s"},
        {"more than 64 MB decoded",
         [&] {
             // 17 million frames: 68 MB as floats, though the file is mostly holes.
             SampleFixture::writeHollowWave(scratch() / "Huge" / "all.wav", 34'000'000);
             writeText(scratch() / "Huge" / "config.json",
                       R"({"sound": "all.wav", "defines": {"30": [0, 100]}})");
             return scratch() / "Huge";
         },
         "more than 64 MB once decoded"},
        {"an absolute file name",
         [&] {
             return community("Absolute", R"({"key_define_type": "multi",
                 "defines": {"30": "/etc/hostname"}})");
         },
         "“/etc/hostname”, which lies outside the pack"},
        {"a file name that climbs out",
         [&] {
             SampleFixture::writeTone(scratch() / "outside.wav", 300.0, 0.05);
             return community("Climbing", R"({"key_define_type": "multi",
                 "defines": {"30": "../outside.wav"}})");
         },
         "“../outside.wav”, which lies outside the pack"},
        {"a link in a folder",
         [&] {
             const fs::path pack = ourPack("Linked");
             fs::create_symlink(pack / "key_01.wav", pack / "key_02.wav");
             return pack;
         },
         "“key_02.wav” is a link"},
        {"a FIFO in a folder",
         [&] {
             const fs::path pack = ourPack("Piped");
             ::mkfifo((pack / "key_02.wav").c_str(), 0644);
             return pack;
         },
         "“key_02.wav” is not a regular file"},
        {"a link in a zip",
         [&] {
             return archive("linked.zip", ArchiveFormat::zip,
                            {tone, {"key_02.wav", Entry::Type::symlink, {}, 0, "/etc/passwd"}});
         },
         "“key_02.wav” is a link"},
        {"a hard link in a tar.gz",
         [&] {
             return archive("hard.tar.gz", ArchiveFormat::tarGz,
                            {tone, {"key_02.wav", Entry::Type::hardlink, {}, 0, "key_01.wav"}});
         },
         "“key_02.wav” is a link"},
        {"an entry that climbs out",
         [&] {
             return archive("climbing.zip", ArchiveFormat::zip,
                            {tone, {"sub/../../evil.wav", Entry::Type::file, "x", 0, {}}});
         },
         "names “sub/../../evil.wav”, which lies outside the pack"},
        {"an absolute entry",
         [&] {
             return archive("absolute.tar.gz", ArchiveFormat::tarGz,
                            {tone, {"/tmp/evil.wav", Entry::Type::file, "x", 0, {}}});
         },
         "names “/tmp/evil.wav”, which lies outside the pack"},
        {"more than 2,000 entries in a folder",
         [&] {
             const fs::path pack = ourPack("Crowded");
             for (int i = 0; i < 2000; ++i) {
                 writeText(pack / "extra" / std::to_string(i), {});
             }
             return pack;
         },
         "files and folders"},
        {"more than 2,000 entries in an archive",
         [&] {
             std::vector<Entry> entries(2001, Entry{});
             for (std::size_t i = 0; i < entries.size(); ++i) {
                 entries[i].name = "extra/" + std::to_string(i);
             }
             return archive("crowded.zip", ArchiveFormat::zip, entries);
         },
         "files and folders"},
        {"more than 200 MB unpacked",
         [&] {
             return archive("bomb.zip", ArchiveFormat::zip,
                            {tone, {"filler.bin", Entry::Type::file, {}, (200u << 20) + 1, {}}});
         },
         "more than 200 MB"},
        {"not an archive",
         [&] {
             writeText(scratch() / "notes.zip", "just text");
             return scratch() / "notes.zip";
         },
         "is not a .zip or .tar.gz archive that can be read"},
        // A few KB of names made tens of thousands of folders: the folders an entry's path makes
        // count, and a path deeper than 16 is refused before anything of it is written.
        {"a folder bomb: entries 1,500 folders deep",
         [&] {
             // With real sounds: all else about it makes a pack that is taken.
             std::vector<Entry> entries = SoundPackFixture::entriesOf(ourPack("DeepSounds"));
             for (int i = 0; i < 40; ++i) {
                 std::string name = std::to_string(i);
                 for (int depth = 0; depth < 1500; ++depth) {
                     name += "/d";
                 }
                 entries.push_back({name + "/f.wav", Entry::Type::file, "x", 0, {}});
             }
             return archive("deep.tar.gz", ArchiveFormat::tarGz, entries);
         },
         "” lies more than 15 folders deep"},
        {"more than 2,000 folders made by 150 entries",
         [&] {
             std::vector<Entry> entries = SoundPackFixture::entriesOf(ourPack("ManySounds"));
             for (int i = 0; i < 150; ++i) {
                 entries.push_back({std::to_string(i) + "/a/b/c/d/e/f/g/h/i/j/k/l/m/n/f.wav",
                                    Entry::Type::file,
                                    "x",
                                    0,
                                    {}});
             }
             return archive("folders.zip", ArchiveFormat::zip, entries);
         },
         "more than 2,000 files and folders"},
        // Each of these was blamed on the packs folder, or named nothing, or a number it was not.
        {"an entry that comes twice",
         [&] {
             return archive("twice.tar.gz", ArchiveFormat::tarGz, {tone, tone});
         },
         "“key_01.wav” comes twice in the archive"},
        {"a file, then a folder of the same name",
         [&] {
             return archive("both.zip", ArchiveFormat::zip,
                            {tone,
                             {"sub", Entry::Type::file, "x", 0, {}},
                             {"sub/key_02.wav", Entry::Type::file, "x", 0, {}}});
         },
         "“sub” is both a file and a folder in the archive"},
        {"one name in two Unicode spellings",
         [&] {
             return archive("spelt.tar.gz", ArchiveFormat::tarGz,
                            {tone,
                             {"caf\xC3\xA9.wav", Entry::Type::file, "x", 0, {}},
                             {"cafe\xCC\x81.wav", Entry::Type::file, "x", 0, {}}});
         },
         "“caf\xC3\xA9.wav” comes twice in the archive"},
        {"a FIFO in place of the archive",
         [&] {
             fs::create_directories(scratch());
             ::mkfifo((scratch() / "piped.tar.gz").c_str(), 0644);
             return scratch() / "piped.tar.gz";
         },
         "”. It is not a regular file."},
        {"a slice that starts beyond any whole number",
         [&] {
             return community("Far", R"({"key_define_type": "single", "sound": "a.wav",
                 "defines": {"30": [0, 100], "31": [1.8e19, 100]}})");
         },
         "the sound of key 31 (100 ms from 1.8e+19 ms) runs past the end of “a.wav”"},
    };
    const std::vector<std::string> before = SoundPackFixture::tree(packs());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path source = c.make();
        const auto result = import(source);
        EXPECT_FALSE(result.added);
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.message)))
            << result.error.toStdString();
        // The message names what was picked.
        EXPECT_TRUE(
            result.error.startsWith(QStringLiteral("Could not add “%1”.")
                                        .arg(QString::fromStdString(source.filename().string()))))
            << result.error.toStdString();
        EXPECT_EQ(SoundPackFixture::tree(packs()), before);
    }
}

// An archive that wraps its pack in a folder, one without a name of its own, and a second copy
// under a name already taken: each lands in one folder of its own, nothing else is left.
TEST_F(SoundPackImportTest, ArchivesAndFoldersLandUnderTheirOwnNames) {
    const fs::path wrapped = community("Wrapped", R"({"name": "Cherry/Blue", "defines":
        {"30": "a.wav"}, "key_define_type": "multi"})");
    const fs::path zip =
        archive("cherry.zip", ArchiveFormat::zip, SoundPackFixture::entriesOf(wrapped, "Cherry/"));
    const fs::path tarball = archive("Thocky Board.tar.gz", ArchiveFormat::tarGz,
                                     SoundPackFixture::entriesOf(ourPack("Anonymous")));

    const auto first = import(zip);
    ASSERT_TRUE(first.added) << first.error.toStdString();
    EXPECT_EQ(first.name, "Cherry/Blue");
    EXPECT_EQ(first.id, "Cherry-Blue");
    EXPECT_TRUE(fs::is_regular_file(packs() / "Cherry-Blue" / "config.json"));

    const auto second = import(zip, {first.name});
    ASSERT_TRUE(second.added) << second.error.toStdString();
    EXPECT_EQ(second.name, "Cherry/Blue (2)");
    EXPECT_EQ(second.id, "Cherry-Blue (2)");

    const auto third = import(tarball, {first.name, second.name});
    ASSERT_TRUE(third.added) << third.error.toStdString();
    EXPECT_EQ(third.name, "Thocky Board");

    const auto fourth = import(wrapped, {first.name, second.name, third.name});
    ASSERT_TRUE(fourth.added) << fourth.error.toStdString();
    EXPECT_EQ(fourth.name, "Cherry/Blue (3)");

    SoundPackLibrary library(packs());
    std::vector<std::pair<QString, QString>> listed;
    for (const SoundPack& pack : library.packs()) {
        listed.emplace_back(pack.id, pack.name);
    }
    const std::vector<std::pair<QString, QString>> expected = {
        {"Cherry-Blue", "Cherry/Blue"},         {"Cherry-Blue (2)", "Cherry/Blue (2)"},
        {"Cherry-Blue (3)", "Cherry/Blue (3)"}, {"Resident", "Resident"},
        {"Thocky Board", "Thocky Board"},
    };
    EXPECT_EQ(listed, expected);
    for (const auto& entry : SoundPackFixture::tree(packs())) {
        EXPECT_FALSE(entry.starts_with('.')) << entry;
    }
}

// The library adds in the background, notices packs removed by hand, and removes on request.
TEST_F(SoundPackImportTest, TheLibraryFollowsItsFolder) {
    SoundPackLibrary library(packs());
    ASSERT_EQ(library.ids(), QStringList{"Resident"});
    int changes = 0;
    QObject::connect(&library, &SoundPackLibrary::packsChanged, [&] { ++changes; });
    const auto waitFor = [](const std::function<bool()>& condition) {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return condition();
    };

    QString added;
    QObject::connect(&library, &SoundPackLibrary::importFinished,
                     [&](bool ok, const QString& id, const QString&, const QString&) {
                         added = ok ? id : QStringLiteral("failed");
                     });
    ASSERT_TRUE(library.importPack(ourPack("Fresh")));
    EXPECT_FALSE(library.importPack(ourPack("Second"))) << "one import at a time";
    ASSERT_TRUE(waitFor([&] { return !added.isEmpty(); }));
    EXPECT_EQ(added, "Fresh");
    EXPECT_EQ(library.ids(), (QStringList{"Fresh", "Resident"}));

    fs::remove_all(packs() / "Resident");
    ASSERT_TRUE(waitFor([&] { return library.ids() == QStringList{"Fresh"}; }));

    QString error;
    EXPECT_TRUE(library.removePack("Fresh", error)) << error.toStdString();
    EXPECT_TRUE(library.packs().empty());
    EXPECT_TRUE(SoundPackFixture::tree(packs()).empty());
    EXPECT_GE(changes, 3);
}

} // namespace
