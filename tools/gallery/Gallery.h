#pragma once

#include <QDir>
#include <QString>

#include <vector>

// Draws the shared pieces of the windows into PNG files.
namespace Gallery {

inline constexpr int menubarIconSizes[] = {16, 22, 24, 32, 48, 64};

enum class Schemes { both, light, dark };

// Every component in each scheme asked for and in each state; returns the files written.
std::vector<QString> renderAll(const QDir& out, Schemes schemes = Schemes::both);
// MenuBarIcon-<size>.png for each tray size; returns the files written.
std::vector<QString> renderMenubarIcons(const QDir& out);

} // namespace Gallery
