#include "UI/Spring.h"

#include <cmath>
#include <numbers>

namespace {

double angularFrequency(double response) {
    return 2.0 * std::numbers::pi / response;
}

} // namespace

double Spring::value(double seconds) const {
    if (seconds <= 0.0) {
        return 0.0;
    }
    const double omega = angularFrequency(response_);
    const double zeta = dampingFraction_;
    if (zeta < 1.0) {
        const double damped = omega * std::sqrt(1.0 - zeta * zeta);
        const double decay = std::exp(-zeta * omega * seconds);
        return 1.0 - decay * (std::cos(damped * seconds) +
                              zeta * omega / damped * std::sin(damped * seconds));
    }
    // Critically damped (over-damping is treated alike: it never overshoots either).
    return 1.0 - std::exp(-omega * seconds) * (1.0 + omega * seconds);
}

double Spring::settlingDuration(double tolerance) const {
    const double omega = angularFrequency(response_);
    const double zeta = std::min(dampingFraction_, 1.0);
    if (zeta < 1.0) {
        // The distance from 1 stays under its envelope, amplitude times the decay.
        const double damped = omega * std::sqrt(1.0 - zeta * zeta);
        const double amplitude = std::hypot(1.0, zeta * omega / damped);
        return std::log(amplitude / tolerance) / (zeta * omega);
    }
    double t = 0.0;
    while (1.0 - value(t) > tolerance) {
        t += 0.001;
    }
    return t;
}

double Spring::maximumOvershoot() const {
    const double zeta = dampingFraction_;
    if (zeta >= 1.0) {
        return 0.0;
    }
    return std::exp(-zeta * std::numbers::pi / std::sqrt(1.0 - zeta * zeta));
}

SpringAnimation::SpringAnimation(Spring spring, QObject* parent)
    : QVariantAnimation(parent), spring_(spring) {
    setDuration(static_cast<int>(std::ceil(spring_.settlingDuration() * 1000.0)));
    setEasingCurve(QEasingCurve::Linear);
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to,
                                       qreal progress) const {
    if (progress >= 1.0) {
        return to;
    }
    const double seconds = progress * duration() / 1000.0;
    return QVariantAnimation::interpolated(from, to, spring_.value(seconds));
}
