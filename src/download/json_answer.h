#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Pieces every reading of the service's JSON answers shares.

// The answer as a JSON object; nothing for anything else (no JSON, an array).
std::optional<QJsonObject> parseJsonObject(const QByteArray& json);

// An absolute http or https address with a host. Addresses from answers end up
// in fetches and on ffmpeg's command line, which must never be pointed at local
// files or other schemes.
bool isHttpAddress(const QString& address);
