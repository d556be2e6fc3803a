#include "UI/ImageScale.h"

#include <QGuiApplication>
#include <QScreen>

namespace ImageScale {

double forScreen(const QScreen* screen) {
    return screen != nullptr ? screen->devicePixelRatio() : 2.0;
}

double mainScreen() {
    return forScreen(qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                         ? QGuiApplication::primaryScreen()
                         : nullptr);
}

} // namespace ImageScale
