#pragma once

#include "Settings/SettingsTabContent.h"

class SettingsView;

// The General page of the settings window.
class GeneralTab : public SettingsTabContent {
    Q_OBJECT

public:
    explicit GeneralTab(SettingsView& view, QWidget* parent = nullptr);

private:
    SettingsView& view_;
};
