#include "wait_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QtCore/qtestsupport_core.h>

bool waitUntil(const std::function<bool()>& done, int limitMs)
{
    if (QCoreApplication::instance() != nullptr)
        return QTest::qWaitFor(done, limitMs);
    const QDeadlineTimer limit(limitMs);
    while (!done()) {
        if (limit.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}
