#pragma once

#include <QMargins>
#include <QWidgetItem>

// Places a widget that draws outside its place (by `outsets`, e.g. a glass card's shadow) so that
// its place, not the widget, follows the layout's spacing and padding. The layout does not
// reparent: the widget must already be a child of the layout's widget.
class OutsetWidgetItem : public QWidgetItem {
public:
    OutsetWidgetItem(QWidget* widget, QMargins outsets);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QRect geometry() const override;

private:
    int horizontal() const { return outsets_.left() + outsets_.right(); }
    int vertical() const { return outsets_.top() + outsets_.bottom(); }
    QSize shrunk(QSize size) const;

    QMargins outsets_;
};
