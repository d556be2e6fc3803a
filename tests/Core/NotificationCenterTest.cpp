#include "Core/NotificationCenter.h"
#include "Core/SharedInstance.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(NotificationCenter, DeliversByNameWhileTheObserverLives) {
    NotificationCenter center;
    int opened = 0;
    int closed = 0;
    auto observer = std::make_unique<QObject>();
    center.addObserver(NotificationCenter::openSettingsRequest, observer.get(), [&] { ++opened; });
    center.addObserver(NotificationCenter::settingsWindowClosed, observer.get(), [&] { ++closed; });

    center.post(NotificationCenter::openSettingsRequest);
    center.post(NotificationCenter::openSettingsRequest);
    center.post(QStringLiteral("tastolino.somethingElse"));
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(closed, 0);

    observer.reset();
    center.post(NotificationCenter::openSettingsRequest);
    center.post(NotificationCenter::settingsWindowClosed);
    EXPECT_EQ(opened, 2) << "an observer that is gone hears nothing";
    EXPECT_EQ(closed, 0);
}

TEST(SharedInstance, ARegistrationLastsAsLongAsItsScopeAndRestoresTheOuterOne) {
    NotificationCenter outer;
    NotificationCenter inner;
    EXPECT_FALSE(SharedInstance<NotificationCenter>::exists());
    {
        SharedInstance<NotificationCenter>::Registration registered(outer);
        EXPECT_EQ(&NotificationCenter::shared(), &outer);
        {
            SharedInstance<NotificationCenter>::Registration nested(inner);
            EXPECT_EQ(&NotificationCenter::shared(), &inner);
        }
        EXPECT_EQ(&NotificationCenter::shared(), &outer);
    }
    EXPECT_FALSE(SharedInstance<NotificationCenter>::exists());
}

TEST(SharedInstanceDeathTest, AskingBeforeTheApplicationBuiltItEndsWithAMessage) {
    EXPECT_DEATH(NotificationCenter::shared(), "was asked for before the application built it");
}

} // namespace
