#include "Core/SettingsTab.h"

#include <QCoreApplication>

namespace {

struct TabInfo {
    const char* title;
    std::string_view systemImage;
};

constexpr std::array<TabInfo, SettingsTab::count> tabs = {{
    {QT_TRANSLATE_NOOP("SettingsTab", "General"), "gearshape"},
    {QT_TRANSLATE_NOOP("SettingsTab", "Sound"), "speaker.wave.2"},
    {QT_TRANSLATE_NOOP("SettingsTab", "Visualizer"), "gauge.with.dots.needle.67percent"},
}};

} // namespace

QString SettingsTab::title() const {
    return QCoreApplication::translate("SettingsTab", tabs[value_].title);
}

std::string_view SettingsTab::systemImage() const {
    return tabs[value_].systemImage;
}
