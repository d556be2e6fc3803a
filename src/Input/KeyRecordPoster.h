#pragma once

#include "Input/KeyEventConsumer.h"

#include <QMetaMethod>
#include <QObject>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Carries the visualizer's key-down and key-up records from the key event monitor's thread to the
// main thread, in order. Records are gathered and handed over in one queued call per burst, so a
// device that floods events costs the main thread one call per burst, not one per event, and the
// monitor's thread allocates nothing per event. Beyond `capacity` records waiting for the main
// thread, newer ones are dropped: only the drawing of keys is lost, never a sound.
class KeyRecordPoster final : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t capacity = 256;

    // Create on the main thread; that is where the consumer is called.
    explicit KeyRecordPoster(KeyEventConsumer& consumer);

    // From any thread; never waits for the main thread.
    void post(std::uint16_t keyCode, bool keyDown);

private:
    struct Record {
        std::uint16_t keyCode;
        bool keyDown;
    };

    Q_INVOKABLE void deliver();

    KeyEventConsumer& consumer;
    QMetaMethod deliverMethod;
    std::mutex lock;
    std::array<Record, capacity> records{};
    std::size_t count = 0;
    bool deliveryPosted = false;
};
