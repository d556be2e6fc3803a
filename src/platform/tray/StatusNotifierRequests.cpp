#include "platform/tray/StatusNotifierRequests.h"

#include <QDBusMessage>
#include <QVariant>

#include <atomic>
#include <cstdint>

// Qt D-Bus's hook for seeing every incoming message before it is delivered (exported, as KDE's
// daemons use it). The hook runs on the application's thread, before the call reaches the item.
void qDBusAddSpyHook(void (*hook)(const QDBusMessage&));

namespace StatusNotifierRequests {
namespace {

constexpr std::uint64_t noPosition = ~std::uint64_t{0};
std::atomic<std::uint64_t> contextMenuPosition{noPosition};

void notice(const QDBusMessage& message) {
    if (message.type() != QDBusMessage::MethodCallMessage ||
        message.interface() != QLatin1String("org.kde.StatusNotifierItem") ||
        message.member() != QLatin1String("ContextMenu")) {
        return;
    }
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 2) {
        return;
    }
    const auto x = static_cast<std::uint32_t>(arguments[0].toInt());
    const auto y = static_cast<std::uint32_t>(arguments[1].toInt());
    contextMenuPosition.store((std::uint64_t{x} << 32) | y, std::memory_order_release);
}

} // namespace

void watch() {
    static const bool watching = [] {
        qDBusAddSpyHook(&notice);
        return true;
    }();
    (void)watching;
}

std::optional<QPoint> takeContextMenuPosition() {
    const std::uint64_t packed = contextMenuPosition.exchange(noPosition);
    if (packed == noPosition) {
        return std::nullopt;
    }
    const QPoint position(static_cast<std::int32_t>(packed >> 32),
                          static_cast<std::int32_t>(packed & 0xffffffffu));
    if (position.isNull()) {
        return std::nullopt;
    }
    return position;
}

} // namespace StatusNotifierRequests
