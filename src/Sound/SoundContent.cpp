#include "Sound/SoundContent.h"

#include "platform/audio/AudioFileReader.h"

SoundContent SoundContent::load(const SoundProfile& profile,
                                const std::filesystem::path& resourceFolder) {
    SoundContent content;
    for (const auto category : {KeyCategory::normal, KeyCategory::space, KeyCategory::enter,
                                KeyCategory::backspace, KeyCategory::modifier}) {
        for (const auto& location : profile.bundleURLs(category, resourceFolder)) {
            auto sample = AudioFileReader::read(location);
            if (!sample) {
                continue;
            }
            const auto press = static_cast<std::uint32_t>(content.samples.size());
            content.categorySamples[static_cast<std::size_t>(category)].push_back(press);
            content.samples.push_back(std::move(*sample));
            const auto beside = SoundProfile::releaseURL(location);
            if (auto release = beside ? AudioFileReader::read(*beside) : std::nullopt) {
                content.takeReleases[press] = static_cast<std::uint32_t>(content.samples.size());
                content.samples.push_back(std::move(*release));
            }
        }
    }
    return content;
}
