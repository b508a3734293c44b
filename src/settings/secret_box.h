#pragma once

#include <QString>

#include <optional>

// Protects a secret (the proxy password) for storage in the settings file with
// libsodium's secretbox under a per-user key. The key lives in its own file (mode
// 0600) in the user's data folder, never beside the settings, and is created on
// first use. The protected text starts with prefix() so that it can be told from
// a plain value a user wrote by hand.
class SecretBox final {
public:
    explicit SecretBox(QString keyFilePath);

    // The default key file: $XDG_DATA_HOME/kovinta/secret.key.
    static QString defaultKeyFilePath();
    const QString& keyFilePath() const { return m_keyFilePath; }
    static QString prefix();
    static bool isProtected(const QString& stored);

    // Throws AppError when the key file cannot be created or read.
    QString protect(const QString& plain) const;
    // The secret, or nothing when `stored` is protected but cannot be opened
    // (another key, damaged text).
    std::optional<QString> unprotect(const QString& stored) const;

private:
    QString m_keyFilePath;
};
