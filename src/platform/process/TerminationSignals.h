#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Turns SIGINT, SIGTERM and SIGHUP into a signal on the main thread, so that the program ends
// through its normal termination instead of being cut off.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Catches the three from now on, before any object of this class exists (first thing in
    // main(): a start takes a while, and until then they would end the program by their default
    // action). A request caught before is kept for the object, which tells it once the event loop
    // runs. Needs no application object.
    static void catchEarly();

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Whether a request has come (also one caught before this object existed, once the event loop
    // has seen it): one told while no event loop runs would not end it.
    bool wasRequested() const { return requested_; }

signals:
    void terminationRequested();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    bool requested_ = false;
};
