#include "UI/ArrowKeyFocusGroup.h"

#include "UI/KeyboardFocusRing.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QScrollArea>

ArrowKeyFocusGroup::ArrowKeyFocusGroup(QObject* parent) : QObject(parent) {
    KeyboardFocusRing::follow();
}

void ArrowKeyFocusGroup::add(QWidget* row) {
    rows_.append(row);
    row->installEventFilter(this);
    row->setFocusPolicy(entry_ == nullptr ? Qt::TabFocus : Qt::NoFocus);
    if (entry_ == nullptr) {
        entry_ = row;
    }
}

void ArrowKeyFocusGroup::setEntry(QWidget* row) {
    if (row == entry_ || !rows_.contains(row)) {
        return;
    }
    // Only the entry is on the Tab path; a row without it still takes the focus from the arrows.
    for (const QPointer<QWidget>& each : rows_) {
        if (each != nullptr) {
            each->setFocusPolicy(each == row ? Qt::TabFocus : Qt::NoFocus);
        }
    }
    entry_ = row;
}

QList<QWidget*> ArrowKeyFocusGroup::rows() const {
    QList<QWidget*> rows;
    for (const QPointer<QWidget>& row : rows_) {
        if (row != nullptr) {
            rows.append(row);
        }
    }
    return rows;
}

bool ArrowKeyFocusGroup::canTakeFocus(const QWidget* row) {
    return row != nullptr && row->isVisibleTo(row->window()) && row->isEnabled();
}

bool ArrowKeyFocusGroup::eventFilter(QObject* watched, QEvent* event) {
    auto* row = qobject_cast<QWidget*>(watched);
    if (row == nullptr) {
        return false;
    }
    if (event->type() == QEvent::FocusIn) {
        setEntry(row);
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~(Qt::KeypadModifier)) {
        return false;
    }
    const bool press = event->type() == QEvent::KeyPress;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        if (press) {
            moveFocus(row, -1, false);
        }
        return true;
    case Qt::Key_Down:
    case Qt::Key_Right:
        if (press) {
            moveFocus(row, 1, false);
        }
        return true;
    case Qt::Key_Home:
        if (press) {
            moveFocus(row, -1, true);
        }
        return true;
    case Qt::Key_End:
        if (press) {
            moveFocus(row, 1, true);
        }
        return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Taken whole, the release too: a button would click once more on its own.
        if (press && !key->isAutoRepeat()) {
            if (auto* button = qobject_cast<QAbstractButton*>(row)) {
                button->click();
            }
        }
        return true;
    default:
        return false;
    }
}

void ArrowKeyFocusGroup::moveFocus(QWidget* from, int step, bool toEnd) {
    const QList<QWidget*> rows = this->rows();
    const qsizetype at = rows.indexOf(from);
    if (at < 0) {
        return;
    }
    QWidget* target = nullptr;
    for (qsizetype i = at + step; i >= 0 && i < rows.size(); i += step) {
        if (canTakeFocus(rows[i])) {
            target = rows[i];
            if (!toEnd) {
                break;
            }
        }
    }
    if (target == nullptr) {
        return;
    }
    // The keyboard moved the focus: the ring shows, as after Tab.
    target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    target->setFocus(Qt::TabFocusReason);
    for (QWidget* parent = target->parentWidget(); parent != nullptr;
         parent = parent->parentWidget()) {
        if (auto* scrollArea = qobject_cast<QScrollArea*>(parent)) {
            scrollArea->ensureWidgetVisible(target, 0, 16);
            break;
        }
    }
}
