#pragma once

#include <QAbstractButton>
#include <QString>

#include <string>

class QVariantAnimation;

// A push button in glass: `plain` is interactive glass with a label in the text colour,
// `prominent` a capsule in the accent colour with a white label. It may carry a symbol before
// its text, and while busy it shows a small spinner in place of its label, keeping its size.
class GlassButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { plain, prominent };

    static constexpr double fontSize = 13;
    static constexpr int horizontalPadding = 14;
    static constexpr int verticalPadding = 6;
    static constexpr double spinnerSide = 14;

    GlassButton(const QString& text, Style style, QWidget* parent = nullptr);

    Style style() const { return style_; }
    void setStyle(Style style);
    // The symbol drawn before the text; empty for none.
    void setSymbol(const std::string& name);
    const std::string& symbol() const { return symbol_; }

    bool isBusy() const { return busy_; }
    void setBusy(bool busy);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Style style_;
    std::string symbol_;
    bool busy_ = false;
    bool hovered_ = false;
    double spinnerAngle_ = 0;
    QVariantAnimation* spinner_;
};
