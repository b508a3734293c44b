#pragma once

#include "core/app_error.h"

#include <QString>

#include <exception>
#include <utility>

// Runs `call` and returns what it returns; an exception that escapes it is
// handed to `report` as text (its message, or "Unknown error") and `onError`
// is returned instead. The application objects' event handling goes through
// here, so that no handler's exception ends the program.
template <typename Result, typename Call, typename Report>
Result catchingExceptions(Call&& call, Report&& report, Result onError)
{
    try {
        return std::forward<Call>(call)();
    } catch (const AppError& error) {
        report(error.message());
    } catch (const std::exception& error) {
        report(QString::fromUtf8(error.what()));
    } catch (...) {
        report(QStringLiteral("Unknown error"));
    }
    return onError;
}
