#include "support/RecordingConsumer.h"

#include "Input/KeyRecordPoster.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(KeyRecordPoster, HandsRecordsToTheMainThreadInOrderAndKeepsUpAfterABacklog) {
    RecordingConsumer consumer;
    KeyRecordPoster poster(consumer);

    // A backlog while the main thread is busy: the first `capacity` records arrive, in order.
    std::thread burst([&] {
        for (std::uint16_t key = 0; key < 1000; ++key) {
            poster.post(key, key % 2 == 0);
        }
    });
    burst.join();
    ASSERT_TRUE(processEventsUntil(
        [&] { return consumer.keyDowns.size() + consumer.keyUps.size() == 256; }));
    settle();
    ASSERT_EQ(consumer.keyDowns.size(), 128u);
    for (std::uint16_t index = 0; index < 128; ++index) {
        EXPECT_EQ(consumer.keyDowns[index], 2 * index);
        EXPECT_EQ(consumer.keyUps[index], 2 * index + 1);
    }

    // Once delivered, the next record finds its way again.
    std::thread([&] { poster.post(40, true); }).join();
    ASSERT_TRUE(processEventsUntil([&] { return consumer.keyDowns.size() == 129; }));
    EXPECT_EQ(consumer.keyDowns.back(), 40);
    EXPECT_FALSE(consumer.recordedOffMainThread);
}

} // namespace
