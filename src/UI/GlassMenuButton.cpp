#include "UI/GlassMenuButton.h"

#include "UI/ContinuousCorners.h"
#include "UI/Palette.h"
#include "UI/TextStyles.h"
#include "UI/ZumvexGlass.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

GlassMenuButton::GlassMenuButton(QWidget* parent)
    : QAbstractButton(parent), menu_(new QMenu(this)) {
    setFont(TextStyles::systemFont(fontSize, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    Palette::repaintOnChange(this);
    // The menu takes the window's colours, which follow the program's scheme, and reads in the
    // body style.
    menu_->setAttribute(Qt::WA_WindowPropagation);
    menu_->setFont(TextStyles::font(TextStyle::body));
    connect(this, &QAbstractButton::clicked, this, &GlassMenuButton::showMenu);
    // The button looks pressed while its menu is open. Closed, the menu measures its entries
    // alone again, for the button's width.
    connect(menu_, &QMenu::aboutToHide, this, [this] {
        setDown(false);
        menu_->setMinimumWidth(0);
        update();
    });
}

void GlassMenuButton::showMenu() {
    if (!isEnabled() || menu_->isEmpty()) {
        return;
    }
    menu_->setMinimumWidth(width());
    setDown(true);
    menu_->popup(mapToGlobal(QPoint(0, height() + 2)));
}

QSize GlassMenuButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    const double width =
        metrics.horizontalAdvance(text()) + chevronSpacing + chevronWidth + 2 * horizontalPadding;
    // As wide as its menu's widest entry, so that the menu opens flush with it, as wide as it.
    const int menuWidth = menu_->isEmpty() ? 0 : menu_->sizeHint().width();
    return QSize(std::max(static_cast<int>(std::ceil(width)), menuWidth),
                 static_cast<int>(std::ceil(metrics.height())) + 2 * verticalPadding);
}

QSize GlassMenuButton::minimumSizeHint() const {
    return QSize(std::min(minimumWidth, sizeHint().width()), sizeHint().height());
}

void GlassMenuButton::keyPressEvent(QKeyEvent* event) {
    // The keys that open a pop-up menu elsewhere on the desktop; Space comes through the button.
    const bool altDown =
        event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier);
    if (altDown || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        showMenu();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void GlassMenuButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GlassMenuButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void GlassMenuButton::paintEvent(QPaintEvent*) {
    const Palette palette = Palette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled, label and surface fade together.
    if (!isEnabled()) {
        painter.setOpacity(0.45);
    }
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    ZumvexGlass::Interaction interaction;
    interaction.hovered = hovered_ && isEnabled();
    interaction.pressed = isDown() && isEnabled();
    ZumvexGlass::paint(painter, bounds, &ContinuousCorners::capsule,
                       ZumvexGlass::interactiveStyle(), palette, interaction);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette.accent, 2));
        painter.drawPath(ContinuousCorners::capsule(bounds.adjusted(1, 1, -1, -1)));
    }

    // The chevrons: one up, one down, centred on the trailing edge's padding.
    const double right = width() - horizontalPadding;
    const double middle = height() / 2.0;
    const double half = chevronWidth / 2.0;
    const double rise = 2.6;
    const double gap = 1.6;
    QPainterPath chevrons;
    chevrons.moveTo(right - chevronWidth, middle - gap);
    chevrons.lineTo(right - half, middle - gap - rise);
    chevrons.lineTo(right, middle - gap);
    chevrons.moveTo(right - chevronWidth, middle + gap);
    chevrons.lineTo(right - half, middle + gap + rise);
    chevrons.lineTo(right, middle + gap);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.secondary, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevrons);

    const double textRight = right - chevronWidth - chevronSpacing;
    const QRectF textBox(horizontalPadding, 0, std::max(0.0, textRight - horizontalPadding),
                         height());
    const QFontMetricsF metrics(font());
    painter.setFont(font());
    painter.setPen(palette.primary);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, textBox.width()));
}
