#pragma once

#include "Permissions/PermissionManager.h"

#include <QDialog>
#include <QString>

#include <optional>

class GlassButton;
class GrantProblemNote;
class QLabel;

// Shows the user the exact device rule that granting input access will install, before the
// administrator prompt, when the program cannot vouch for its helper itself: a small window in
// the program's look, the rule in a monospaced block that can be selected and copied, "Cancel"
// and "Continue". When a grant cannot start, or the last one failed, it says why; "Continue" is
// off when nothing here could start one.
class GrantConfirmationDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int width = 460;

    explicit GrantConfirmationDialog(const QString& whatIsInstalled,
                                     std::optional<PermissionManager::GrantProblem> problem = {},
                                     QWidget* parent = nullptr);

    // Asks, and waits for the answer: true when the user chose to go on.
    static bool confirm(const QString& whatIsInstalled,
                        const std::optional<PermissionManager::GrantProblem>& problem = {},
                        QWidget* parent = nullptr);

    QLabel* ruleBlock() const { return rule_; }
    GrantProblemNote* problemNote() const { return problem_; }
    GlassButton* cancelButton() const { return cancel_; }
    GlassButton* continueButton() const { return continue_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* rule_;
    GrantProblemNote* problem_;
    GlassButton* cancel_;
    GlassButton* continue_;
};
