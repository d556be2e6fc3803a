#include "UI/SymbolImage.h"
#include "Core/SettingsTab.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

struct Coverage {
    int covered = 0;      // pixels with any coverage
    double ink = 0.0;     // the coverage summed
    bool onlyTint = true; // every well covered pixel has the tint's colour
};

Coverage coverage(const QImage& image, QColor tint) {
    Coverage result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0) {
                continue;
            }
            ++result.covered;
            result.ink += pixel.alphaF();
            if (pixel.alpha() > 64 && (std::abs(pixel.red() - tint.red()) > 3 ||
                                       std::abs(pixel.green() - tint.green()) > 3 ||
                                       std::abs(pixel.blue() - tint.blue()) > 3)) {
                result.onlyTint = false;
            }
        }
    }
    return result;
}

// Every symbol the program names has its own drawing: found, non-empty at 1x and 2x, in exactly
// the colour asked for, and unlike the crossed box an unknown name gets.
TEST(SymbolImageTest, EverySymbolTheProgramUsesIsDrawnInItsTint) {
    const QColor tint(30, 120, 200);
    const QImage fallback = SymbolImage::image("no.such.symbol.anywhere", 16, tint, 2.0);
    std::vector<std::string_view> names(SymbolImage::programSymbols.begin(),
                                        SymbolImage::programSymbols.end());
    for (const SettingsTab tab : SettingsTab::allCases()) {
        names.push_back(tab.systemImage());
    }
    for (const auto name : names) {
        SCOPED_TRACE(std::string(name));
        EXPECT_TRUE(SymbolImage::exists(name));
        for (const double scale : {1.0, 2.0}) {
            const QImage image = SymbolImage::image(name, 16, tint, scale);
            EXPECT_EQ(image.size(), QSize(16, 16) * scale);
            EXPECT_DOUBLE_EQ(image.devicePixelRatio(), scale);
            const Coverage c = coverage(image, tint);
            EXPECT_GT(c.covered, 12 * scale * scale) << "scale " << scale;
            EXPECT_TRUE(c.onlyTint) << "scale " << scale;
        }
        EXPECT_NE(SymbolImage::image(name, 16, tint, 2.0), fallback);
    }
    const auto missing = SymbolImage::missingNames();
    EXPECT_TRUE(missing.contains("no.such.symbol.anywhere"));
    for (const auto name : names) {
        EXPECT_FALSE(missing.contains(std::string(name))) << name;
    }
}

TEST(SymbolImageTest, AnUnknownNameIsAVisibleCrossedBoxAndIsRecorded) {
    const QImage image = SymbolImage::image("not.a.symbol", 16, Qt::red, 1.0);
    const Coverage c = coverage(image, Qt::red);
    EXPECT_GT(c.covered, 40);
    EXPECT_TRUE(SymbolImage::missingNames().contains("not.a.symbol"));
    EXPECT_FALSE(SymbolImage::exists("not.a.symbol"));
}

// Heavier weights draw thicker lines from the same file.
TEST(SymbolImageTest, WeightThickensTheLines) {
    const auto covered = [](SymbolWeight weight) {
        return coverage(SymbolImage::image("plus", 24, Qt::black, 2.0, weight), Qt::black).ink;
    };
    EXPECT_LT(covered(SymbolWeight::regular), covered(SymbolWeight::medium));
    EXPECT_LT(covered(SymbolWeight::medium), covered(SymbolWeight::semibold));
    EXPECT_LT(covered(SymbolWeight::semibold), covered(SymbolWeight::heavy));
}

} // namespace
