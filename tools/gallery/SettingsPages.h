#pragma once

#include <QDir>
#include <QString>

#include <vector>

// The settings window's pages, in the scheme in effect: each tab with and without input access
// (the window as shown, and the whole page as it scrolls), and the preview keyboard with keys
// held. Returns the files written, or nothing when one could not be written.
namespace Gallery {

std::vector<QString> renderSettingsPages(const QDir& out, const QString& prefix);

} // namespace Gallery
