#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a call on the GUI thread (a signal handler
// may only write to a pipe), so that the program shuts down the normal way and
// saves its settings.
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
