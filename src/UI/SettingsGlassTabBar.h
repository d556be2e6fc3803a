#pragma once

#include "Core/SettingsTab.h"
#include "UI/Spring.h"

#include <QRectF>
#include <QWidget>

#include <optional>
#include <set>

class GlassShadow;

// The settings window's tab switcher: a glass capsule with one item per tab sharing its width,
// and a brighter capsule behind the selected item that slides and resizes to a newly clicked tab.
// Tabs in the badge set carry an orange dot at their top-trailing corner.
class SettingsGlassTabBar : public QWidget {
    Q_OBJECT

public:
    static constexpr double barPadding = 5.0;
    static constexpr double labelPaddingH = 14.0;
    static constexpr double labelPaddingV = 10.0;
    static constexpr double labelSpacing = 4.0;
    static constexpr double fontSize = 12.0;
    static constexpr double minimumTitleScale = 0.9;
    static constexpr double badgeSize = 7.0;
    static constexpr QPointF badgeOffset{2.0, -2.0};
    static constexpr Spring selectionSpring{0.28, 0.85};

    explicit SettingsGlassTabBar(SettingsTab selection, std::set<SettingsTab> badgeTabs = {},
                                 QWidget* parent = nullptr);

    SettingsTab selection() const { return selection_; }
    // A tab chosen by the window rather than by a click: the highlight is put there at once.
    void setSelection(SettingsTab tab);
    const std::set<SettingsTab>& badgeTabs() const { return badgeTabs_; }
    void setBadgeTabs(std::set<SettingsTab> tabs);

    // The capsule of a tab's item: what it draws in and where it takes clicks.
    QRectF itemRect(SettingsTab tab) const;
    QRectF badgeRect(SettingsTab tab) const;
    // Where the selection highlight is drawn now.
    QRectF highlightRect() const;
    bool isAnimating() const;
    // The tab whose capsule holds `point`, if any.
    std::optional<SettingsTab> tabAt(QPointF point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A tab was clicked (the selected one too): the caller's selection should become `tab`.
    void selectionAssigned(SettingsTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void activate(SettingsTab tab);
    double itemHeight() const;
    void paintItem(QPainter& painter, SettingsTab tab) const;

    SettingsTab selection_;
    std::set<SettingsTab> badgeTabs_;
    SpringAnimation* highlight_;
    QRectF highlightRect_;
    std::optional<SettingsTab> hovered_;
    std::optional<SettingsTab> pressed_;
    GlassShadow* shadow_ = nullptr;
};
