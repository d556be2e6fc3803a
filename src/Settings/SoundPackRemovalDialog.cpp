#include "Settings/SoundPackRemovalDialog.h"

#include "Permissions/OnboardingPieces.h"
#include "UI/GlassButton.h"
#include "UI/Palette.h"
#include "UI/TextStyles.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int sideMargin = 24;

} // namespace

SoundPackRemovalDialog::SoundPackRemovalDialog(const QString& name, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Remove Sound Pack"));
    setObjectName(QStringLiteral("sound-pack-removal"));
    setModal(true);
    const Palette palette = Palette::current();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sideMargin, 22, sideMargin, 20);
    column->setSpacing(10);

    // A name too long for a line of its own is cut in its middle: the question stays whole.
    QFont headline = TextStyles::font(TextStyle::headline);
    headline.setWeight(QFont::DemiBold);
    const QString shown =
        QFontMetricsF(headline).elidedText(name, Qt::ElideMiddle, fixedWidth - 2 * sideMargin - 40);
    question_ = OnboardingPieces::text(tr("Remove “%1”?").arg(shown), TextStyle::headline,
                                       palette.primary, QFont::DemiBold);
    question_->setObjectName(QStringLiteral("question"));
    column->addWidget(question_);
    column->addWidget(
        OnboardingPieces::text(tr("Its folder and sounds are deleted from this computer."),
                               TextStyle::subheadline, palette.secondary));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 10, 0, 0);
    buttons->addStretch(1);
    cancel_ = new GlassButton(tr("Cancel"), GlassButton::Style::plain);
    remove_ = new GlassButton(tr("Remove"), GlassButton::Style::prominent);
    buttons->addWidget(cancel_);
    buttons->addWidget(remove_);
    column->addLayout(buttons);
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(remove_, &QAbstractButton::clicked, this, &QDialog::accept);

    setFixedWidth(fixedWidth);
    setFixedHeight(column->totalHeightForWidth(fixedWidth));
}

bool SoundPackRemovalDialog::confirm(const QString& name, QWidget* parent) {
    SoundPackRemovalDialog dialog(name, parent);
    return dialog.exec() == QDialog::Accepted;
}

void SoundPackRemovalDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    cancel_->setFocus(Qt::OtherFocusReason);
}

void SoundPackRemovalDialog::keyPressEvent(QKeyEvent* event) {
    // Return presses the button with the focus, Cancel unless the keyboard moved on to Remove.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (remove_->hasFocus()) {
            accept();
        } else {
            reject();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void SoundPackRemovalDialog::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::current().windowBackground);
}
