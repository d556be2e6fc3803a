#include "Permissions/DragToApplicationsPrompt.h"

#include "UI/Palette.h"
#include "UI/SymbolImage.h"
#include "UI/TextStyles.h"
#include "UI/ZumvexGlass.h"
#include "platform/paths/ResourceDirectory.h"

#include <QApplication>
#include <QEasingCurve>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int targetSpacing = 4;
constexpr double labelOpacity = 0.65;
constexpr double arrowRestOpacity = 0.35;
// The arrow fades to this share of its opacity and back, once a second.
constexpr double pulseLow = 0.35;
constexpr int pulsePeriod = 1000; // ms

QFont labelFont(DragToApplicationsPrompt::Style style) {
    return TextStyles::font(style == DragToApplicationsPrompt::Style::full ? TextStyle::caption
                                                                           : TextStyle::caption2);
}

TextStyle arrowStyle(DragToApplicationsPrompt::Style style) {
    return style == DragToApplicationsPrompt::Style::full ? TextStyle::subheadline
                                                          : TextStyle::caption;
}

double arrowSide(DragToApplicationsPrompt::Style style) {
    return SymbolImage::boxSize(TextStyles::size(arrowStyle(style)));
}

double labelHeight(DragToApplicationsPrompt::Style style) {
    return std::ceil(QFontMetricsF(labelFont(style)).height());
}

// Our own folder, drawn large, for desktops whose icon theme has none.
QIcon drawnFolder() {
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolImage::paint(painter, "folder", QRectF(4, 4, 120, 120), QColor(64, 148, 232),
                       SymbolWeight::semibold);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

DragToApplicationsPrompt::Metrics DragToApplicationsPrompt::metrics(Style style) {
    return style == Style::full ? Metrics{6, 10, 8, 196, 48} : Metrics{4, 8, 6, 168, 36};
}

DragToApplicationsPrompt::DragToApplicationsPrompt(Style style, QWidget* parent)
    : QWidget(parent), style_(style), pulseAnimation_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(tr("Drag Tastolino to Applications"));
    Palette::repaintOnChange(this);
    pulseAnimation_->setDuration(pulsePeriod);
    pulseAnimation_->setKeyValueAt(0.0, 1.0);
    pulseAnimation_->setKeyValueAt(0.5, pulseLow);
    pulseAnimation_->setKeyValueAt(1.0, 1.0);
    pulseAnimation_->setEasingCurve(QEasingCurve::InOutSine);
    pulseAnimation_->setLoopCount(-1);
    connect(pulseAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        pulse_ = v.toDouble();
        update();
    });
}

bool DragToApplicationsPrompt::isPulsing() const {
    return pulseAnimation_->state() == QAbstractAnimation::Running;
}

double DragToApplicationsPrompt::arrowOpacity() const {
    return arrowRestOpacity * pulse_;
}

QIcon DragToApplicationsPrompt::applicationIcon() {
    const QIcon window = QApplication::windowIcon();
    if (!window.isNull() && !window.availableSizes().isEmpty()) {
        return window;
    }
    const QString svg =
        QString::fromStdString((ResourceDirectory::path() / "tastolino.svg").string());
    if (QFile::exists(svg)) {
        return QIcon(svg);
    }
    const QIcon themed = QIcon::fromTheme(QStringLiteral("tastolino"));
    if (!themed.isNull()) {
        return themed;
    }
    // Resources missing (a broken installation): a keyboard on the accent colour still says
    // which program is meant.
    static const QIcon drawn = [] {
        QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ZumvexGlass::cardShape(QRectF(8, 8, 112, 112)), Palette::current().accent);
        SymbolImage::paint(painter, "keyboard", QRectF(28, 28, 72, 72), Qt::white);
        painter.end();
        return QIcon(QPixmap::fromImage(image));
    }();
    return drawn;
}

QIcon DragToApplicationsPrompt::folderIcon() {
    const QIcon themed = QIcon::fromTheme(QStringLiteral("folder"));
    if (!themed.isNull()) {
        return themed;
    }
    static const QIcon ours = drawnFolder();
    return ours;
}

QSize DragToApplicationsPrompt::sizeHint() const {
    const Metrics m = metrics(style_);
    const double height = 2 * m.verticalPadding + m.iconSize + targetSpacing + labelHeight(style_);
    return QSize(m.maximumWidth, static_cast<int>(std::ceil(height)));
}

QSize DragToApplicationsPrompt::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

QRectF DragToApplicationsPrompt::rowRect() const {
    const Metrics m = metrics(style_);
    const double rowWidth = 2.0 * m.iconSize + 2.0 * m.rowSpacing + arrowSide(style_);
    const double width = std::min<double>(m.maximumWidth - 2.0 * m.horizontalPadding, rowWidth);
    const double height = m.iconSize + targetSpacing + labelHeight(style_);
    return QRectF((this->width() - width) / 2.0, (this->height() - height) / 2.0, width, height);
}

void DragToApplicationsPrompt::paintTarget(QPainter& painter, const QIcon& icon,
                                           const QString& label, double x, double y) const {
    const Metrics m = metrics(style_);
    const double ratio = painter.device()->devicePixelRatioF();
    const QRectF iconRect(x, y, m.iconSize, m.iconSize);
    const QPixmap pixmap = icon.pixmap(QSize(m.iconSize, m.iconSize), ratio);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(iconRect, pixmap, QRectF(pixmap.rect()));
    painter.restore();

    // One line, shrinking to 0.85 of its size before it would be cut. The desktop's fonts run
    // wider than the icon, so a name may reach into the gap beside it, up to the arrow.
    const double labelWidth = m.iconSize + 2.0 * m.rowSpacing + arrowSide(style_);
    const QFont font = TextStyles::fitted(labelFont(style_), label, labelWidth, 0.85);
    painter.setFont(font);
    painter.setPen(Palette::current().primaryAt(labelOpacity));
    const QFontMetricsF fontMetrics(font);
    const QRectF labelRect(x + (m.iconSize - labelWidth) / 2.0, y + m.iconSize + targetSpacing,
                           labelWidth, labelHeight(style_));
    painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
                     fontMetrics.elidedText(label, Qt::ElideRight, labelWidth));
}

void DragToApplicationsPrompt::paintEvent(QPaintEvent*) {
    const Metrics m = metrics(style_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF row = rowRect();
    paintTarget(painter, applicationIcon(), tr("Tastolino"), row.left(), row.top());
    const double side = arrowSide(style_);
    const QRectF arrow(row.left() + m.iconSize + m.rowSpacing,
                       row.top() + (m.iconSize - side) / 2.0, side, side);
    SymbolImage::paint(painter, "arrow.right", arrow, Palette::current().primaryAt(arrowOpacity()),
                       SymbolWeight::semibold);
    paintTarget(painter, folderIcon(), tr("Applications"), row.right() - m.iconSize, row.top());
}

void DragToApplicationsPrompt::showEvent(QShowEvent* event) {
    pulseAnimation_->start();
    QWidget::showEvent(event);
}

void DragToApplicationsPrompt::hideEvent(QHideEvent* event) {
    pulseAnimation_->stop();
    pulse_ = 1.0;
    QWidget::hideEvent(event);
}
