#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// One program per user and program folder: the first start listens on a local
// socket; a later start hands its request over and ends. The socket lives in
// $XDG_RUNTIME_DIR (the user's own, mode 0700; without it a folder of the
// user's below the temporary folder, made 0700), is made readable and writable
// for its owner only, and a peer of another user is never listened to. A
// socket left behind by a program that crashed is taken over.
//
// A request is lines ending in an empty line; the running program answers it
// with a line of its own (what it did with the request) and hangs up.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // The socket for the program folder `programDir`: a portable copy is a
    // program of its own.
    static QString socketPath(const QString& programDir);

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Start {
        First,      // this program listens now
        HandedOver, // a running program took the request; this one ends
        Alone,      // no socket could be made: runs without the hand-over
        Failed,     // the lock is not this user's alone, or held too long: error()
    };
    // Hands `request` (lines, without the closing empty line) to a running
    // program, else listens. Two starts at the same moment are ordered by a
    // lock beside the socket.
    Start start(const QByteArray& request);
    // After Start::HandedOver: the running program's answer (empty when it
    // gave none in time).
    QByteArray answer() const { return m_answer; }
    // After Start::Failed: why, naming the file or folder.
    const QString& error() const { return m_error; }

    // How the listening program deals with a later start's request (from a
    // peer of this user); what it returns goes back to that start.
    using Answerer = std::function<QByteArray(const QByteArray& request)>;
    void setAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }

private:
    bool handOver(const QByteArray& request);
    void acceptConnections();

    QString m_path;
    QLocalServer* m_server = nullptr;
    Answerer m_answerer;
    QByteArray m_answer;
    QString m_error;
};
