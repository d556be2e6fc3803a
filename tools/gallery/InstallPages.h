#pragma once

#include <QDir>
#include <QString>

#include <vector>

// The install-location pieces and the General tab, in the scheme in effect: the relocation card
// in each kind and state, the drag prompt, and the General tab in its main situations.
namespace InstallPages {

// Writes <prefix><name>.png into `out`; returns the files written, empty when one failed.
std::vector<QString> render(const QDir& out, const QString& prefix);

} // namespace InstallPages
