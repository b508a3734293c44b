#include "core/exception_guard.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// What escapes an event handler is reported as text, and the handler's
// result is the fallback; what does not escape passes through untouched.
TEST(ExceptionGuard, ReportsWhatEscapesAndReturnsTheFallback)
{
    const struct {
        const char* what;
        std::function<int()> call;
        int result;
        QStringList reported;
    } cases[] = {
        {"nothing thrown", [] { return 7; }, 7, {}},
        {"the program's own error", []() -> int { throw AppError(QStringLiteral("Файл не найден")); }, -1,
         {QStringLiteral("Файл не найден")}},
        {"a standard exception", []() -> int { throw std::runtime_error("disk full"); }, -1,
         {QStringLiteral("disk full")}},
        {"anything else", []() -> int { throw 42; }, -1, {QStringLiteral("Unknown error")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList reported;
        EXPECT_EQ(catchingExceptions(c.call, [&reported](const QString& message) { reported << message; }, -1),
                  c.result);
        EXPECT_EQ(reported, c.reported);
    }
}

}  // namespace
