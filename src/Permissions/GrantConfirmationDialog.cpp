#include "Permissions/GrantConfirmationDialog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace GrantConfirmationDialog {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("GrantConfirmationDialog", text);
}

} // namespace

bool confirm(const QString& whatIsInstalled, QWidget* parent) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(tr("Grant Input Access"));
    box.setText(tr("Tastolino will install this rule for the device manager, as administrator:"));
    box.setInformativeText(
        QStringLiteral("<pre>%1</pre><p>%2</p>")
            .arg(whatIsInstalled.toHtmlEscaped(),
                 tr("It gives the person logged in at this computer read and write access to "
                    "every device that reports itself as a keyboard, security keys and barcode "
                    "scanners included. Your administrator password is asked for next.")));
    QPushButton* goOn = box.addButton(tr("Continue"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(goOn);
    box.exec();
    return box.clickedButton() == goOn;
}

} // namespace GrantConfirmationDialog
