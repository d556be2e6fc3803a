#include "Permissions/InstallRelocationCard.h"

#include "Permissions/DragToApplicationsPrompt.h"
#include "Permissions/InstallLocation.h"
#include "UI/ContinuousCorners.h"
#include "UI/GlassButton.h"
#include "UI/GlassCard.h"
#include "UI/GlassShadow.h"
#include "UI/Palette.h"
#include "UI/SymbolImage.h"
#include "UI/TextStyles.h"
#include "platform/appearance/DesktopColorScheme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

QColor errorRed(const Palette& palette) {
    return palette.isDark ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* wrappingLabel(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // Its height is worked out for its width (the flag that setting a policy would drop), so it
    // is never cut; a fixed minimum would be the height of a narrower guess, with the text
    // centred in it.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

// The "folder" symbol and "Install Location" in the headline style.
class HeaderTitle : public QWidget {
public:
    HeaderTitle() {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        Palette::repaintOnChange(this);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(TextStyles::font(TextStyle::headline));
        const double side = SymbolImage::boxSize(TextStyles::size(TextStyle::headline));
        return QSize(static_cast<int>(std::ceil(side + 6 + metrics.horizontalAdvance(title()))),
                     static_cast<int>(std::ceil(std::max(side, metrics.height()))));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette palette = Palette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = SymbolImage::boxSize(TextStyles::size(TextStyle::headline));
        SymbolImage::paint(painter, "folder", QRectF(0, (height() - side) / 2.0, side, side),
                           palette.primary, SymbolWeight::semibold);
        painter.setFont(TextStyles::font(TextStyle::headline));
        painter.setPen(palette.primary);
        painter.drawText(QRectF(side + 6, 0, width() - side - 6, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, title());
    }

private:
    static QString title() { return InstallRelocationCard::tr("Install Location"); }
};

// A word on an orange capsule: caption, medium weight.
class Badge : public QWidget {
public:
    explicit Badge(QString text) : text_(std::move(text)) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        Palette::repaintOnChange(this);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 16,
                     static_cast<int>(std::ceil(metrics.height())) + 6);
    }
    QFont font() const {
        QFont f = TextStyles::font(TextStyle::caption);
        f.setWeight(QFont::Medium);
        return f;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor orange = Palette::current().badge;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ContinuousCorners::capsule(QRectF(rect())), withOpacity(orange, 0.15));
        painter.setFont(font());
        painter.setPen(orange);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// A step's number, caption-2 bold, on a quaternary circle of 18 points.
class StepNumber : public QWidget {
public:
    explicit StepNumber(int number) : number_(number) {
        setFixedSize(18, 18);
        Palette::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette palette = Palette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.quaternary);
        painter.drawEllipse(QRectF(rect()));
        QFont font = TextStyles::font(TextStyle::caption2);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(palette.secondary);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(number_));
    }

private:
    int number_;
};

} // namespace

InstallRelocationCard::InstallRelocationCard(Style style, QWidget* parent)
    : InstallRelocationCard(style, true, std::nullopt, parent) {}

InstallRelocationCard::InstallRelocationCard(Style style, bool showsManualOption,
                                             std::optional<QString> locationLabel, QWidget* parent)
    : QWidget(parent), style_(style), showsManualOption_(showsManualOption),
      moveAction_([] { return InstallLocation::moveToApplications(); }),
      revealAction_([] { InstallLocation::revealForManualInstall(); }) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const QString label = locationLabel ? *locationLabel : InstallLocation::displayLabel();
    if (style_ == Style::embedded) {
        outer->setSpacing(12);
        for (QWidget* element : cardContent(label)) {
            outer->addWidget(element);
        }
    } else {
        auto* card = new GlassCard([&] { return cardContent(label); }, this);
        glassCard_ = card;
        // The card's shadow is a sibling drawn around it, inside this widget.
        const int shadow = GlassShadow::reach();
        outer->setContentsMargins(shadow, shadow, shadow, shadow);
        outer->addWidget(card);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    connect(&DesktopColorScheme::shared(), &DesktopColorScheme::schemeChanged, this,
            [this] { applyColours(); });
    applyColours();
    refresh();
}

QMargins InstallRelocationCard::outsets() const {
    return layout()->contentsMargins();
}

QList<QWidget*> InstallRelocationCard::cardContent(const QString& locationLabel) {
    const bool embedded = style_ == Style::embedded;
    QList<QWidget*> content;

    if (!embedded) {
        header_ = new QWidget;
        auto* row = new QHBoxLayout(header_);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new HeaderTitle, 0, Qt::AlignVCenter);
        row->addStretch(1);
        row->addWidget(new Badge(tr("Recommended")), 0, Qt::AlignVCenter);
        content << header_;
    }

    prompt_ = new DragToApplicationsPrompt(embedded ? DragToApplicationsPrompt::Style::compact
                                                    : DragToApplicationsPrompt::Style::full);
    content << prompt_;

    // The location is a name passed in, shown as it is, between straight quotes.
    const QString explanation =
        tr("Tastolino is running from ") + QLatin1Char('"') + locationLabel + QLatin1Char('"') +
        (embedded ? tr(". Drag it to Applications before granting Input Access.")
                  : tr(". Install to Applications so Input Access stays linked to the app."));
    explanation_ = wrappingLabel(
        explanation, TextStyles::font(embedded ? TextStyle::footnote : TextStyle::subheadline));
    content << explanation_;

    if (!embedded) {
        auto* steps = new QWidget;
        auto* column = new QVBoxLayout(steps);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        // Shown as written, not looked up for translation.
        const QString texts[] = {
            QStringLiteral("Click \"Open File Manager\" and drag Tastolino to Applications"),
            QStringLiteral("Open Tastolino from Applications"),
            QStringLiteral("Then grant Input Access"),
        };
        int number = 1;
        for (const QString& text : texts) {
            column->addWidget(installStep(number++, text));
        }
        content << steps;
    }

    QFont errorFont = TextStyles::font(TextStyle::caption);
    errorLabel_ = wrappingLabel(QString(), errorFont);
    errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content << errorLabel_;

    if (showsManualOption_) {
        manualButton_ = new GlassButton(tr("Open File Manager"), GlassButton::Style::prominent);
        manualButton_->setSymbol("folder");
        connect(manualButton_, &QAbstractButton::clicked, this, [this] {
            if (revealAction_) {
                revealAction_();
            }
        });
        content << manualButton_;
    }

    // The automatic route is the main one unless the manual one is offered beside it.
    moveButton_ = new GlassButton(tr("Move to Applications Automatically"),
                                  showsManualOption_ ? GlassButton::Style::plain
                                                     : GlassButton::Style::prominent);
    connect(moveButton_, &QAbstractButton::clicked, this, &InstallRelocationCard::startMove);
    content << moveButton_;
    // A lone program (no installation folder, no AppImage) is moved by hand only.
    moveButton_->setVisible(InstallLocation::isMovable());
    return content;
}

QWidget* InstallRelocationCard::installStep(int number, const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* circle = new StepNumber(number);
    layout->addWidget(circle, 0, Qt::AlignTop);
    auto* label = wrappingLabel(text, TextStyles::font(TextStyle::caption));
    steps_ << label;
    layout->addWidget(label, 1, Qt::AlignTop);
    return row;
}

QStringList InstallRelocationCard::stepTexts() const {
    QStringList texts;
    for (const QLabel* step : steps_) {
        texts << step->text();
    }
    return texts;
}

void InstallRelocationCard::applyColours() {
    const Palette palette = Palette::current();
    setTextColour(explanation_, palette.secondary);
    for (QLabel* step : steps_) {
        setTextColour(step, palette.secondary);
    }
    setTextColour(errorLabel_, errorRed(palette));
}

void InstallRelocationCard::refresh() {
    errorLabel_->setText(moveError_.value_or(QString()));
    errorLabel_->setVisible(moveError_.has_value());
    if (manualButton_ != nullptr) {
        manualButton_->setEnabled(!isMoving_);
    }
    moveButton_->setEnabled(!isMoving_);
    moveButton_->setBusy(isMoving_);
}

void InstallRelocationCard::startMove() {
    if (isMoving_) {
        return;
    }
    isMoving_ = true;
    moveError_.reset();
    refresh();
    emit movingChanged(true);
    // The copy blocks the event loop while it runs: draw the spinner first.
    QTimer::singleShot(0, this, &InstallRelocationCard::performMove);
}

void InstallRelocationCard::performMove() {
    const std::optional<QString> failure = moveAction_ ? moveAction_() : std::nullopt;
    // A move that succeeded has asked the program to quit; the card stays as it was until then.
    if (failure) {
        moveError_ = *failure;
    }
    isMoving_ = false;
    refresh();
    emit movingChanged(false);
}
