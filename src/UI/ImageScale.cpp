#include "UI/ImageScale.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>

#include <cmath>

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

double ImageScale::forPainter(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine != nullptr && engine->paintDevice() != nullptr
                                     ? engine->paintDevice()
                                     : painter.device();
    const double ratio = device != nullptr ? device->devicePixelRatioF() : 1.0;
    const QTransform& transform = painter.worldTransform();
    const double scaling = std::sqrt(std::abs(transform.determinant()));
    return ratio * (scaling > 0.0 ? scaling : 1.0);
}
