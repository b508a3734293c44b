#pragma once

#include <QValidator>

// Limits what a user can type into a field to `limit` characters while leaving
// text the program sets alone: QLineEdit's maxLength would also cut a chosen save
// path that is longer, and the download would then go to another file.
class TypingLimit final : public QValidator {
    Q_OBJECT

public:
    TypingLimit(int limit, QObject* parent) : QValidator(parent), m_limit(limit) {}
    int limit() const { return m_limit; }
    State validate(QString& input, int&) const override { return input.size() <= m_limit ? Acceptable : Invalid; }

private:
    int m_limit;
};
