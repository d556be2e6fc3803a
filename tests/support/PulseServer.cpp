#include "support/PulseServer.h"

#include "support/TemporaryDirectory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>

namespace {

QString pathOf(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

PulseServer::PulseServer() : folder_(std::make_unique<TemporaryDirectory>()) {
    std::filesystem::create_directories(folder_->path() / "run");
    std::filesystem::permissions(folder_->path() / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    // For the client library in this process and every program started from it.
    const std::string server = "unix:" + (folder_->path() / "native").string();
    setenv("PULSE_SERVER", server.c_str(), 1);
}

PulseServer::~PulseServer() {
    stop();
}

bool PulseServer::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty();
}

const std::filesystem::path& PulseServer::folder() const {
    return folder_->path();
}

bool PulseServer::start(const QStringList& sinks) {
    const QString root = pathOf(folder_->path());
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root + QStringLiteral("/run"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    server_.setProcessEnvironment(environment);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    // A test program that dies (a sanitizer's abort, a crash) takes its server with it.
    server_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });

    QStringList arguments{QStringLiteral("-n"),
                          QStringLiteral("--daemonize=no"),
                          QStringLiteral("--system=false"),
                          QStringLiteral("--exit-idle-time=-1"),
                          QStringLiteral("--disallow-exit"),
                          QStringLiteral("--use-pid-file=no"),
                          QStringLiteral("--log-target=stderr"),
                          QStringLiteral("-L"),
                          QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") +
                              root + QStringLiteral("/native")};
    for (const auto& sink : sinks) {
        arguments << QStringLiteral("-L")
                  << QStringLiteral("module-null-sink rate=48000 sink_name=") + sink;
    }
    // A source of its own for the default, set below: left to itself, the server takes the
    // default sink's monitor, and moves the recordings of that monitor along when the default
    // sink changes.
    arguments << QStringLiteral("-L") << QStringLiteral("module-null-source source_name=nothing");
    server_.start(QStringLiteral("pulseaudio"), arguments);
    if (!server_.waitForStarted(5000)) {
        error_ = QStringLiteral("pulseaudio did not start");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (server_.state() == QProcess::NotRunning) {
            error_ = QString::fromLocal8Bit(server_.readAll());
            return false;
        }
        if (pactl({QStringLiteral("info")})) {
            if (!pactl({QStringLiteral("set-default-source"), QStringLiteral("nothing")})) {
                error_ = QStringLiteral("pactl set-default-source failed");
                return false;
            }
            return true;
        }
        QThread::msleep(20);
    }
    error_ =
        QStringLiteral("pulseaudio did not answer: ") + QString::fromLocal8Bit(server_.readAll());
    return false;
}

void PulseServer::stop() {
    if (server_.state() == QProcess::NotRunning) {
        return;
    }
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished(5000);
    }
    std::error_code ignored;
    std::filesystem::remove(folder_->path() / "native", ignored);
}

bool PulseServer::pactl(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("pactl"), arguments);
    return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

int PulseServer::sinkModule(const QString& sink) {
    QProcess process;
    process.start(QStringLiteral("pactl"),
                  {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")});
    if (!process.waitForFinished(5000)) {
        return -1;
    }
    // index, name, arguments
    const auto lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n');
    for (const auto& line : lines) {
        const auto fields = line.split(u'\t');
        if (fields.size() > 2 && fields[1] == QStringLiteral("module-null-sink") &&
            fields[2].split(u' ').contains(QStringLiteral("sink_name=") + sink)) {
            return fields[0].toInt();
        }
    }
    return -1;
}

PulseServer::Recorder::Recorder(const PulseServer& server, const QString& sink, int sampleRate) {
    // Into a file, not a pipe: nothing reads a pipe while a test sleeps, and a full one (less
    // than a tenth of a second of sound) holds parec up until it loses what the sink played.
    static std::atomic<int> recordings{0};
    file_ = pathOf(server.folder()) + QStringLiteral("/recording-%1.raw").arg(++recordings);
    process_.setStandardOutputFile(file_);
    process_.start(QStringLiteral("parec"),
                   {QStringLiteral("-d"), sink + QStringLiteral(".monitor"),
                    QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                    QStringLiteral("--channels=2"),
                    QStringLiteral("--rate=") + QString::number(sampleRate),
                    QStringLiteral("--latency-msec=10")});
    // A null sink plays (silence) all the time, so its monitor sends soon after connecting: at
    // the end of the block an idle one renders in advance (up to two seconds).
    if (process_.waitForStarted(5000)) {
        QElapsedTimer clock;
        clock.start();
        while (QFileInfo(file_).size() == 0 && clock.elapsed() < 5000 &&
               process_.state() == QProcess::Running) {
            QThread::msleep(2);
        }
    }
}

PulseServer::Recorder::~Recorder() {
    stop();
}

std::vector<float> PulseServer::Recorder::stop() {
    if (process_.state() == QProcess::NotRunning) {
        return {};
    }
    process_.terminate();
    process_.waitForFinished(5000);
    std::vector<float> samples = read(0);
    QFile::remove(file_);
    return samples;
}

void PulseServer::Recorder::mark() {
    // Whole frames of two floats.
    mark_ = QFileInfo(file_).size() / 8 * 8;
}

std::vector<float> PulseServer::Recorder::sinceMark() const {
    return read(mark_);
}

bool PulseServer::Recorder::isRecording() {
    return process_.state() != QProcess::NotRunning && !process_.waitForFinished(0);
}

std::vector<float> PulseServer::Recorder::read(qint64 from) const {
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    std::vector<float> samples(static_cast<std::size_t>(bytes.size()) / 8 * 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}
