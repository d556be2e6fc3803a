#pragma once

#include "support/ProgramFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

// Last: Xlib's macros would reach into the headers above.
#include "support/X11Windows.h"

// The real program in a temporary home on the test's display, its sound written by OpenAL
// Soft's wave driver into a file, its settings read from the store on disk; and the display's
// windows, to find the tray icon, its menu and the settings window from outside.
class TrayProgram : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "runs under Xvfb";
    }

    void TearDown() override {
        for (QProcess* process : {&program, &second, &helper}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }

    // Without a session bus of its own the program must not find the machine's.
    void withoutSessionBus() {
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/run/no-bus");
    }

    void start(QProcess& process, const QStringList& arguments = {}) {
        startProgram(process, arguments);
    }

    static void xdotool(const QStringList& arguments) {
        ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
    }

    // The loudest 5 ms of the output after `fromSecond`, in dBFS (−120 for silence or nothing).
    double loudestSince(double fromSecond) const {
        const std::vector<double> levels = outputLevels(fromSecond);
        return levels.empty() ? -120 : *std::max_element(levels.begin(), levels.end());
    }

    std::vector<X11Windows::Window> windows() const { return X11Windows::all(display); }

    static bool isOurs(const X11Windows::Window& w) {
        return w.resClass.compare("tastolino", Qt::CaseInsensitive) == 0 ||
               w.resName.compare("tastolino", Qt::CaseInsensitive) == 0;
    }

    // A shown top-level window of the program with this title.
    std::optional<X11Windows::Window> shownWindowTitled(const QString& title) const {
        for (const X11Windows::Window& w : windows()) {
            if (w.topLevel && w.viewable && w.name == title) {
                return w;
            }
        }
        return std::nullopt;
    }

    // The program's shown pop-up windows (menus).
    int shownPopups() const {
        int count = 0;
        for (const X11Windows::Window& w : windows()) {
            count += w.topLevel && w.viewable && w.overrideRedirect && isOurs(w) ? 1 : 0;
        }
        return count;
    }

    Display* display = nullptr;
    QProcess program;
    QProcess second;
    QProcess helper;
};
