#include "UI/GlassCard.h"
#include "UI/Palette.h"
#include "platform/appearance/DesktopColorScheme.h"
#include "support/WidgetPixels.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QWidget* fixedBox(int width, int height) {
    auto* box = new QWidget;
    box->setFixedSize(width, height);
    return box;
}

// Cards lay out their elements 14 in from the edges and 12 apart, and span their container
// whatever their content.
TEST(GlassCardTest, ElementsSitInsideThePaddingAndTheCardSpansItsContainer) {
    for (const int count : {1, 3}) {
        SCOPED_TRACE(count);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* card = new GlassCard([&] {
            QList<QWidget*> elements;
            for (int i = 0; i < count; ++i) {
                elements.append(fixedBox(40, 20));
            }
            return elements;
        });
        column->addWidget(card);
        column->addStretch();
        window.resize(400, 300);
        window.show();
        column->activate();

        EXPECT_EQ(card->width(), 400);
        EXPECT_EQ(card->height(), 2 * GlassCard::padding + count * 20 + (count - 1) * 12);
        ASSERT_EQ(card->content().size(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(card->content()[i]->geometry().topLeft(),
                      QPoint(GlassCard::padding, GlassCard::padding + i * (20 + 12)));
        }
    }
}

// A wrapping text takes the card's width and all the height it needs at that width: nothing is
// cut off at the bottom.
TEST(GlassCardTest, WrappingTextSpansTheCardAndKeepsAllItsLines) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel* text = nullptr;
    auto* card = new GlassCard([&] {
        text = new QLabel(QStringLiteral(
            "Shows a keyboard on the screen that lights up every key as you press it, in the "
            "colours of the theme you choose, wherever you choose to place it."));
        text->setWordWrap(true);
        return QList<QWidget*>{fixedBox(40, 20), text};
    });
    column->addWidget(card);
    column->addStretch();
    window.resize(260, 400);
    window.show();
    column->activate();

    EXPECT_EQ(text->width(), 260 - 2 * GlassCard::padding);
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_LE(text->geometry().bottom() + 1 + GlassCard::padding, card->height());
    EXPECT_EQ(card->content().front()->width(), 40);
}

// The glass shows in both schemes: translucent inside the rounded shape, nothing beyond its
// corner, and a one pixel edge.
TEST(GlassCardTest, TheCardIsATranslucentRoundedSurface) {
    for (const auto scheme :
         {DesktopColorScheme::Scheme::light, DesktopColorScheme::Scheme::dark}) {
        DesktopColorScheme::shared().setOverride(scheme);
        const Palette palette = Palette::current();
        GlassCard card([] { return QList<QWidget*>{fixedBox(40, 40)}; });
        card.resize(200, 100);
        const QImage image = renderWidget(card, 2.0);
        EXPECT_EQ(pixelAt(image, {0.2, 0.2}).alpha(), 0); // outside the rounded corner
        const QColor inside = pixelAt(image, {100, 90});
        EXPECT_TRUE(near(inside, palette.glassFill, 2))
            << inside.name(QColor::HexArgb).toStdString();
        const QColor edge = pixelAt(image, {100, 0.2});
        EXPECT_TRUE(near(edge, over(palette.glassHairline, palette.glassFill), 3))
            << edge.name(QColor::HexArgb).toStdString();
    }
    DesktopColorScheme::shared().setOverride(std::nullopt);
}

} // namespace
