#include "Permissions/DragToApplicationsPrompt.h"

#include "UI/Palette.h"
#include "UI/SymbolImage.h"
#include "UI/TextStyles.h"
#include "UI/ZumvexGlass.h"
#include "platform/paths/ResourceDirectory.h"

#include <QApplication>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <set>

namespace {

constexpr int targetSpacing = 4;
constexpr double labelOpacity = 0.65;
constexpr double arrowRestOpacity = 0.35;
// The arrow fades to this share of its opacity and back, once a second.
constexpr double pulseLow = 0.35;
constexpr int pulsePeriod = 1000; // ms
// 25 frames a second: a slow fade of a faint arrow looks no different at 60, and an idle window
// then costs far less than a percent of a core.
constexpr int pulseFrameInterval = 80; // ms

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

// One clock for every prompt on screen: their frames are painted in the same pass of the event
// loop (one flush per window, not one per prompt), and they pulse in step.
class DragToApplicationsPrompt::PulseClock {
public:
    // Kept to the end of the process: its timer must not outlive the application object.
    static PulseClock& shared() {
        static auto* clock = new PulseClock;
        return *clock;
    }

    void add(DragToApplicationsPrompt* prompt) {
        if (prompts_.empty()) {
            elapsed_.start();
            timer_.start();
        }
        prompts_.insert(prompt);
    }
    void remove(DragToApplicationsPrompt* prompt) {
        prompts_.erase(prompt);
        if (prompts_.empty()) {
            timer_.stop();
        }
    }

private:
    PulseClock() {
        timer_.setInterval(pulseFrameInterval);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }

    void tick() {
        // Down to pulseLow at half the period and back, easing in and out.
        const double phase = static_cast<double>(elapsed_.elapsed() % pulsePeriod) / pulsePeriod;
        const double depth = QEasingCurve(QEasingCurve::InOutSine)
                                 .valueForProgress(phase < 0.5 ? phase * 2 : 2 - phase * 2);
        const double pulse = 1.0 - (1.0 - pulseLow) * depth;
        for (DragToApplicationsPrompt* prompt : prompts_) {
            prompt->pulse_ = pulse;
            prompt->update(prompt->arrowUpdateRect());
        }
    }

    QTimer timer_;
    QElapsedTimer elapsed_;
    std::set<DragToApplicationsPrompt*> prompts_;
};

DragToApplicationsPrompt::~DragToApplicationsPrompt() {
    PulseClock::shared().remove(this);
}

DragToApplicationsPrompt::Metrics DragToApplicationsPrompt::metrics(Style style) {
    return style == Style::full ? Metrics{6, 10, 8, 196, 48} : Metrics{4, 8, 6, 168, 36};
}

DragToApplicationsPrompt::DragToApplicationsPrompt(Style style, QWidget* parent)
    : QWidget(parent), style_(style) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(tr("Drag Tastolino to Applications"));
    Palette::repaintOnChange(this);
}

bool DragToApplicationsPrompt::isPulsing() const {
    return pulsing_;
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

const DragToApplicationsPrompt::RenderedIcons&
DragToApplicationsPrompt::renderedIcons(double ratio) const {
    const QRgb accent = Palette::current().accent.rgba();
    if (icons_.application.isNull() || icons_.ratio != ratio || icons_.accent != accent) {
        const QSize size(metrics(style_).iconSize, metrics(style_).iconSize);
        icons_ = {ratio, accent, applicationIcon().pixmap(size, ratio),
                  folderIcon().pixmap(size, ratio)};
    }
    return icons_;
}

QRectF DragToApplicationsPrompt::arrowRect() const {
    const Metrics m = metrics(style_);
    const QRectF row = rowRect();
    const double side = arrowSide(style_);
    return QRectF(row.left() + m.iconSize + m.rowSpacing, row.top() + (m.iconSize - side) / 2.0,
                  side, side);
}

QRect DragToApplicationsPrompt::arrowUpdateRect() const {
    return arrowRect().toAlignedRect().adjusted(-1, -1, 1, 1);
}

void DragToApplicationsPrompt::paintTarget(QPainter& painter, const QPixmap& pixmap,
                                           const QString& label, double x, double y) const {
    const Metrics m = metrics(style_);
    const QRectF iconRect(x, y, m.iconSize, m.iconSize);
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

void DragToApplicationsPrompt::paintEvent(QPaintEvent* event) {
    const Metrics m = metrics(style_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Tinted once, faded by the painter: a tint of its own for every frame's opacity would render
    // the symbol anew each time and crowd the other symbols out of the tint cache.
    painter.setOpacity(arrowOpacity());
    SymbolImage::paint(painter, "arrow.right", arrowRect(), Palette::current().primaryAt(1.0),
                       SymbolWeight::semibold);
    painter.setOpacity(1.0);
    // A frame of the pulse repaints the arrow alone: the icons and their names stay as they are.
    if (arrowUpdateRect().contains(event->rect())) {
        return;
    }
    const QRectF row = rowRect();
    const RenderedIcons& icons = renderedIcons(painter.device()->devicePixelRatioF());
    paintTarget(painter, icons.application, tr("Tastolino"), row.left(), row.top());
    paintTarget(painter, icons.folder, tr("Applications"), row.right() - m.iconSize, row.top());
}

void DragToApplicationsPrompt::showEvent(QShowEvent* event) {
    pulsing_ = true;
    PulseClock::shared().add(this);
    QWidget::showEvent(event);
}

void DragToApplicationsPrompt::hideEvent(QHideEvent* event) {
    PulseClock::shared().remove(this);
    pulsing_ = false;
    pulse_ = 1.0;
    QWidget::hideEvent(event);
}
