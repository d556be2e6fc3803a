#include "UI/OutsetWidgetItem.h"

#include <QWidget>

#include <algorithm>

OutsetWidgetItem::OutsetWidgetItem(QWidget* widget, QMargins outsets)
    : QWidgetItem(widget), outsets_(outsets) {}

QSize OutsetWidgetItem::sizeHint() const {
    return shrunk(QWidgetItem::sizeHint());
}

QSize OutsetWidgetItem::minimumSize() const {
    return shrunk(QWidgetItem::minimumSize());
}

QSize OutsetWidgetItem::maximumSize() const {
    return shrunk(QWidgetItem::maximumSize());
}

int OutsetWidgetItem::heightForWidth(int width) const {
    const int height = QWidgetItem::heightForWidth(width + horizontal());
    return height < 0 ? height : std::max(0, height - vertical());
}

void OutsetWidgetItem::setGeometry(const QRect& rect) {
    // Directly: QWidgetItem would hold the grown rectangle to the place's maximum size.
    if (!isEmpty()) {
        widget()->setGeometry(rect.marginsAdded(outsets_));
    }
}

QRect OutsetWidgetItem::geometry() const {
    return QWidgetItem::geometry().marginsRemoved(outsets_);
}

QSize OutsetWidgetItem::shrunk(QSize size) const {
    const auto less = [](int value, int by) {
        return value >= QWIDGETSIZE_MAX ? value : std::max(0, value - by);
    };
    return {less(size.width(), horizontal()), less(size.height(), vertical())};
}
