#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Named in-process notifications without payload ("tastolino." followed by the event), posted and
// delivered synchronously on the main thread. Observers are tied to a context object: when it is
// destroyed, its observations end.
class NotificationCenter : public QObject {
    Q_OBJECT

public:
    // The program's center, built and owned by the application's services.
    static NotificationCenter& shared();

    using QObject::QObject;

    static const QString openSettingsRequest;
    static const QString settingsWindowClosed;

    // Calls `handler` for every later post of `name` while `context` lives.
    QMetaObject::Connection addObserver(const QString& name, const QObject* context,
                                        std::function<void()> handler);
    void post(const QString& name);

signals:
    void posted(const QString& name);
};
