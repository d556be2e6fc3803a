#pragma once

#include "Core/SoundProfileID.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <string_view>

class SettingsText;

// The small building blocks of the settings pages' cards. Rows are built once and updated
// through their setters when the state they show changes.

// A title at the leading edge and, at the trailing edge, a dot (green when positive, orange
// otherwise) beside a status text.
class SettingsStatusRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int dotSize = 7;
    static constexpr int dotSpacing = 6;

    SettingsStatusRow(const QString& title, const QString& status, bool isPositive,
                      QWidget* parent = nullptr);

    QString title() const;
    QString status() const;
    bool isPositive() const { return isPositive_; }
    void setStatus(const QString& status, bool isPositive);
    // Where the dot is drawn, in the row's coordinates.
    QRect dotRect() const;

private:
    SettingsText* title_;
    SettingsText* status_;
    QWidget* dot_;
    bool isPositive_;
};

// A title at the leading edge and a value in the secondary colour at the trailing edge.
class SettingsValueRow : public QWidget {
    Q_OBJECT

public:
    SettingsValueRow(const QString& title, const QString& value, QWidget* parent = nullptr);

    QString title() const;
    QString value() const;
    void setValue(const QString& value);

private:
    SettingsText* title_;
    SettingsText* value_;
};

// One hot key: its symbol, what it does and the keys, over a faint divider.
class QuickHotkeyRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int verticalPadding = 6;
    static constexpr double dividerOpacity = 0.45;

    QuickHotkeyRow(std::string_view icon, const QString& title, const QString& shortcut,
                   QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One switch profile to choose: its swatch, its name and, when it is the selected one, a check
// mark. The whole row takes the click, its empty middle too. The keyboard reaches it through the
// list's ArrowKeyFocusGroup.
class SwitchProfileRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double swatchBox = 18.0;
    static constexpr double spacing = 10.0;
    static constexpr double focusCornerRadius = 5.0;

    SwitchProfileRow(SoundProfileID profile, bool isSelected, std::function<void()> action,
                     QWidget* parent = nullptr);

    SoundProfileID profile() const { return profile_; }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    // Where the check mark is drawn (when it is).
    QRectF checkmarkRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SoundProfileID profile_;
    bool isSelected_;
};

// One sound pack to choose, drawn like a switch profile's row (the packs' swatch, the pack's name
// and, when it is the chosen one, a check mark), with a "Remove" button at its trailing edge. The
// row takes the click everywhere but on that button.
class SoundPackRow : public QAbstractButton {
    Q_OBJECT

public:
    SoundPackRow(const QString& packID, const QString& name, bool isSelected,
                 std::function<void()> choose, std::function<void()> remove,
                 QWidget* parent = nullptr);

    const QString& packID() const { return packID_; }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    QAbstractButton* removeButton() const { return removeButton_; }
    QRectF checkmarkRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString packID_;
    bool isSelected_;
    QAbstractButton* removeButton_;
};
