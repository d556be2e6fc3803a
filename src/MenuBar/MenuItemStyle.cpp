#include "MenuBar/MenuItemStyle.h"

#include "UI/SymbolImage.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace {

// The entry as the desktop style sees it: no image and no mark of its own, and a first column
// wide enough for ours.
QStyleOptionMenuItem withoutMarkAndImage(const QStyleOptionMenuItem& item) {
    QStyleOptionMenuItem plain(item);
    plain.icon = QIcon();
    plain.checkType = QStyleOptionMenuItem::NotCheckable;
    plain.checked = false;
    plain.menuHasCheckableItems = false;
    plain.maxIconWidth = MenuItemStyle::markColumn + MenuItemStyle::imageColumn;
    return plain;
}

} // namespace

void MenuItemStyle::drawControl(ControlElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || item == nullptr ||
        item->menuItemType == QStyleOptionMenuItem::Separator) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QStyleOptionMenuItem plain = withoutMarkAndImage(*item);
    QProxyStyle::drawControl(element, &plain, painter, widget);

    const bool enabled = (item->state & State_Enabled) != 0;
    const bool selected = enabled && (item->state & State_Selected) != 0;
    const QRect& row = item->rect;
    // Where the desktop style starts its first column.
    const int left = row.left() + 4;
    if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
        const QColor color =
            item->palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                selected ? QPalette::HighlightedText : QPalette::Text);
        const QRectF box(left + 2, row.center().y() - 6, 12, 12);
        SymbolImage::paint(*painter, "checkmark", box, color, SymbolWeight::semibold);
    }
    if (!item->icon.isNull()) {
        const QSize natural = item->icon.actualSize(QSize(imageColumn, row.height() - 4));
        const QSize size(std::min(natural.width(), imageColumn),
                         std::min(natural.height(), row.height() - 4));
        const QRect column(left + markColumn, row.top(), imageColumn, row.height());
        const QRect target(QPoint(column.center().x() - size.width() / 2 + 1,
                                  column.center().y() - size.height() / 2 + 1),
                           size);
        item->icon.paint(painter, target, Qt::AlignCenter,
                         enabled ? QIcon::Normal : QIcon::Disabled);
    }
}

QSize MenuItemStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || item == nullptr) {
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    const QStyleOptionMenuItem plain = withoutMarkAndImage(*item);
    QSize result = QProxyStyle::sizeFromContents(type, &plain, size, widget);
    if (item->menuItemType != QStyleOptionMenuItem::Separator) {
        // Room for the mark and the image column, whatever the desktop style counted.
        result.rwidth() += markColumn;
        result.setHeight(std::max(result.height(), 22));
    }
    return result;
}
