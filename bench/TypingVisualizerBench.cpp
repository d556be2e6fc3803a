#include "Core/VirtualKeyCode.h"
#include "TypingVisualizer/KeyboardVisualizerView.h"
#include "TypingVisualizer/TypingVisualizer.h"
#include "platform/screens/QtScreenEnvironment.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

// What one key press costs the main thread with the overlay shown: the controller's bookkeeping
// and announcement, and the repaint of the one key cap that changed, against a full repaint.
namespace {

constexpr std::uint16_t keyK = VirtualKeyCode::k;

void keyDownAndUp(benchmark::State& state) {
    QtScreenEnvironment screens;
    TypingVisualizer visualizer(screens);
    visualizer.setActive(true, VisualizerPosition::bottomCenter, VisualizerTheme::midnight);
    for (auto _ : state) {
        visualizer.recordKeyDown(keyK);
        visualizer.recordKeyUp(keyK);
    }
    visualizer.setActive(false, VisualizerPosition::bottomCenter, VisualizerTheme::midnight);
}
BENCHMARK(keyDownAndUp);

void paint(benchmark::State& state, bool oneKey) {
    const double scale = 2.0;
    KeyboardVisualizerView view({keyK}, VisualizerTheme::midnight, 5, 14);
    QImage image((QSizeF(view.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    view.render(&image); // builds the cached case and shadow
    const QRegion region = oneKey
                               ? QRegion(view.keyRect(keyK)->toAlignedRect().adjusted(-1, -1, 1, 1))
                               : QRegion(view.rect());
    for (auto _ : state) {
        view.render(&image, region.boundingRect().topLeft(), region);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(paint, oneKeyCap, true);
BENCHMARK_CAPTURE(paint, wholeKeyboard, false);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
