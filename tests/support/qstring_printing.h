#pragma once

#include <QString>

#include <ostream>

// Failures show texts as texts rather than as bytes. Found by gtest through
// QString's namespace, so it applies wherever this header is included.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
