#pragma once

#include <QByteArray>

// `size` bytes of xorshift noise, every byte value included: media and pages
// whose content only has to arrive unchanged. The same seed gives the same bytes.
QByteArray randomBytes(qsizetype size, quint32 seed = 2463534242U);
