#pragma once

#include <QProxyStyle>

// The drawing of menus whose entries carry both a check mark and an image (the switch, placement
// and theme pickers): the desktop style draws the two in one column, so the image hides the mark.
// This gives each entry a mark column, then an image column wide enough for the placement images,
// and leaves the rest (background, highlight, text, shortcut, arrow) to the desktop style.
class MenuItemStyle : public QProxyStyle {
public:
    static constexpr int markColumn = 16;
    static constexpr int imageColumn = 24;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
};
