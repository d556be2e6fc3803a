#include "Core/NotificationCenter.h"

#include "Core/SharedInstance.h"

const QString NotificationCenter::openSettingsRequest =
    QStringLiteral("tastolino.openSettingsRequest");
const QString NotificationCenter::settingsWindowClosed =
    QStringLiteral("tastolino.settingsWindowClosed");

NotificationCenter& NotificationCenter::shared() {
    return SharedInstance<NotificationCenter>::get();
}

QMetaObject::Connection NotificationCenter::addObserver(const QString& name, const QObject* context,
                                                        std::function<void()> handler) {
    return connect(this, &NotificationCenter::posted, context,
                   [name, handler = std::move(handler)](const QString& posted) {
                       if (posted == name) {
                           handler();
                       }
                   });
}

void NotificationCenter::post(const QString& name) {
    emit posted(name);
}
