#pragma once

#include "core/messages.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The program's one log. Every part writes to it (a message of the catalogue
// with its arguments, a text as it stands, a diagnostic line); whoever shows
// the log (the window's pane, the standard output of a command-line download)
// subscribes to its lines. A message takes the language chosen at the moment
// it is logged.
class Logger final : public QObject {
    Q_OBJECT

public:
    // `russian`: whether messages are in Russian now; `debugMode`: whether
    // diagnostic lines are logged now.
    Logger(std::function<bool()> russian, std::function<bool()> debugMode, QObject* parent = nullptr);

    void message(Msg id, const QStringList& arguments = {});
    // Split into lines at every LF or CR LF.
    void text(const QString& text);
    // "DEBUG: " + `text`, in debug mode only; English only.
    void debug(const QString& text);
    // The message's text in the language of the moment.
    QString messageText(Msg id, const QStringList& arguments = {}) const;

Q_SIGNALS:
    void line(const QString& line);

private:
    std::function<bool()> m_russian;
    std::function<bool()> m_debugMode;
};
