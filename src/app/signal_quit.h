#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Installs the handlers of SIGTERM, SIGINT and SIGHUP at once, before anything
// slow (settings, the window): a signal that comes meanwhile waits in a pipe
// until a SignalQuit reads it, instead of ending the program unsaved. SIGXFSZ
// is ignored, here and in the tools started later: a write past the file-size
// limit is then an error that is reported, not a silent death. Safe to call
// more than once.
void captureQuitSignals();

// Turns SIGTERM, SIGINT and SIGHUP into a call on the GUI thread (a signal handler
// may only write to a pipe), so that the program shuts down the normal way and
// saves its settings. A signal caught before it was made is delivered as soon
// as the event loop runs.
class SignalQuit final : public QObject {
    Q_OBJECT

public:
    explicit SignalQuit(std::function<void(int signalNumber)> onSignal, QObject* parent = nullptr);
    ~SignalQuit() override;

private:
    void readSignal();
    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};
