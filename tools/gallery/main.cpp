#include "Gallery.h"
#include "TrayMenuShot.h"
#include "UI/SymbolImage.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <functional>
#include <string_view>

namespace {

QtMessageHandler defaultHandler = nullptr;

// The off-screen platform says, for every window shown, that it keeps no size hints; that is
// expected here and would bury anything worth reading.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("does not support propagateSizeHints"))) {
        return;
    }
    defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv) {
    defaultHandler = qInstallMessageHandler(quietHandler);
    // Drawn off screen: the tool needs no display, except for the tray menu, grabbed from one.
    bool trayMenu = false;
    for (int i = 1; i < argc; ++i) {
        trayMenu = trayMenu || std::string_view(argv[i]).starts_with("--tray-menu");
    }
    if (trayMenu) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tastolino-gallery"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws the pieces Tastolino's windows are made of into PNG files."));
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("Folder for every component's PNG files."),
                                 QStringLiteral("DIR"));
    const QCommandLineOption menubar(QStringLiteral("menubar-icon-pngs"),
                                     QStringLiteral("Folder for the tray icon's PNG sizes only."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption scheme(QStringLiteral("scheme"),
                                    QStringLiteral("light, dark or both (the default)."),
                                    QStringLiteral("SCHEME"), QStringLiteral("both"));
    const QCommandLineOption trayMenuOption(
        QStringLiteral("tray-menu"),
        QStringLiteral("Folder for screenshots of the tray menu open in a real tray (needs an X "
                       "display, e.g. tests/support/with-xvfb; starts trayer if no tray runs)."),
        QStringLiteral("DIR"));
    // Internal: the process that draws the dark tray menu behind a stand-in portal.
    QCommandLineOption darkDesktop(QStringLiteral("dark-desktop-process"));
    darkDesktop.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(darkDesktop);
    parser.addOption(out);
    parser.addOption(menubar);
    parser.addOption(trayMenuOption);
    parser.addOption(scheme);
    parser.process(application);
    Gallery::Schemes schemes = Gallery::Schemes::both;
    if (parser.value(scheme) == QLatin1String("light")) {
        schemes = Gallery::Schemes::light;
    } else if (parser.value(scheme) == QLatin1String("dark")) {
        schemes = Gallery::Schemes::dark;
    } else if (parser.value(scheme) != QLatin1String("both")) {
        std::fputs("tastolino-gallery: --scheme is light, dark or both\n", stderr);
        return 2;
    }
    if (!parser.isSet(out) && !parser.isSet(menubar) && !parser.isSet(trayMenuOption)) {
        std::fputs("tastolino-gallery: give --out DIR (or --menubar-icon-pngs DIR, or --tray-menu "
                   "DIR)\n",
                   stderr);
        return 2;
    }

    std::vector<QString> written;
    using Render = std::function<std::vector<QString>(const QDir&)>;
    const Render renderComponents = [schemes](const QDir& folder) {
        return Gallery::renderAll(folder, schemes);
    };
    const Render renderMenubar = &Gallery::renderMenubarIcons;
    const bool darkDesktopProcess = parser.isSet(darkDesktop);
    const Render renderTrayMenu = [schemes, darkDesktopProcess](const QDir& folder) {
        return Gallery::renderTrayMenu(folder, schemes, darkDesktopProcess);
    };
    for (const auto& [option, render] :
         {std::pair{&out, renderComponents}, std::pair{&menubar, renderMenubar},
          std::pair{&trayMenuOption, renderTrayMenu}}) {
        if (!parser.isSet(*option)) {
            continue;
        }
        QDir folder(parser.value(*option));
        if (!folder.mkpath(QStringLiteral("."))) {
            std::fprintf(stderr, "tastolino-gallery: cannot make %s\n", qPrintable(folder.path()));
            return 1;
        }
        const auto files = render(folder);
        if (files.empty()) {
            std::fprintf(stderr, "tastolino-gallery: could not write into %s\n",
                         qPrintable(folder.path()));
            return 1;
        }
        written.insert(written.end(), files.begin(), files.end());
    }
    if (const auto missing = SymbolImage::missingNames(); !missing.empty()) {
        for (const auto& name : missing) {
            std::fprintf(stderr, "tastolino-gallery: no icon named \"%s\"\n", name.c_str());
        }
        return 1;
    }
    std::printf("%zu files\n", written.size());
    return 0;
}
