#include "Core/SettingsTab.h"

#include <QCoreApplication>

namespace {

struct TabInfo {
    std::string_view identifier;
    const char* title;
    std::string_view systemImage;
};

constexpr std::array<TabInfo, SettingsTab::count> tabs = {{
    {"general", QT_TRANSLATE_NOOP("SettingsTab", "General"), "gearshape"},
    {"sound", QT_TRANSLATE_NOOP("SettingsTab", "Sound"), "speaker.wave.2"},
    {"visualizer", QT_TRANSLATE_NOOP("SettingsTab", "Visualizer"),
     "gauge.with.dots.needle.67percent"},
}};

} // namespace

std::optional<SettingsTab> SettingsTab::fromRawValue(std::string_view identifier) {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i].identifier == identifier) {
            return SettingsTab(static_cast<Value>(i));
        }
    }
    return std::nullopt;
}

const std::array<SettingsTab, SettingsTab::count>& SettingsTab::allCases() {
    static const std::array<SettingsTab, count> cases = {general, sound, visualizer};
    return cases;
}

std::string_view SettingsTab::rawValue() const {
    return tabs[value_].identifier;
}

QString SettingsTab::title() const {
    return QCoreApplication::translate("SettingsTab", tabs[value_].title);
}

std::string_view SettingsTab::systemImage() const {
    return tabs[value_].systemImage;
}
