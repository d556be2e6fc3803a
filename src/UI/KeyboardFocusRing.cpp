#include "UI/KeyboardFocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

// Qt marks a window once the keyboard has moved its focus and never clears the mark: a click, or
// the window being shown again, clears it here.
class FocusChangeWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::Show) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || (type == QEvent::Show && !widget->isWindow())) {
            return false;
        }
        QWidget* window = widget->window();
        if (window->testAttribute(Qt::WA_KeyboardFocusChange)) {
            window->setAttribute(Qt::WA_KeyboardFocusChange, false);
            if (QWidget* focus = window->focusWidget()) {
                focus->update();
            }
        }
        return false;
    }
};

} // namespace

bool KeyboardFocusRing::isShown(const QWidget* widget) {
    follow();
    return widget != nullptr && widget->hasFocus() &&
           widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void KeyboardFocusRing::follow() {
    static FocusChangeWatcher* watcher = nullptr;
    if (watcher == nullptr && qApp != nullptr) {
        watcher = new FocusChangeWatcher(qApp);
        qApp->installEventFilter(watcher);
    }
}
