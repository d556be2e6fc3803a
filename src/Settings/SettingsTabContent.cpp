#include "Settings/SettingsTabContent.h"

#include "Settings/SettingsSection.h"

#include <QVBoxLayout>
#include <QWidgetItem>

namespace {

// Places a widget that draws outside its place (by `outsets`) so that its place, not the
// widget, follows the column's spacing and padding.
class OutsetWidgetItem : public QWidgetItem {
public:
    OutsetWidgetItem(QWidget* widget, QMargins outsets) : QWidgetItem(widget), outsets_(outsets) {}

    QSize sizeHint() const override { return shrunk(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return shrunk(QWidgetItem::minimumSize()); }
    QSize maximumSize() const override { return shrunk(QWidgetItem::maximumSize()); }
    int heightForWidth(int width) const override {
        const int height = QWidgetItem::heightForWidth(width + horizontal());
        return height < 0 ? height : std::max(0, height - vertical());
    }
    void setGeometry(const QRect& rect) override {
        // Directly: QWidgetItem would hold the grown rectangle to the place's maximum size.
        if (!isEmpty()) {
            widget()->setGeometry(rect.marginsAdded(outsets_));
        }
    }
    QRect geometry() const override { return QWidgetItem::geometry().marginsRemoved(outsets_); }

private:
    int horizontal() const { return outsets_.left() + outsets_.right(); }
    int vertical() const { return outsets_.top() + outsets_.bottom(); }
    QSize shrunk(QSize size) const {
        const auto less = [](int value, int by) {
            return value >= QWIDGETSIZE_MAX ? value : std::max(0, value - by);
        };
        return {less(size.width(), horizontal()), less(size.height(), vertical())};
    }

    QMargins outsets_;
};

} // namespace

SettingsTabContent::SettingsTabContent(QWidget* parent) : QScrollArea(parent) {
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    layout_ = new QVBoxLayout(column);
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(spacing);
    // Short pages keep their elements at the top.
    layout_->addStretch(1);
    setWidget(column);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The window's background shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void SettingsTabContent::addElement(QWidget* element) {
    const int before = layout_->count() - 1; // above the closing stretch
    if (auto* section = qobject_cast<SettingsSection*>(element)) {
        element->setParent(widget());
        if (widget()->isVisible()) {
            element->show();
        }
        layout_->insertItem(before, new OutsetWidgetItem(element, section->outsets()));
    } else {
        layout_->insertWidget(before, element);
    }
}
