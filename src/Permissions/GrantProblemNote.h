#pragma once

#include "Permissions/PermissionManager.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

// Why the last grant could not start or did not complete, under the button that asked for it: the
// reason and what to do in red, and the command to type instead in a monospaced block that can be
// selected and copied. Hidden while there is nothing to say.
class GrantProblemNote : public QWidget {
    Q_OBJECT

public:
    // Showing `problem` for good.
    explicit GrantProblemNote(std::optional<PermissionManager::GrantProblem> problem,
                              QWidget* parent = nullptr);
    // Following the permission manager's.
    explicit GrantProblemNote(PermissionManager& permissions, QWidget* parent = nullptr);

    QString explanation() const;
    QString command() const;

signals:
    // Shown, hidden or changed: the window around it may need another height.
    void changed();

private:
    void show(const std::optional<PermissionManager::GrantProblem>& problem);
    void applyColours();

    QLabel* explanation_;
    QLabel* command_;
};
