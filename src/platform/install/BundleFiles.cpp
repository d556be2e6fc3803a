#include "platform/install/BundleFiles.h"

#include "platform/files/UserFiles.h"
#include "platform/paths/ExecutableLocation.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace BundleFiles {

namespace {

bool hasInstallationShape(const QString& folder) {
    const QFileInfo program(QDir(folder).filePath(QStringLiteral("bin/tastolino")));
    const QFileInfo resources(QDir(folder).filePath(QStringLiteral("share/tastolino")));
    return QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink() && program.isFile() &&
           resources.isDir();
}

// ELF, with the AppImage mark in the padding of its identification: "AI" and the type (1 or 2).
bool isAppImage(const QString& path) {
    if (QFileInfo(path).isSymLink()) {
        return false;
    }
    const int descriptor = UserFiles::openRegularFile(QFile::encodeName(path).toStdString());
    if (descriptor < 0) {
        return false;
    }
    char header[11] = {};
    const auto got = ::read(descriptor, header, sizeof header);
    ::close(descriptor);
    return got == sizeof header &&
           std::memcmp(header,
                       "\x7f"
                       "ELF",
                       4) == 0 &&
           header[8] == 'A' && header[9] == 'I' && (header[10] == 1 || header[10] == 2);
}

} // namespace

QString runningBundle() {
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (!appImage.isEmpty() && QFileInfo(appImage).isAbsolute()) {
        return appImage;
    }
    const auto folder = ExecutableLocation::directory();
    if (folder.empty()) {
        return {};
    }
    const QString installation =
        QString::fromStdString(folder.parent_path().lexically_normal().string());
    // A build tree is a developer's (never moved), whatever has been built in it so far.
    if (hasInstallationShape(installation) ||
        QFileInfo::exists(QDir(installation).filePath(QStringLiteral("CMakeCache.txt")))) {
        return installation;
    }
    return QCoreApplication::instance() != nullptr ? QCoreApplication::applicationFilePath()
                                                   : QString::fromStdString(folder.string());
}

QString strangerIn(const QString& folder) {
    if (!hasInstallationShape(folder)) {
        return {};
    }
    const std::filesystem::path root = QFile::encodeName(folder).toStdString();
    std::error_code error;
    // Sorted, so that the one named is the same on every try.
    std::vector<std::filesystem::path> top;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        top.push_back(it->path());
    }
    std::sort(top.begin(), top.end());
    const auto relative = [&](const std::filesystem::path& path) {
        return QFile::decodeName(path.lexically_relative(root).string().c_str());
    };
    for (const auto& path : top) {
        const auto name = path.filename();
        if (std::filesystem::is_symlink(path, error) ||
            (name != "bin" && name != "share" && name != "lib" && name != "libexec")) {
            return relative(path);
        }
    }
    for (const auto& path : top) {
        // Links are not followed: each one is itself what is named.
        for (std::filesystem::recursive_directory_iterator
                 it(path, std::filesystem::directory_options::skip_permission_denied, error),
             end;
             !error && it != end; it.increment(error)) {
            if (it->is_symlink(error)) {
                return relative(it->path());
            }
        }
    }
    return {};
}

bool isBundle(const QString& path) {
    return (hasInstallationShape(path) && strangerIn(path).isEmpty()) || isAppImage(path);
}

std::optional<QString> moveToTrash(const QString& path) {
    // Qt puts the home trash in the data folder only when that folder exists; without it, it falls
    // back to places that may not be the user's trash at all.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile item(path);
    if (!item.moveToTrash()) {
        return item.errorString().isEmpty()
                   ? QCoreApplication::translate("BundleFiles", "Could not move %1 to the trash.")
                         .arg(path)
                   : item.errorString();
    }
    return std::nullopt;
}

std::optional<QString> copy(const QString& from, const QString& to) {
    std::error_code error;
    const std::filesystem::path source = from.toStdString();
    const std::filesystem::path target = to.toStdString();
    std::filesystem::create_directories(target.parent_path(), error);
    if (!error) {
        std::filesystem::copy(source, target,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::copy_symlinks,
                              error);
    }
    if (error) {
        return QString::fromStdString(error.message());
    }
    return std::nullopt;
}

std::optional<QString> launch(const QString& bundle) {
    const QFileInfo info(bundle);
    const QString program =
        info.isDir() ? QDir(bundle).filePath(QStringLiteral("bin/tastolino")) : bundle;
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(QDir::homePath());
    if (!process.startDetached()) {
        return process.errorString();
    }
    return std::nullopt;
}

void openFolder(const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void reveal(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Only where a file manager offers the call (running, or started on demand by the bus).
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* busInterface = bus.isConnected() ? bus.interface() : nullptr;
    if (busInterface != nullptr &&
        (busInterface->isServiceRegistered(service).value() ||
         busInterface->activatableServiceNames().value().contains(service)) &&
        bus.send(call)) {
        return;
    }
    openFolder(QFileInfo(path).absolutePath());
}

} // namespace BundleFiles
