#include "Permissions/PermissionOnboardingWindow.h"

#include "Core/AppSettings.h"
#include "Permissions/PermissionManager.h"
#include "UI/Palette.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

PermissionOnboardingWindow::PermissionOnboardingWindow(QWidget* parent)
    : PermissionOnboardingWindow(PermissionManager::shared(), AppSettings::shared(),
                                 PermissionOnboardingView::Environment::system(), parent) {}

PermissionOnboardingWindow::PermissionOnboardingWindow(
    PermissionManager& permissions, AppSettings& settings,
    PermissionOnboardingView::Environment environment, QWidget* parent)
    : QWidget(parent, Qt::Window),
      view_(new PermissionOnboardingView(permissions, settings, std::move(environment), this)) {
    setWindowTitle(tr("Welcome to Tastolino"));
    setObjectName(QStringLiteral("permission-onboarding"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);
    Palette::repaintOnChange(this);
    connect(view_, &PermissionOnboardingView::dismissRequested, this, &QWidget::close);
    connect(view_, &PermissionOnboardingView::contentChanged, this,
            &PermissionOnboardingWindow::fitToContent);
    fitToContent();
}

void PermissionOnboardingWindow::fitToContent() {
    // Wrapped texts need the width to know their height: ask the layout at the fixed width.
    const int height = layout()->totalHeightForWidth(PermissionOnboardingView::width);
    const QSize size(PermissionOnboardingView::width,
                     height > 0 ? height : layout()->totalSizeHint().height());
    if (size == this->size() && minimumSize() == maximumSize()) {
        return;
    }
    const bool shown = isVisible();
    const QPoint centre = frameGeometry().center();
    setFixedSize(size);
    if (shown) {
        // A line added while open (no tray, a reason the grant could not start) grows the window
        // about its centre: a centred window stays centred.
        QRect frame(QPoint(), frameGeometry().size());
        frame.moveCenter(centre);
        move(frame.topLeft());
    }
}

void PermissionOnboardingWindow::centreOnPrimaryScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // move() places the frame, so the frame is what is centred.
    QRect frame(QPoint(), frameGeometry().size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void PermissionOnboardingWindow::showEvent(QShowEvent* event) {
    fitToContent();
    centreOnPrimaryScreen();
    QWidget::showEvent(event);
    // The frame's size is known once the window is on the screen: centred again with it.
    QMetaObject::invokeMethod(this, &PermissionOnboardingWindow::centreOnPrimaryScreen,
                              Qt::QueuedConnection);
    // In front of every other program, ready for Return and Escape.
    raise();
    activateWindow();
    if (QWindow* window = windowHandle()) {
        window->requestActivate();
    }
}

void PermissionOnboardingWindow::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::current().windowBackground);
}
