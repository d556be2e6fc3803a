#pragma once

#include <QString>

class QWidget;

// Shows the user the exact device rule that granting input access will install, before the
// administrator prompt, when the program cannot vouch for its helper itself.
namespace GrantConfirmationDialog {

// True when the user chose to go on.
bool confirm(const QString& whatIsInstalled, QWidget* parent = nullptr);

} // namespace GrantConfirmationDialog
