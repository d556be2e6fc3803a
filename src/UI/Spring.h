#pragma once

#include <QVariantAnimation>

// A damped mass on a spring, as an animation timing: `response` is the period of the
// undamped spring in seconds, `dampingFraction` the share of critical damping (1 never
// overshoots). Progress runs from 0 to 1 from rest.
class Spring {
public:
    constexpr Spring(double response, double dampingFraction)
        : response_(response), dampingFraction_(dampingFraction) {}

    double response() const { return response_; }
    double dampingFraction() const { return dampingFraction_; }

    // Progress after `seconds`.
    double value(double seconds) const;
    // The time after which progress stays within `tolerance` of 1.
    double settlingDuration(double tolerance = 0.001) const;
    // How far past 1 the progress swings at most (0 at critical damping and above).
    double maximumOvershoot() const;

private:
    double response_;
    double dampingFraction_;
};

// Animates between two values along a spring, ending exactly on the end value.
class SpringAnimation : public QVariantAnimation {
    Q_OBJECT

public:
    explicit SpringAnimation(Spring spring, QObject* parent = nullptr);
    const Spring& spring() const { return spring_; }

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    Spring spring_;
};
