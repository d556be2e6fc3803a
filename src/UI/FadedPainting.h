#pragma once

#include <functional>

class QPainter;
class QWidget;

// Paints `widget` with `paint`, the whole drawing at `opacity` as one layer: where shapes
// overlap they fade together instead of showing through each other.
void paintFaded(QWidget& widget, QPainter& painter, double opacity,
                const std::function<void(QPainter&)>& paint);
