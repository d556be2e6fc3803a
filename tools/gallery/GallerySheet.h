#pragma once

#include <QDir>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;

namespace GallerySheet {

// Pictures are drawn at twice their size in points, as on a high-density screen.
constexpr double scale = 2.0;
constexpr int margin = 20;

// Runs the event loop until no widget asks to be laid out again. Qt lays nested widgets out one
// level per pass: a note that wraps onto another line reaches its card, the card its section, the
// section the page, each in a later pass. A window on screen gets there within a few frames; a
// picture drawn after one pass would show the cards at their old heights, their texts squeezed.
void settle();

// A window-coloured sheet holding one piece, `width` points wide.
class Sheet : public QWidget {
public:
    explicit Sheet(int width);
    void add(QWidget* widget);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Saves pictures as <out>/<prefix><name>.png and remembers what it wrote.
class Writer {
public:
    Writer(const QDir& out, QString prefix) : out_(out), prefix_(std::move(prefix)) {}

    bool save(const QImage& image, const QString& name);
    // Lays the sheet out as it would be shown, lets `prepare` put it in a state, then draws it.
    void save(Sheet& sheet, const QString& name, const std::function<void()>& prepare = {});
    // Draws with `paint` on a window-coloured canvas of `size` points.
    void draw(QSizeF size, const QString& name, const std::function<void(QPainter&)>& paint,
              double ratio = scale);

    const std::vector<QString>& written() const { return written_; }
    bool ok() const { return ok_; }

private:
    QDir out_;
    QString prefix_;
    std::vector<QString> written_;
    bool ok_ = true;
};

} // namespace GallerySheet
