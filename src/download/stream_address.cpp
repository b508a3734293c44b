#include "download/stream_address.h"

QString trimStreamAddress(const QString& address)
{
    return address.trimmed();
}
