#pragma once

#include <QAbstractButton>
#include <QString>

class QMenu;

// A pop-up button in glass: interactive glass showing the current choice, with an up-and-down
// chevron at its trailing edge; a click, Space or Alt+Down opens its menu just below it, as wide
// as the button, which asks for the width of the menu's widest entry. A text too long for the
// room it gets ends in an ellipsis. The owner calls updateGeometry() after filling the menu.
class GlassMenuButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double fontSize = 13;
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 5;
    static constexpr double chevronWidth = 7;
    static constexpr double chevronSpacing = 8;
    // The narrowest it gets, ellipsis included.
    static constexpr int minimumWidth = 90;

    explicit GlassMenuButton(QWidget* parent = nullptr);

    // The menu it opens; the owner fills it.
    QMenu* menu() const { return menu_; }
    void showMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QMenu* menu_;
    bool hovered_ = false;
};
