#include "Settings/GeneralTab.h"

#include "Settings/SettingsView.h"

GeneralTab::GeneralTab(SettingsView& view, QWidget* parent)
    : SettingsTabContent(parent), view_(view) {}
