#include "Permissions/GrantConfirmationDialog.h"

#include "Permissions/GrantProblemNote.h"
#include "Permissions/OnboardingPieces.h"
#include "UI/GlassButton.h"
#include "UI/GlassCard.h"
#include "UI/Palette.h"
#include "UI/SymbolImage.h"
#include "UI/TextStyles.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

GrantConfirmationDialog::GrantConfirmationDialog(
    const QString& whatIsInstalled, std::optional<PermissionManager::GrantProblem> problem,
    QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Grant Input Access"));
    setObjectName(QStringLiteral("grant-confirmation"));
    setModal(true);
    const Palette palette = Palette::current();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(14);

    column->addWidget(OnboardingPieces::label("lock.shield", tr("Grant Input Access"),
                                              TextStyle::headline, palette.primary,
                                              QFont::DemiBold),
                      0, Qt::AlignLeft);
    column->addWidget(OnboardingPieces::text(
        tr("Tastolino will install this rule for the device manager, as administrator:"),
        TextStyle::subheadline, palette.secondary));

    // The rule exactly as written to the file, to read, select and copy.
    QFont mono = TextStyles::font(TextStyle::footnote);
    mono.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    mono.setStyleHint(QFont::Monospace);
    rule_ = new QLabel(whatIsInstalled.trimmed());
    rule_->setObjectName(QStringLiteral("rule"));
    rule_->setFont(mono);
    rule_->setTextFormat(Qt::PlainText);
    rule_->setWordWrap(true);
    rule_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    rule_->setCursor(Qt::IBeamCursor);
    QPalette ruleColours = rule_->palette();
    ruleColours.setColor(QPalette::WindowText, palette.primary);
    rule_->setPalette(ruleColours);
    column->addWidget(new GlassCard([this] { return QList<QWidget*>{rule_}; }));

    column->addWidget(OnboardingPieces::text(
        tr("It gives the person logged in at this computer read and write access to every device "
           "that reports itself as a keyboard, security keys and barcode scanners included. Your "
           "administrator password is asked for next."),
        TextStyle::caption, palette.secondary));

    problem_ = new GrantProblemNote(problem);
    column->addWidget(problem_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    buttons->addStretch(1);
    cancel_ = new GlassButton(tr("Cancel"), GlassButton::Style::plain);
    continue_ = new GlassButton(tr("Continue"), GlassButton::Style::prominent);
    continue_->setEnabled(!(problem && problem->blocksGrant));
    buttons->addWidget(cancel_);
    buttons->addWidget(continue_);
    column->addLayout(buttons);
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(continue_, &QAbstractButton::clicked, this, &QDialog::accept);

    setFixedWidth(width);
    setFixedHeight(column->totalHeightForWidth(width));
}

bool GrantConfirmationDialog::confirm(const QString& whatIsInstalled,
                                      const std::optional<PermissionManager::GrantProblem>& problem,
                                      QWidget* parent) {
    GrantConfirmationDialog dialog(whatIsInstalled, problem, parent);
    return dialog.exec() == QDialog::Accepted;
}

void GrantConfirmationDialog::keyPressEvent(QKeyEvent* event) {
    // Return continues wherever the focus is (Escape cancels, as in every dialog); Space presses
    // the button with the ring.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (continue_->isEnabled()) {
            accept();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void GrantConfirmationDialog::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::current().windowBackground);
}
