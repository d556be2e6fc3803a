#pragma once

#include "UI/TextStyles.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <string>

class QLabel;

// Small pieces of the first-run window. Colours are given when a piece is made; the window makes
// its pieces again when the desktop's scheme changes.
namespace OnboardingPieces {

// The system orange and green of the scheme.
QColor orange(bool dark);
QColor green(bool dark);

// A text in one of the program's text styles and a colour, wrapping onto as many lines as it needs.
QLabel* text(const QString& text, TextStyle style, const QColor& colour,
             QFont::Weight weight = QFont::Normal);

// A symbol drawn crisp at any pixel ratio, centred in a fixed square.
class Symbol : public QWidget {
public:
    Symbol(std::string name, double side, QColor colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    QColor colour_;
};

// A symbol beside its text, the symbol as tall as the text's style asks for.
QWidget* label(const std::string& symbol, const QString& text, TextStyle style,
               const QColor& colour, QFont::Weight weight = QFont::Normal);

// A text on a capsule of its own colour at 15 %, 8 points in at the sides and 3 at top and bottom.
class CapsuleBadge : public QWidget {
public:
    CapsuleBadge(QString text, QColor colour, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor colour_;
    QFont font_;
};

// A numbered step: the number in a small filled circle, then its text, wrapping.
QWidget* step(int number, const QString& text, bool dark);

} // namespace OnboardingPieces
