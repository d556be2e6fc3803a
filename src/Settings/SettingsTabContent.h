#pragma once

#include <QList>
#include <QScrollArea>

class OverlayScrollBar;
class QVBoxLayout;

// A settings page: its elements in a column at the leading edge, 16 points apart and 20 in from
// every side, scrolling vertically when the page is taller than the window, with a thin bar over
// its right margin while it scrolls or the pointer is on it. A control that the keyboard moves the
// focus to is scrolled into view, wherever the focus came from (the tab bar, say).
class SettingsTabContent : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int spacing = 16;
    static constexpr int padding = 20;

    explicit SettingsTabContent(QWidget* parent = nullptr);

    // Appends an element at the bottom of the column.
    void addElement(QWidget* element);
    // The column the elements sit in (the scrolled widget).
    QWidget* column() const { return widget(); }
    OverlayScrollBar* overlayScrollBar() const { return scrollBar_; }

    // Scrolls `widget` (inside the page) into view once the page has laid out what just changed,
    // such as a note that has just appeared.
    void scrollToShow(QWidget* widget);

    // Room kept above and below a widget scrolled into view.
    static constexpr int scrollMargin = 16;

private:
    QVBoxLayout* layout_;
    OverlayScrollBar* scrollBar_ = nullptr;
};
