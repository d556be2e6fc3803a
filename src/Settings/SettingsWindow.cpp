#include "Settings/SettingsWindow.h"

#include "Core/NotificationCenter.h"
#include "Settings/SettingsView.h"

#include <QCloseEvent>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), view_(new SettingsView) {
    setWindowTitle(tr("Tastolino Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Not resizable: the window is its content's size.
    setFixedSize(SettingsView::contentSize);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides: the window is reused, its content with it.
    event->accept();
    NotificationCenter::shared().post(NotificationCenter::settingsWindowClosed);
}
