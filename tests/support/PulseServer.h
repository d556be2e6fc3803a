#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <vector>

class TemporaryDirectory;

// A private PulseAudio server for tests: null sinks only, in a runtime folder of its own, with
// PULSE_SERVER pointed at it for this process and the programs it starts. Several can run side by
// side; the folder (and so the socket) stays the same across stop() and start().
class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Whether the server program is installed.
    static bool available();

    // Starts the server with one null sink per name (the first is the default) and waits until it
    // answers. False with the server's log in `error()` when it does not.
    bool start(const QStringList& sinks = {QStringLiteral("one")});
    void stop();
    const QString& error() const { return error_; }

    // Runs pactl against the server; true when it succeeded.
    bool pactl(const QStringList& arguments);
    // The module index of a sink, -1 when there is none.
    int sinkModule(const QString& sink);

    // Records a sink's monitor as interleaved stereo float at `sampleRate` until stop.
    class Recorder {
    public:
        Recorder(const PulseServer& server, const QString& sink, int sampleRate);
        ~Recorder();
        // Ends the recording and returns everything heard.
        std::vector<float> stop();
        // What sinceMark() returns starts here.
        void mark();
        // Everything heard since the last mark (or the start), while recording goes on.
        std::vector<float> sinceMark() const;
        // False once parec ended (its sink went away, say).
        bool isRecording();

    private:
        std::vector<float> read(qint64 from) const;

        QProcess process_;
        QString file_;
        qint64 mark_ = 0;
    };

    const std::filesystem::path& folder() const;

private:
    std::unique_ptr<TemporaryDirectory> folder_;
    QProcess server_;
    QString error_;
};
