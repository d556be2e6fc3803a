#include "Permissions/GrantProblemNote.h"

#include "Permissions/PermissionManager.h"
#include "UI/ContinuousCorners.h"
#include "UI/Palette.h"
#include "UI/TextStyles.h"
#include "platform/appearance/DesktopColorScheme.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLabel* wrapping(const QFont& font) {
    auto* label = new QLabel;
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Its height follows its width, so that a long command is never cut.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

} // namespace

GrantProblemNote::GrantProblemNote(PermissionManager& permissions, InputAccess::Request request,
                                   QWidget* parent)
    : GrantProblemNote(request == InputAccess::Request::grant ? permissions.grantProblem()
                                                              : permissions.revokeProblem(),
                       parent) {
    if (request == InputAccess::Request::grant) {
        connect(&permissions, &PermissionManager::grantProblemChanged, this,
                [this, &permissions] { show(permissions.grantProblem()); });
    } else {
        connect(&permissions, &PermissionManager::revokeProblemChanged, this,
                [this, &permissions] { show(permissions.revokeProblem()); });
    }
}

GrantProblemNote::GrantProblemNote(std::optional<PermissionManager::GrantProblem> problem,
                                   QWidget* parent)
    : QWidget(parent), explanation_(wrapping(TextStyles::font(TextStyle::footnote))),
      command_(nullptr) {
    QFont mono = TextStyles::font(TextStyle::footnote);
    mono.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    mono.setStyleHint(QFont::Monospace);
    command_ = wrapping(mono);
    // A long command breaks anywhere rather than running out of the window.
    command_->setContentsMargins(8, 6, 8, 6);
    explanation_->setObjectName(QStringLiteral("grantProblemExplanation"));
    command_->setObjectName(QStringLiteral("grantProblemCommand"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(explanation_);
    column->addWidget(command_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    connect(&DesktopColorScheme::shared(), &DesktopColorScheme::schemeChanged, this,
            &GrantProblemNote::applyColours);
    applyColours();
    show(problem);
}

QString GrantProblemNote::explanation() const {
    return isHidden() ? QString() : explanation_->text();
}

QString GrantProblemNote::command() const {
    return isHidden() || command_->isHidden() ? QString() : command_->text();
}

void GrantProblemNote::setActive(bool active) {
    active_ = active;
    show(problem_);
}

void GrantProblemNote::show(const std::optional<PermissionManager::GrantProblem>& problem) {
    problem_ = problem;
    explanation_->setText(problem ? problem->explanation : QString());
    command_->setText(problem ? problem->command : QString());
    command_->setVisible(problem && !problem->command.isEmpty());
    setVisible(problem.has_value() && active_);
    emit changed();
}

void GrantProblemNote::paintEvent(QPaintEvent*) {
    if (command_->isHidden()) {
        return;
    }
    // The command on a faint rounded block, like a code sample.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousCorners::roundedRect(QRectF(command_->geometry()), 6),
                     Palette::current().quaternary);
}

void GrantProblemNote::applyColours() {
    const Palette palette = Palette::current();
    QPalette colours = explanation_->palette();
    colours.setColor(QPalette::WindowText, palette.error);
    explanation_->setPalette(colours);
    colours = command_->palette();
    colours.setColor(QPalette::WindowText, palette.primary);
    command_->setPalette(colours);
    update();
}
