#include "support/PulseServer.h"

#include "support/TemporaryDirectory.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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

PulseServer::Recorder::Recorder(const PulseServer&, const QString& sink, int sampleRate) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    const std::string device = (sink + QStringLiteral(".monitor")).toStdString();
    const std::string rate = "--rate=" + std::to_string(sampleRate);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::execlp("parec", "parec", "-d", device.c_str(), "--raw", "--format=float32le",
                 "--channels=2", rate.c_str(), "--latency-msec=10", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
        ::close(fds[0]);
        return;
    }
    // Read as it comes: a pipe that is not drained stops the recording once it is full.
    std::promise<void> first;
    auto started = first.get_future();
    reader_ = std::thread([this, fd = fds[0], first = std::move(first)]() mutable {
        char buffer[65536];
        bool told = false;
        for (;;) {
            const auto length = ::read(fd, buffer, sizeof buffer);
            if (length <= 0) {
                break;
            }
            {
                std::lock_guard guard(mutex_);
                bytes_.insert(bytes_.end(), buffer, buffer + length);
            }
            if (!told) {
                told = true;
                first.set_value();
            }
        }
        ::close(fd);
        if (!told) {
            first.set_value();
        }
    });
    // A null sink plays (silence) all the time, so its monitor sends at once once connected.
    started.wait_for(std::chrono::seconds(5));
}

PulseServer::Recorder::~Recorder() {
    stop();
}

std::vector<float> PulseServer::Recorder::stop() {
    if (pid_ <= 0) {
        return {};
    }
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    reader_.join();
    std::lock_guard guard(mutex_);
    std::vector<float> samples(bytes_.size() / sizeof(float));
    std::memcpy(samples.data(), bytes_.data(), samples.size() * sizeof(float));
    return samples;
}
