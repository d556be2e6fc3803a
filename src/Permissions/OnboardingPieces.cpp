#include "Permissions/OnboardingPieces.h"

#include "UI/ContinuousCorners.h"
#include "UI/Palette.h"
#include "UI/SymbolImage.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace OnboardingPieces {

QColor orange(bool dark) {
    return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
}

QColor green(bool dark) {
    return dark ? QColor(48, 209, 88) : QColor(40, 167, 69);
}

QLabel* text(const QString& text, TextStyle style, const QColor& colour, QFont::Weight weight) {
    auto* label = new QLabel(text);
    QFont font = TextStyles::font(style);
    if (weight != QFont::Normal) {
        font.setWeight(weight);
    }
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

Symbol::Symbol(std::string name, double side, QColor colour, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), colour_(std::move(colour)) {
    const int pixels = static_cast<int>(std::lround(side));
    setFixedSize(pixels, pixels);
}

void Symbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SymbolImage::paint(painter, name_, QRectF(rect()), colour_);
}

QWidget* label(const std::string& symbol, const QString& text, TextStyle style,
               const QColor& colour, QFont::Weight weight) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new Symbol(symbol, SymbolImage::boxSize(TextStyles::size(style)), colour), 0,
                      Qt::AlignVCenter);
    QLabel* title = OnboardingPieces::text(text, style, colour, weight);
    title->setWordWrap(false);
    layout->addWidget(title, 0, Qt::AlignVCenter);
    row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return row;
}

CapsuleBadge::CapsuleBadge(QString text, QColor colour, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), colour_(std::move(colour)),
      font_(TextStyles::font(TextStyle::caption)) {
    font_.setWeight(QFont::Medium);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CapsuleBadge::sizeHint() const {
    const QFontMetricsF metrics(font_);
    return QSizeF(std::ceil(metrics.horizontalAdvance(text_)) + 2 * 8,
                  std::ceil(metrics.height()) + 2 * 3)
        .toSize();
}

void CapsuleBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousCorners::capsule(QRectF(rect())), withOpacity(colour_, 0.15));
    painter.setFont(font_);
    painter.setPen(colour_);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text_);
}

namespace {

// The step's number, centred on a filled circle 18 points across.
class StepNumber : public QWidget {
public:
    StepNumber(int number, bool dark) : number_(number), palette_(Palette::forScheme(dark)) {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette_.quaternary);
        painter.drawEllipse(QRectF(rect()));
        QFont font = TextStyles::font(TextStyle::caption2);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(palette_.secondary);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(number_));
    }

private:
    int number_;
    Palette palette_;
};

} // namespace

QWidget* step(int number, const QString& text, bool dark) {
    const Palette palette = Palette::forScheme(dark);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new StepNumber(number, dark), 0, Qt::AlignTop);
    layout->addWidget(OnboardingPieces::text(text, TextStyle::caption, palette.secondary), 1,
                      Qt::AlignTop);
    return row;
}

} // namespace OnboardingPieces
