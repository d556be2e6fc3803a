#pragma once

#include <QFont>
#include <QString>

// The program's one table of text styles. Sizes are in the same points as every other length in
// our layouts (one point is one logical pixel), so text keeps its place in them whatever the
// screen's DPI setting; the family is the desktop's default interface font.
enum class TextStyle { title2, headline, body, callout, subheadline, footnote, caption, caption2 };

namespace TextStyles {

double size(TextStyle style);
QFont font(TextStyle style);
// The interface font at `points`, in `weight`.
QFont systemFont(double points, QFont::Weight weight = QFont::Normal);

// `font` shrunk in steps, down to `minimumScale` of its size, until `text` fits `width` on one
// line; the smallest allowed size when nothing fits.
QFont fitted(const QFont& font, const QString& text, double width, double minimumScale);

} // namespace TextStyles
