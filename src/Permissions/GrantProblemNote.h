#pragma once

#include "Permissions/PermissionManager.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

// Why the last grant (or revocation) could not start or did not complete, under the button that
// asked for it: the reason and what to do in red, and the command to type instead in a monospaced
// block that can be selected and copied. Hidden while there is nothing to say.
class GrantProblemNote : public QWidget {
    Q_OBJECT

public:
    // Showing `problem` for good.
    explicit GrantProblemNote(std::optional<PermissionManager::GrantProblem> problem,
                              QWidget* parent = nullptr);
    // Following the permission manager's, of grants or of revocations.
    explicit GrantProblemNote(PermissionManager& permissions,
                              InputAccess::Request request = InputAccess::Request::grant,
                              QWidget* parent = nullptr);

    QString explanation() const;
    QString command() const;

    // Where one page has two "Grant Access" buttons, only the note of the one pressed last speaks;
    // an inactive note stays hidden.
    void setActive(bool active);

signals:
    // Shown, hidden or changed: the window around it may need another height.
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show(const std::optional<PermissionManager::GrantProblem>& problem);
    void applyColours();

    std::optional<PermissionManager::GrantProblem> problem_;
    bool active_ = true;
    QLabel* explanation_;
    QLabel* command_;
};
