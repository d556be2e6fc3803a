#pragma once

#include "platform/audio/AudioOutputDevice.h"

#include <QObject>
#include <QString>

#include <vector>

// The outputs the sound server offers, kept current while someone watches (the settings window's
// Sound page while it is shown): outputs plugged in or out appear and vanish, and changed()
// tells. Between watches the last list stays as it was. Main thread only.
//
// This keeps the list; a source of it (the sound server, a stand-in) feeds it through publish().
class AudioOutputDevices : public QObject {
    Q_OBJECT

public:
    enum class State {
        // Nothing heard yet.
        unknown,
        // A sound server answered; devices() is what it offers.
        available,
        // No sound server answers that lets us choose: sound goes to the system's default output.
        unavailable,
    };

    explicit AudioOutputDevices(QObject* parent = nullptr);
    ~AudioOutputDevices() override;

    State state() const { return state_; }
    // In the server's order.
    const std::vector<AudioOutputDevice>& devices() const { return devices_; }
    // The device of that name, or null while it is not offered.
    const AudioOutputDevice* device(const QString& name) const;

    // Watches are counted: the list follows the server from the first watch to the last unwatch.
    void watch();
    void unwatch();
    bool isWatched() const { return watchers_ > 0; }

signals:
    // The state or the list changed.
    void changed();

protected:
    // Stores what the source found and tells when it differs from what was there.
    void publish(State state, std::vector<AudioOutputDevice> devices);

    virtual void startWatching() {}
    virtual void stopWatching() {}

private:
    State state_ = State::unknown;
    std::vector<AudioOutputDevice> devices_;
    int watchers_ = 0;
};
