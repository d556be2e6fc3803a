#include "platform/autostart/AutostartEntry.h"

#include "platform/files/UserFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <utility>

namespace {

// A desktop entry is a few lines; anything this large is not ours.
constexpr qint64 maximumEntrySize = 64 * 1024;

// Characters that make an Exec argument need quotes, as desktops read the Exec key.
const QString reservedCharacters = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

// Reads the entry's [Desktop Entry] group as raw key=value strings.
QString valueOf(const QByteArray& contents, const QByteArray& key) {
    bool inMainGroup = false;
    for (QByteArray line : contents.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.startsWith('#')) {
            continue;
        }
        const int equals = line.indexOf('=');
        if (equals > 0 && line.left(equals).trimmed() == key) {
            return QString::fromUtf8(line.mid(equals + 1).trimmed());
        }
    }
    return {};
}

// The string-level escapes of desktop entry values: \s \n \t \r \\.
QString unescapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        out += next == QLatin1Char('s')   ? QChar(QLatin1Char(' '))
               : next == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
               : next == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
               : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                          : next;
    }
    return out;
}

// The program an Exec value starts, unquoted (empty when it cannot be read), and the rest of
// the value after it.
std::pair<QString, QString> programAndRest(const QString& exec) {
    const QString value = unescapeValue(exec);
    QString program;
    qsizetype i = 0;
    if (value.startsWith(QLatin1Char('"'))) {
        for (i = 1; i < value.size() && value[i] != QLatin1Char('"'); ++i) {
            if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
                ++i;
            }
            program += value[i];
        }
        if (i >= value.size()) {
            return {}; // no closing quote
        }
        ++i;
    } else {
        for (; i < value.size() && !value[i].isSpace(); ++i) {
            program += value[i];
        }
    }
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return {program, value.mid(i)};
}

} // namespace

AutostartEntry::AutostartEntry(QString filePath) : filePath_(std::move(filePath)) {}

QString AutostartEntry::defaultFilePath() {
    const QString configHome =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configHome).filePath(QStringLiteral("autostart/tastolino.desktop"));
}

QString AutostartEntry::programPath() {
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (!appImage.isEmpty() && QFileInfo(appImage).isAbsolute()) {
        return appImage;
    }
    return QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
}

QString AutostartEntry::execValue(const QString& program) {
    QString argument = program;
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool needsQuotes = false;
    for (const QChar c : argument) {
        needsQuotes = needsQuotes || reservedCharacters.contains(c);
    }
    if (needsQuotes) {
        QString quoted = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\')) {
                quoted += QLatin1Char('\\');
            }
            quoted += c;
        }
        argument = quoted + QLatin1Char('"');
    }
    // Then the value's own escapes: a backslash is written twice, a line break as \n.
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    argument.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return argument;
}

QString AutostartEntry::launchArgument() {
    return QStringLiteral("--autostart");
}

QString AutostartEntry::programOfExecValue(const QString& exec) {
    return programAndRest(exec).first;
}

QStringList AutostartEntry::argumentsOfExecValue(const QString& exec) {
    const auto [program, rest] = programAndRest(exec);
    if (program.isEmpty()) {
        return {};
    }
    // Our own entries pass plain words: no quoting to undo to find them.
    return rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

bool AutostartEntry::passesLaunchArgument() const {
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    return argumentsOfExecValue(valueOf(file.read(64 * 1024), "Exec")).contains(launchArgument());
}

bool AutostartEntry::isEnabled(const QString& program) const {
    // Read like the settings file: a FIFO put in its place must not hang the settings window.
    QByteArray contents;
    if (UserFiles::read(filePath_, maximumEntrySize, contents) != UserFiles::ReadOutcome::read) {
        return false;
    }
    const QString hidden = valueOf(contents, "Hidden").toLower();
    // GNOME's own switch for autostart entries leaves the file and sets this key instead.
    const QString gnomeEnabled = valueOf(contents, "X-GNOME-Autostart-enabled").toLower();
    if (hidden == QLatin1String("true") || gnomeEnabled == QLatin1String("false")) {
        return false;
    }
    const QString started = programOfExecValue(valueOf(contents, "Exec"));
    return !started.isEmpty() && QFileInfo(started).absoluteFilePath() == program;
}

std::optional<QString> AutostartEntry::enable(const QString& program) {
    // The folder is the user's alone, and the entry, which names a program run at every login,
    // is writable by nobody else, whatever the umask.
    const QFileInfo info(filePath_);
    if (!UserFiles::makeFolders(info.absolutePath(), 0700)) {
        return QCoreApplication::translate("AutostartEntry", "Could not create the folder %1.")
            .arg(info.absolutePath());
    }
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    UserFiles::setMode(file, 0644);
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Tastolino\n"
                                         "Comment=Makes any keyboard sound like a mechanical one\n"
                                         "Exec=%1 %2\n"
                                         "Icon=tastolino\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(program), launchArgument());
    file.write(entry.toUtf8());
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

std::optional<QString> AutostartEntry::disable() {
    QFile file(filePath_);
    if (!file.exists() && !QFileInfo(filePath_).isSymLink()) {
        return std::nullopt;
    }
    if (!file.remove()) {
        return file.errorString();
    }
    return std::nullopt;
}
