#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Which of the types a copied selection offers is read as text, and how much of
// it: the compositor hands the bytes over a pipe from the program that copied,
// which may hold megabytes.

// The text types in the order they are asked for, or nothing when none is offered.
std::optional<QByteArray> clipboardTextType(const std::vector<QByteArray>& offered);

// The most bytes read of one selection: the longest text the monitor takes is
// 200 characters, at most 4 UTF-8 bytes each; one character more proves a text
// too long, so a read stops at this many bytes and the text left unread does not
// matter.
inline constexpr qsizetype kMaxClipboardReadBytes = 4 * 201;

// The text of `bytes` received as `type`: UTF-8 for the UTF-8 types, the
// locale's encoding for bare text/plain.
QString clipboardBytesText(const QByteArray& bytes, const QByteArray& type);
