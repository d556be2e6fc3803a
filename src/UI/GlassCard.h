#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class GlassShadow;
class QVBoxLayout;

// A group of controls on a glass card: the elements in a column at the leading edge, 12 points
// apart, 14 points in from every side, on regular glass in a rounded rectangle of radius 10. The
// card takes the full width it is offered; its height is its content's.
class GlassCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 12;
    static constexpr int padding = 14;

    using ContentBuilder = std::function<QList<QWidget*>()>;

    // Calls `content` once, now, and keeps the widgets it returns as the card's elements.
    explicit GlassCard(const ContentBuilder& content, QWidget* parent = nullptr);

    const QList<QWidget*>& content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QVBoxLayout* column_;
    QList<QWidget*> content_;
    GlassShadow* shadow_ = nullptr;
};
