#include "Input/KeyRecordPoster.h"

#include <QMetaObject>

KeyRecordPoster::KeyRecordPoster(KeyEventConsumer& consumer_)
    : consumer(consumer_),
      deliverMethod(staticMetaObject.method(staticMetaObject.indexOfMethod("deliver()"))) {}

void KeyRecordPoster::post(std::uint16_t keyCode, bool keyDown) {
    bool postDelivery = false;
    {
        std::lock_guard guard(lock);
        if (count < capacity) {
            records[count++] = {keyCode, keyDown};
        }
        postDelivery = !deliveryPosted;
        deliveryPosted = true;
    }
    if (postDelivery) {
        deliverMethod.invoke(this, Qt::QueuedConnection);
    }
}

void KeyRecordPoster::deliver() {
    std::array<Record, capacity> batch;
    std::size_t batchSize = 0;
    {
        std::lock_guard guard(lock);
        std::copy_n(records.begin(), count, batch.begin());
        batchSize = count;
        count = 0;
        deliveryPosted = false;
    }
    for (std::size_t index = 0; index < batchSize; ++index) {
        if (batch[index].keyDown) {
            consumer.recordKeyDown(batch[index].keyCode);
        } else {
            consumer.recordKeyUp(batch[index].keyCode);
        }
    }
}
