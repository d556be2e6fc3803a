#pragma once

#include <QDBusVariant>
#include <QObject>

#include <optional>

// Whether the desktop asks for light or dark windows. The freedesktop settings portal says so
// over D-Bus (org.freedesktop.appearance color-scheme); where it does not answer or states no
// preference, the lightness of the application palette's window colour decides. Main thread only.
class DesktopColorScheme : public QObject {
    Q_OBJECT

public:
    enum class Scheme { light, dark };

    static DesktopColorScheme& shared();

    Scheme scheme() const;
    bool isDark() const { return scheme() == Scheme::dark; }

    // What the portal reports: none when it is absent or has no preference.
    std::optional<Scheme> portalScheme() const { return portalScheme_; }
    // The scheme the palette's window colour implies.
    static Scheme paletteScheme();

    // Pins the scheme regardless of the desktop (tools that draw both looks); none lets the
    // desktop decide again.
    void setOverride(std::optional<Scheme> scheme);

signals:
    // After the scheme in effect changed, whatever the reason.
    void schemeChanged(DesktopColorScheme::Scheme scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void portalSettingChanged(const QString& nameSpace, const QString& key,
                              const QDBusVariant& value);

private:
    DesktopColorScheme();
    void askPortal();
    void applyPortalValue(const QVariant& value);
    void update();

    std::optional<Scheme> override_;
    std::optional<Scheme> portalScheme_;
    Scheme current_ = Scheme::light;
};
