#include "UI/SettingsGlassTabBar.h"

#include "UI/ContinuousCorners.h"
#include "UI/GlassShadow.h"
#include "UI/KeyboardFocusRing.h"
#include "UI/Palette.h"
#include "UI/SymbolImage.h"
#include "UI/TextStyles.h"
#include "UI/ZumvexGlass.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

QFont titleFont() {
    return TextStyles::systemFont(SettingsGlassTabBar::fontSize, QFont::Medium);
}

double symbolSide() {
    return SymbolImage::boxSize(SettingsGlassTabBar::fontSize);
}

double labelHeight() {
    return std::max(symbolSide(), std::ceil(QFontMetricsF(titleFont()).height()));
}

QPainterPath barShape(const QRectF& rect) {
    return ContinuousCorners::capsule(rect);
}

} // namespace

SettingsGlassTabBar::SettingsGlassTabBar(SettingsTab selection, std::set<SettingsTab> badgeTabs,
                                         QWidget* parent)
    : QWidget(parent), selection_(selection), badgeTabs_(std::move(badgeTabs)),
      highlight_(new SpringAnimation(selectionSpring, this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    KeyboardFocusRing::follow();
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    Palette::repaintOnChange(this);
    connect(highlight_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        highlightRect_ = value.toRectF();
        update();
    });
    if (parent != nullptr) {
        shadow_ = new GlassShadow(this, &barShape);
    }
}

void SettingsGlassTabBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange && shadow_ == nullptr && parentWidget() != nullptr) {
        shadow_ = new GlassShadow(this, &barShape);
    }
    QWidget::changeEvent(event);
}

void SettingsGlassTabBar::setSelection(SettingsTab tab) {
    highlight_->stop();
    selection_ = tab;
    highlightRect_ = itemRect(tab);
    update();
}

void SettingsGlassTabBar::setBadgeTabs(std::set<SettingsTab> tabs) {
    badgeTabs_ = std::move(tabs);
    update();
}

double SettingsGlassTabBar::itemHeight() const {
    return labelHeight() + 2 * labelPaddingV;
}

QRectF SettingsGlassTabBar::itemRect(SettingsTab tab) const {
    const QRectF inner = QRectF(rect()).adjusted(barPadding, barPadding, -barPadding, -barPadding);
    const double width = inner.width() / static_cast<double>(SettingsTab::count);
    return {inner.left() + width * static_cast<double>(tab.index()), inner.top(), width,
            inner.height()};
}

QRectF SettingsGlassTabBar::badgeRect(SettingsTab tab) const {
    const QRectF item = itemRect(tab);
    return {item.right() - badgeSize + badgeOffset.x(), item.top() + badgeOffset.y(), badgeSize,
            badgeSize};
}

QRectF SettingsGlassTabBar::highlightRect() const {
    return highlightRect_;
}

bool SettingsGlassTabBar::isAnimating() const {
    return highlight_->state() == QAbstractAnimation::Running;
}

std::optional<SettingsTab> SettingsGlassTabBar::tabAt(QPointF point) const {
    for (const SettingsTab tab : SettingsTab::allCases()) {
        if (ContinuousCorners::capsule(itemRect(tab)).contains(point)) {
            return tab;
        }
    }
    return std::nullopt;
}

QSize SettingsGlassTabBar::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    double widest = 0.0;
    for (const SettingsTab tab : SettingsTab::allCases()) {
        widest = std::max(widest, metrics.horizontalAdvance(tab.title()));
    }
    const double item = 2 * labelPaddingH + symbolSide() + labelSpacing + widest;
    return QSizeF(item * SettingsTab::count + 2 * barPadding, itemHeight() + 2 * barPadding)
        .toSize()
        .expandedTo(minimumSizeHint());
}

QSize SettingsGlassTabBar::minimumSizeHint() const {
    const double item = 2 * labelPaddingH + symbolSide();
    return QSizeF(item * SettingsTab::count + 2 * barPadding, itemHeight() + 2 * barPadding)
        .toSize();
}

void SettingsGlassTabBar::resizeEvent(QResizeEvent* event) {
    // A running slide would end at the old place: the highlight goes straight to its item.
    highlight_->stop();
    highlightRect_ = itemRect(selection_);
    QWidget::resizeEvent(event);
}

void SettingsGlassTabBar::activate(SettingsTab tab) {
    const QRectF from = highlightRect_;
    selection_ = tab;
    const QRectF to = itemRect(tab);
    highlight_->stop();
    if (from != to) {
        highlight_->setStartValue(from);
        highlight_->setEndValue(to);
        highlight_->start();
    }
    update();
    emit selectionAssigned(tab);
}

void SettingsGlassTabBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = tabAt(event->position());
    update();
}

void SettingsGlassTabBar::mouseMoveEvent(QMouseEvent* event) {
    const auto over = tabAt(event->position());
    if (over != hovered_) {
        hovered_ = over;
        update();
    }
}

void SettingsGlassTabBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const auto pressed = pressed_;
    pressed_.reset();
    update();
    // Like a button: the click counts where it was pressed and released on the same item.
    if (pressed && tabAt(event->position()) == pressed) {
        activate(*pressed);
    }
}

void SettingsGlassTabBar::leaveEvent(QEvent* event) {
    hovered_.reset();
    update();
    QWidget::leaveEvent(event);
}

void SettingsGlassTabBar::keyPressEvent(QKeyEvent* event) {
    const auto index = static_cast<int>(selection_.index());
    const int last = static_cast<int>(SettingsTab::count) - 1;
    int next = index;
    if (event->key() == Qt::Key_Left) {
        next = std::max(0, index - 1);
    } else if (event->key() == Qt::Key_Right) {
        next = std::min(last, index + 1);
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    activate(SettingsTab::allCases()[static_cast<std::size_t>(next)]);
}

void SettingsGlassTabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette palette = Palette::current();
    ZumvexGlass::paint(painter, QRectF(rect()), &barShape, ZumvexGlass::cardStyle(), palette);
    if (highlightRect_.isEmpty()) {
        highlightRect_ = itemRect(selection_);
    }
    ZumvexGlass::Interaction interaction;
    interaction.hovered = hovered_ == selection_;
    interaction.pressed = pressed_ == selection_;
    ZumvexGlass::paint(painter, highlightRect_, &ContinuousCorners::capsule,
                       ZumvexGlass::interactiveStyle(), palette, interaction);
    if (KeyboardFocusRing::isShown(this)) {
        // The arrow keys move the ringed selection.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette.accent, 2));
        painter.drawPath(ContinuousCorners::capsule(highlightRect_.adjusted(1, 1, -1, -1)));
    }
    for (const SettingsTab tab : SettingsTab::allCases()) {
        paintItem(painter, tab);
    }
}

void SettingsGlassTabBar::paintItem(QPainter& painter, SettingsTab tab) const {
    const Palette palette = Palette::current();
    const QRectF item = itemRect(tab);
    const QColor color = tab == selection_ ? palette.primary : palette.secondary;
    const QRectF label =
        item.adjusted(labelPaddingH, labelPaddingV, -labelPaddingH, -labelPaddingV);
    const double side = symbolSide();
    const QString title = tab.title();
    const double titleRoom = std::max(0.0, label.width() - side - labelSpacing);
    // Shrinks to nine tenths first; what still does not fit is cut at its end.
    const QFont font = TextStyles::fitted(titleFont(), title, titleRoom, minimumTitleScale);
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(title, Qt::ElideRight, titleRoom);
    const double textWidth = shown.isEmpty() ? 0.0 : metrics.horizontalAdvance(shown);
    const double contentWidth = side + (shown.isEmpty() ? 0.0 : labelSpacing + textWidth);
    const double left = label.center().x() - contentWidth / 2;
    const std::string_view symbol = tab.systemImage();
    SymbolImage::paint(painter, symbol, QRectF(left, label.center().y() - side / 2, side, side),
                       color, SymbolWeight::semibold);
    if (!shown.isEmpty()) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(
            QRectF(left + side + labelSpacing, label.top(), textWidth + 1, label.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    if (badgeTabs_.contains(tab)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.badge);
        painter.drawEllipse(badgeRect(tab));
    }
}
