#include "UI/SymbolImage.h"

#include "UI/ImageScale.h"
#include "platform/paths/ResourceDirectory.h"

#include <QFile>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <QtDebug>

#include <cmath>
#include <map>
#include <memory>

namespace SymbolImage {
namespace {

// Every icon file draws its lines with this width (on a 24 point grid); the weights replace it.
constexpr std::string_view regularStroke = R"(stroke-width="1.75")";

double strokeWidth(SymbolWeight weight) {
    switch (weight) {
    case SymbolWeight::regular:
        return 1.75;
    case SymbolWeight::medium:
        return 2.0;
    case SymbolWeight::semibold:
        return 2.3;
    case SymbolWeight::heavy:
        return 3.0;
    }
    return 1.75;
}

struct TintedKey {
    std::string name;
    int pixels;
    QRgb colour;
    SymbolWeight weight;
    auto operator<=>(const TintedKey&) const = default;
};

struct Store {
    // Renderers by name and weight; a null entry marks a name without a usable file.
    std::map<std::pair<std::string, SymbolWeight>, std::unique_ptr<QSvgRenderer>> renderers;
    // Finished images: a bar animating repaints its symbols every frame.
    std::map<TintedKey, QImage> tinted;
    std::set<std::string> missing;
};

// Enough for every symbol of every window in a few sizes and colours.
constexpr std::size_t tintedCacheLimit = 512;

Store& store() {
    static Store instance;
    return instance;
}

QSvgRenderer* renderer(std::string_view name, SymbolWeight weight) {
    auto& s = store();
    const auto key = std::make_pair(std::string(name), weight);
    if (const auto found = s.renderers.find(key); found != s.renderers.end()) {
        return found->second.get();
    }
    std::unique_ptr<QSvgRenderer> loaded;
    QFile file(directory() + QLatin1Char('/') + QString::fromUtf8(name.data(), name.size()) +
               QStringLiteral(".svg"));
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray svg = file.readAll();
        const QByteArray regular(regularStroke.data(),
                                 static_cast<qsizetype>(regularStroke.size()));
        svg.replace(regular, QByteArrayLiteral("stroke-width=\"") +
                                 QByteArray::number(strokeWidth(weight)) + '"');
        loaded = std::make_unique<QSvgRenderer>(svg);
        if (!loaded->isValid()) {
            loaded.reset();
        }
    }
    if (!loaded && s.missing.insert(key.first).second) {
        qWarning("No icon named \"%s\" in %s", key.first.c_str(), qPrintable(directory()));
    }
    return s.renderers.emplace(key, std::move(loaded)).first->second.get();
}

// What an unknown name shows: a box with a cross, so the gap is seen, not overlooked.
void paintMissing(QPainter& painter, const QRectF& box) {
    QPen pen(Qt::black, std::max(1.0, box.width() / 12));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF inner =
        box.adjusted(box.width() / 8, box.height() / 8, -box.width() / 8, -box.height() / 8);
    painter.drawRect(inner);
    painter.drawLine(inner.topLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomLeft());
}

} // namespace

QString directory() {
    return QString::fromStdString((ResourceDirectory::path() / "icons").string());
}

bool exists(std::string_view name) {
    return QFile::exists(directory() + QLatin1Char('/') +
                         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
                         QStringLiteral(".svg"));
}

double boxSize(double points) {
    return std::round(points * 1.15);
}

QImage image(std::string_view name, double side, const QColor& color, double devicePixelRatio,
             SymbolWeight weight) {
    const int pixels = std::max(1, static_cast<int>(std::lround(side * devicePixelRatio)));
    auto& cache = store().tinted;
    const TintedKey key{std::string(name), pixels, color.rgba(), weight};
    if (const auto found = cache.find(key);
        found != cache.end() && found->second.devicePixelRatio() == devicePixelRatio) {
        return found->second;
    }
    QImage result(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 0, pixels, pixels);
        if (QSvgRenderer* svg = renderer(name, weight)) {
            svg->render(&painter, box);
        } else {
            paintMissing(painter, box);
        }
        // The drawing's coverage, in the one colour asked for.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(box, color);
    }
    result.setDevicePixelRatio(devicePixelRatio);
    if (cache.size() >= tintedCacheLimit) {
        cache.clear();
    }
    cache.insert_or_assign(key, result);
    return result;
}

void paint(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color,
           SymbolWeight weight) {
    const double side = std::min(box.width(), box.height());
    if (side <= 0) {
        return;
    }
    const double ratio = ImageScale::forPainter(painter);
    const QImage tinted = image(name, side, color, ratio, weight);
    // On whole device pixels, so the image is copied, not resampled.
    const auto snap = [ratio](double value) {
        return std::round(value * ratio) / ratio;
    };
    const QRectF target(snap(box.center().x() - side / 2), snap(box.center().y() - side / 2),
                        tinted.width() / ratio, tinted.height() / ratio);
    painter.drawImage(target, tinted);
}

std::set<std::string> missingNames() {
    return store().missing;
}

} // namespace SymbolImage
