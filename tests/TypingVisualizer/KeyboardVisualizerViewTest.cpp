#include "TypingVisualizer/KeyboardVisualizerView.h"
#include "TypingVisualizer/TypingVisualizer.h"
#include "TypingVisualizer/TypingVisualizerView.h"
#include "support/EventLoop.h"
#include "support/FakeScreenEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPaintEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

namespace {

constexpr std::uint16_t keyK = 40;
constexpr std::uint16_t deleteKey = 51;
constexpr std::uint16_t forwardDelete = 117;
constexpr std::uint16_t spaceKey = 49;
constexpr double plateGrey = 0.16;

QImage render(QWidget& view, double scale = 1.0) {
    QImage image((QSizeF(view.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    view.render(&image);
    return image;
}

QImage renderKeyboard(const KeyCodeSet& pressed, VisualizerTheme theme, double scale = 1.0) {
    KeyboardVisualizerView view(pressed, theme, 5, 14);
    return render(view, scale);
}

// Kept in the build folder for looking at.
void save(const QImage& image, const QString& name) {
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/visualizer-images");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A colour over the opaque plate, as 0...255 channels.
std::array<double, 3> over(const Color& color, double background) {
    const auto channel = [&](double value) {
        return 255.0 * (value * color.opacity + background * (1.0 - color.opacity));
    };
    return {channel(color.red), channel(color.green), channel(color.blue)};
}

void expectPixel(const QImage& image, QPointF point, std::array<double, 3> expected,
                 double tolerance = 2.0) {
    const double scale = image.devicePixelRatio();
    const QColor pixel = image.pixelColor((point * scale).toPoint());
    EXPECT_NEAR(pixel.red(), expected[0], tolerance) << point.x() << "," << point.y();
    EXPECT_NEAR(pixel.green(), expected[1], tolerance) << point.x() << "," << point.y();
    EXPECT_NEAR(pixel.blue(), expected[2], tolerance) << point.x() << "," << point.y();
    EXPECT_EQ(pixel.alpha(), 255);
}

// The body of a key cap, clear of its border and label.
QPointF bodyPoint(const QRectF& key) {
    return {key.center().x(), key.top() + 3.0};
}

// The pixels of `rect` (in points) that differ from `background` by more than `threshold`.
QRect markedPixels(const QImage& image, const QRectF& rect, QColor background, int threshold) {
    const double scale = image.devicePixelRatio();
    const QRect pixels(QRectF(rect.topLeft() * scale, rect.size() * scale).toAlignedRect());
    QRect found;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int difference = std::abs(c.red() - background.red()) +
                                   std::abs(c.green() - background.green()) +
                                   std::abs(c.blue() - background.blue());
            if (difference > threshold) {
                found |= QRect(x, y, 1, 1);
            }
        }
    }
    return found;
}

// The label's ink on a cap of colour `body`: its pixel that differs most from the body (drawn
// large enough to have fully covered pixels); invalid without a label.
QColor labelInk(const QImage& image, const QRectF& key, std::array<double, 3> body) {
    const QRectF inside = key.adjusted(2, 2, -2, -2);
    const QColor bodyColour = QColor::fromRgbF(body[0] / 255, body[1] / 255, body[2] / 255);
    const QRect label = markedPixels(image, inside, bodyColour, 24);
    double best = -1;
    QColor bestPixel;
    for (int y = label.top(); y <= label.bottom(); ++y) {
        for (int x = label.left(); x <= label.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const double distance = std::abs(c.red() - body[0]) + std::abs(c.green() - body[1]) +
                                    std::abs(c.blue() - body[2]);
            if (distance > best) {
                best = distance;
                bestPixel = c;
            }
        }
    }
    return bestPixel;
}

// WCAG's contrast ratio of two opaque sRGB colours (0...255 channels).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double value) {
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

TEST(KeyboardVisualizerView, MeasuresTheLayoutWithPlateAndCase) {
    EXPECT_EQ(KeyboardVisualizerView::keyboardSize(), QSizeF(338, 132));
    KeyboardVisualizerView view({}, VisualizerTheme::arctic, 5, 14);
    // First key of the first row: case padding 14 and plate padding 8 from the case corner.
    const QRectF tab = *view.keyRect(48);
    EXPECT_EQ(tab, QRectF(view.keyboardRect().topLeft() + QPointF(22, 20), QSizeF(25.5, 20)));
    const QRectF space = *view.keyRect(spaceKey);
    EXPECT_EQ(space.size(), QSizeF(9.6 * 17, 20));
    EXPECT_EQ(space.top(), tab.top() + 3 * 24);
}

TEST(KeyboardVisualizerView, LabelFontSizeFollowsKeyWidthAndCharacterCount) {
    const struct {
        QString label;
        double keyWidth;
        double size;
    } cases[] = {
        {QStringLiteral("k"), 17, 17 * 0.52},
        // Never below the size that reads at 1×: 17 × 0.28 would be 4.76.
        {QStringLiteral("esc"), 17, KeyboardVisualizerView::smallestLabel},
        {QStringLiteral("esc"), 30, 30 * 0.28},
        {QStringLiteral("k"), 38.25, 11},
        {QStringLiteral("esc"), 38.25, 8.5},
        {QString(), 17, 17 * 0.52},
        // One symbol counts as one character, however it is encoded.
        {QString::fromUtf8("\u232b"), 17, 17 * 0.52},
        {QString::fromUtf8("e\u0301"), 17, 17 * 0.52},
        {QString::fromUtf8("\U0001F600"), 17, 17 * 0.52},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(KeyboardVisualizerView::labelFontSize(c.label, c.keyWidth), c.size)
            << c.label.toStdString();
    }
}

TEST(KeyboardVisualizerView, PressedKeyTakesTheAccentAndThePressedLabelColour) {
    const double scale = 4.0; // labels thick enough to have fully covered pixels
    KeyboardVisualizerView geometry({}, VisualizerTheme::arctic, 5, 14);
    const QRectF key = *geometry.keyRect(keyK);
    for (const VisualizerTheme theme : VisualizerTheme::allCases()) {
        SCOPED_TRACE(std::string(theme.rawValue()));
        const QImage image = renderKeyboard({keyK}, theme, scale);
        save(image, QStringLiteral("pressed-k-") + QString::fromUtf8(theme.rawValue().data()));
        const auto body = over(theme.keyboardActiveKeyColor(), plateGrey);
        expectPixel(image, bodyPoint(key), body);

        // The label's most contrasting pixel is the pressed label grey.
        const QColor bestPixel = labelInk(image, key, body);
        ASSERT_TRUE(bestPixel.isValid());
        const double expected = 255.0 * theme.keyboardActiveTextColor().red;
        EXPECT_NEAR(bestPixel.red(), expected, 4);
        EXPECT_NEAR(bestPixel.green(), expected, 4);
        EXPECT_NEAR(bestPixel.blue(), expected, 4);
    }
}

// A cap that is not pressed has its label in a grey that stands out from the cap grey by the
// contrast of legible text (4.5:1), letters and the modifiers' names alike.
TEST(KeyboardVisualizerView, UnpressedLabelsStandOutFromTheirCaps) {
    const double scale = 4.0;
    KeyboardVisualizerView view({}, VisualizerTheme::midnight, 5, 14);
    const QImage image = render(view, scale);
    const auto body = over(Color::grey(0.24), plateGrey);
    const QColor cap = QColor::fromRgbF(body[0] / 255, body[1] / 255, body[2] / 255);
    for (const std::uint16_t code : {keyK, std::uint16_t{59} /* ctrl */}) {
        SCOPED_TRACE(code);
        const QColor ink = labelInk(image, *view.keyRect(code), body);
        ASSERT_TRUE(ink.isValid());
        EXPECT_GE(contrast(ink, cap), 4.5) << ink.name().toStdString();
    }
}

TEST(KeyboardVisualizerView, UnpressedKeysAreGreyWithTheSpaceBarMark) {
    const double scale = 4.0;
    KeyboardVisualizerView view({}, VisualizerTheme::midnight, 5, 14);
    const QImage image = render(view, scale);
    save(image, QStringLiteral("unpressed"));
    for (const std::uint16_t code : {48, 12, 51, 57, 36, 56, 60, 59, 58, 55, 49, 54, 61}) {
        SCOPED_TRACE(code);
        expectPixel(image, bodyPoint(*view.keyRect(code)), over(Color::grey(0.24), plateGrey));
    }

    // The middle of the space bar, clear of its rounded corners.
    const QRectF space = view.keyRect(spaceKey)->adjusted(10, 4, -10, -4);
    const QColor grey = QColor::fromRgbF(0.24f, 0.24f, 0.24f);
    const QRect mark = markedPixels(image, space, grey, 6);
    EXPECT_NEAR(mark.width(), 44 * scale, 2);
    EXPECT_NEAR(mark.height(), 2 * scale, 2);
    EXPECT_NEAR(QRectF(mark).center().x() / scale, view.keyRect(spaceKey)->center().x(), 0.5);
    const Color markColour = VisualizerTheme::keyboardTextColor().withOpacity(0.35);
    expectPixel(image, QRectF(mark).center() / scale, over(markColour, 0.24));

    // Pressed, the mark is brighter on the accent.
    const QImage pressed = renderKeyboard({spaceKey}, VisualizerTheme::midnight, scale);
    save(pressed, QStringLiteral("pressed-space-midnight"));
    const auto accent =
        over(VisualizerTheme(VisualizerTheme::midnight).keyboardActiveKeyColor(), plateGrey);
    const QColor accentColour = QColor::fromRgbF(accent[0] / 255, accent[1] / 255, accent[2] / 255);
    const QRect pressedMark = markedPixels(pressed, space, accentColour, 6);
    EXPECT_NEAR(pressedMark.width(), 44 * scale, 2);
    EXPECT_NEAR(pressedMark.height(), 2 * scale, 2);
}

TEST(KeyboardVisualizerView, ForwardDeleteLightsDeleteAndUnknownCodesLightNothing) {
    const QImage none = renderKeyboard({}, VisualizerTheme::ocean);
    const QImage deletePressed = renderKeyboard({deleteKey}, VisualizerTheme::ocean);
    EXPECT_NE(deletePressed, none);
    EXPECT_EQ(renderKeyboard({forwardDelete}, VisualizerTheme::ocean), deletePressed);
    KeyboardVisualizerView view({forwardDelete}, VisualizerTheme::ocean, 5, 14);
    EXPECT_TRUE(view.isKeyPressed(deleteKey));
    EXPECT_FALSE(view.keyRect(forwardDelete).has_value());

    // Codes the layout has no key for: the grave accent, keypad 5, an unused number, the top.
    for (const std::uint16_t code : {50, 87, 200, 65535}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(renderKeyboard({code}, VisualizerTheme::ocean), none);
    }
}

TEST(KeyboardVisualizerView, EasesBetweenLooksAndRepaintsOnlyTheChangedKey) {
    KeyboardVisualizerView view({}, VisualizerTheme::neon, 5, 14);
    std::vector<QRect> painted;
    struct Recorder : QObject {
        std::vector<QRect>* rects;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                rects->push_back(static_cast<QPaintEvent*>(event)->region().boundingRect());
            }
            return false;
        }
    } recorder;
    recorder.rects = &painted;
    view.installEventFilter(&recorder);
    view.show();
    ASSERT_TRUE(runEventsUntil([&] { return !painted.empty(); }));
    runEventsFor(50ms);
    painted.clear();

    view.setPressedKeyCodes({keyK});
    EXPECT_TRUE(view.isAnimating());
    ASSERT_TRUE(runEventsUntil([&] { return !view.isAnimating(); }, 1s));
    runEventsFor(30ms);
    ASSERT_FALSE(painted.empty());
    const QRect key = view.keyRect(keyK)->toAlignedRect().adjusted(-1, -1, 1, 1);
    for (const QRect& rect : painted) {
        EXPECT_TRUE(key.contains(rect))
            << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
    }
    const QImage lit = render(view);
    expectPixel(lit, bodyPoint(*view.keyRect(keyK)),
                over(VisualizerTheme(VisualizerTheme::neon).keyboardActiveKeyColor(), plateGrey));

    // Hidden, the keyboard takes the new look at once and runs nothing.
    view.hide();
    view.setPressedKeyCodes({});
    EXPECT_FALSE(view.isAnimating());
    expectPixel(render(view), bodyPoint(*view.keyRect(keyK)), over(Color::grey(0.24), plateGrey));
}

TEST(TypingVisualizerView, CentresTheKeyboardOnThePanelFrame) {
    FakeScreenEnvironment screens;
    TypingVisualizer visualizer(screens);
    TypingVisualizerView view(visualizer);
    const QRect frame = view.frameRect();
    EXPECT_EQ(frame.size(), QSize(322, 128));
    EXPECT_TRUE(view.rect().contains(frame));
    const QImage image = render(view, 2.0);
    save(image, QStringLiteral("overlay-arctic"));

    // The case reaches 8 points past the frame's sides and 2 past its top and bottom; beyond
    // it there is only shadow.
    const QRectF keyboard(view.keyboard().geometry().topLeft() +
                              view.keyboard().keyboardRect().topLeft(),
                          KeyboardVisualizerView::keyboardSize());
    EXPECT_EQ(keyboard, QRectF(frame.x() - 8, frame.y() - 2, 338, 132));
    const auto caseGrey = over(Color::grey(0.10), 0.0);
    expectPixel(image, {keyboard.left() + 1.5, keyboard.center().y()}, caseGrey);
    expectPixel(image, {keyboard.center().x(), keyboard.top() + 1.5}, caseGrey);
    const double scale = image.devicePixelRatio();
    EXPECT_LT(
        image.pixelColor((QPointF(keyboard.left() - 2, keyboard.center().y()) * scale).toPoint())
            .alpha(),
        255);
    // The shadow is darker below the case than above it.
    const auto alphaAt = [&](QPointF point) {
        return image.pixelColor((point * scale).toPoint()).alpha();
    };
    EXPECT_GT(alphaAt({keyboard.center().x(), keyboard.bottom() + 6}),
              alphaAt({keyboard.center().x(), keyboard.top() - 6}));

    // The view follows the controller's theme and keys.
    visualizer.setActive(true, VisualizerPosition::bottomCenter, VisualizerTheme::sakura);
    visualizer.recordKeyDown(keyK);
    EXPECT_EQ(view.keyboard().theme(), VisualizerTheme::sakura);
    EXPECT_EQ(view.keyboard().pressedKeyCodes(), KeyCodeSet{keyK});
    save(render(view, 2.0), QStringLiteral("overlay-sakura-k"));
}

} // namespace
