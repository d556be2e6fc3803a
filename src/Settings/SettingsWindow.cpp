#include "Settings/SettingsWindow.h"

#include "Core/AppSettings.h"
#include "Core/NotificationCenter.h"
#include "Settings/SettingsView.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), view_(new SettingsView),
      quit_([] { QCoreApplication::quit(); }) {
    setWindowTitle(tr("Tastolino Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Not resizable: the window is its content's size.
    setFixedSize(SettingsView::contentSize);
    setAttribute(Qt::WA_DeleteOnClose, false);

    const auto addShortcut = [this](QKeySequence keys, auto action) {
        auto* shortcut = new QAction(this);
        shortcut->setShortcut(keys);
        connect(shortcut, &QAction::triggered, this, action);
        addAction(shortcut);
    };
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma),
                [this] { view_->settings().openSettings(std::nullopt); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { quit_(); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides: the window is reused, its content with it.
    event->accept();
    NotificationCenter::shared().post(NotificationCenter::settingsWindowClosed);
}
