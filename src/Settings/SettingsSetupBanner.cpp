#include "Settings/SettingsSetupBanner.h"

#include "Permissions/GrantProblemNote.h"
#include "Permissions/PermissionManager.h"
#include "Settings/SettingsText.h"
#include "UI/Palette.h"
#include "UI/SymbolImage.h"
#include "UI/TextStyles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Where the accessibility note sits among the card's elements.
constexpr qsizetype accessibilityNoteIndex = 2;

// "Required" on a faint orange capsule.
class RequiredCapsule : public QWidget {
public:
    RequiredCapsule() {
        font_ = TextStyles::font(TextStyle::caption);
        font_.setWeight(QFont::Medium);
        text_ = QObject::tr("Required");
        const QFontMetricsF metrics(font_);
        setFixedSize(QSizeF(metrics.horizontalAdvance(text_) + 16, metrics.height() + 6).toSize());
        Palette::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor orange = resolve(TextColor::orange, Palette::current());
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(orange, 0.15));
        const QRectF box(rect());
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(orange);
        painter.setFont(font_);
        painter.drawText(box, Qt::AlignCenter, text_);
    }

private:
    QFont font_;
    QString text_;
};

// The number of a step on a circle of the faintest fill.
class StepNumber : public QWidget {
public:
    explicit StepNumber(int number) : text_(QString::number(number)) {
        setFixedSize(18, 18);
        Palette::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Palette palette = Palette::current();
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.quaternary);
        painter.drawEllipse(QRectF(rect()));
        QFont font = TextStyles::font(TextStyle::caption2);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(palette.secondary);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

QWidget* titleRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const double side = SymbolImage::boxSize(TextStyles::size(TextStyle::headline));
    const int box = static_cast<int>(std::ceil(side));
    layout->addWidget(new SettingsSymbol("exclamationmark.triangle.fill", QSize(box, box), side,
                                         TextColor::orange, SymbolWeight::semibold));
    layout->addWidget(
        new SettingsText(QObject::tr("Setup Required"), TextStyle::headline, TextColor::orange));
    layout->addStretch(1);
    layout->addWidget(new RequiredCapsule);
    return row;
}

} // namespace

SettingsSetupBanner::SettingsSetupBanner(PermissionManager& permissions, QWidget* parent)
    : GlassCard(
          [&permissions] {
              QList<QWidget*> elements;
              elements.append(titleRow());
              auto* explanation = new SettingsText(
                  tr("Tastolino needs Input Access to detect key presses and play switch sounds."),
                  TextStyle::subheadline, TextColor::secondary);
              explanation->setWordWrap(true);
              elements.append(explanation);
              auto* accessibilityNote =
                  new SettingsText(tr("Accessibility is enabled, but Tastolino needs Input "
                                      "Access — a separate permission."),
                                   TextStyle::caption, TextColor::orange);
              accessibilityNote->setWordWrap(true);
              elements.append(accessibilityNote);

              auto* steps = new QWidget;
              auto* stepColumn = new QVBoxLayout(steps);
              stepColumn->setContentsMargins(0, 2, 0, 0);
              stepColumn->setSpacing(6);
              int number = 1;
              for (const QString& text : stepTexts()) {
                  stepColumn->addWidget(setupStep(number++, text));
              }
              elements.append(steps);

              auto* buttonLine = new QWidget;
              auto* buttonRow = new QHBoxLayout(buttonLine);
              buttonRow->setContentsMargins(0, 4, 0, 0);
              auto* button = new SettingsProminentButton(tr("Grant Access"));
              QObject::connect(button, &QAbstractButton::clicked, button, [&permissions] {
                  permissions.requestAccess();
                  permissions.openInputMonitoringSettings();
              });
              buttonRow->addWidget(button);
              buttonRow->addStretch(1);
              elements.append(buttonLine);
              elements.append(new GrantProblemNote(permissions));
              return elements;
          },
          parent),
      permissions_(permissions),
      accessibilityNote_(static_cast<SettingsText*>(content().at(accessibilityNoteIndex))) {
    connect(&permissions_, &PermissionManager::hasInputMonitoringAccessWillChange, this,
            &SettingsSetupBanner::refresh, Qt::QueuedConnection);
    refresh();
}

QStringList SettingsSetupBanner::stepTexts() {
    return {tr("Click \"Grant Access\" below"),
            tr("Confirm with your password to let Tastolino read keyboard events"),
            tr("Return here — status updates automatically")};
}

SettingsProminentButton* SettingsSetupBanner::grantButton() const {
    return findChild<SettingsProminentButton*>();
}

GrantProblemNote* SettingsSetupBanner::grantProblemNote() const {
    return findChild<GrantProblemNote*>();
}

void SettingsSetupBanner::refresh() {
    accessibilityNote_->setVisible(permissions_.hasAccessibilityOnly());
}

QWidget* SettingsSetupBanner::setupStep(int number, const QString& text) {
    auto* step = new QWidget;
    auto* row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new StepNumber(number), 0, Qt::AlignTop);
    auto* label = new SettingsText(text, TextStyle::caption, TextColor::secondary);
    label->setWordWrap(true);
    row->addWidget(label, 1, Qt::AlignTop);
    return step;
}
