#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// A list of rows that the keyboard treats as one stop: Tab enters at one row (the chosen one,
// typically), the arrow keys (and Home, End) move the focus from row to row, Space and Return
// press the row, and the next Tab leaves the list. Any widget can be a row; one that is a button
// is clicked. Rows that are hidden or disabled are passed over, and a row the focus moves to is
// scrolled into view.
class ArrowKeyFocusGroup : public QObject {
    Q_OBJECT

public:
    explicit ArrowKeyFocusGroup(QObject* parent = nullptr);

    // Appends a row: the arrow keys follow the order in which rows are added.
    void add(QWidget* row);
    // The row that Tab enters the list at. Whatever row has the focus becomes it too.
    void setEntry(QWidget* row);
    QWidget* entry() const { return entry_; }
    QList<QWidget*> rows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveFocus(QWidget* from, int step, bool toEnd);
    static bool canTakeFocus(const QWidget* row);

    QList<QPointer<QWidget>> rows_;
    QPointer<QWidget> entry_;
};
