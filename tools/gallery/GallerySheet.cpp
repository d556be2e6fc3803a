#include "GallerySheet.h"

#include "UI/Palette.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace GallerySheet {

namespace {

class LayoutRequestCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            ++count;
        }
        return false;
    }
};

} // namespace

void settle() {
    LayoutRequestCounter requests;
    QCoreApplication::instance()->installEventFilter(&requests);
    // Deeper than any window's nesting; a layout that kept asking would not hold the tool.
    constexpr int mostPasses = 32;
    for (int pass = 0; pass < mostPasses; ++pass) {
        requests.count = 0;
        QApplication::processEvents();
        if (requests.count == 0) {
            break;
        }
    }
    QCoreApplication::instance()->removeEventFilter(&requests);
}

Sheet::Sheet(int width) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    setFixedWidth(width);
    setAttribute(Qt::WA_DontShowOnScreen);
}

void Sheet::add(QWidget* widget) {
    layout()->addWidget(widget);
}

void Sheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::current().windowBackground);
}

bool Writer::save(const QImage& image, const QString& name) {
    const QString path = out_.filePath(prefix_ + name + QStringLiteral(".png"));
    if (!image.save(path)) {
        ok_ = false;
        return false;
    }
    written_.push_back(path);
    return true;
}

void Writer::save(Sheet& sheet, const QString& name, const std::function<void()>& prepare) {
    // As tall as the content at the sheet's width, as a window fits itself: wrapped texts get the
    // height of their lines, not the surplus of a guess.
    const auto fit = [&sheet] {
        QLayout* layout = sheet.layout();
        layout->activate();
        sheet.setFixedHeight(layout->hasHeightForWidth()
                                 ? layout->totalHeightForWidth(sheet.width())
                                 : layout->totalSizeHint().height());
    };
    sheet.show();
    fit();
    settle();
    if (prepare) {
        // Drawn at once: a state that the event loop would move on from stays in the picture.
        prepare();
        fit();
    }
    QImage image((QSizeF(sheet.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    sheet.render(&image);
    save(image, name);
}

void Writer::draw(QSizeF size, const QString& name, const std::function<void(QPainter&)>& paint,
                  double ratio) {
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Palette::current().windowBackground);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
    }
    save(image, name);
}

} // namespace GallerySheet
