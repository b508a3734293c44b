#pragma once

#include <QByteArrayView>
#include <QString>

// Writes of the program's own files (settings, queue, subtitles): a file is
// replaced whole or not at all. The new text goes to a temporary file beside
// the target named ".<target's name>.save-XXXXXX" (six letters or digits), a
// name no user gives a file, so that a clean-up can never take one of the
// user's; every write is checked (a full disk, the file size limit), the file
// is synced to disk and only then renamed to the target. A symbolic link is
// written through to its target, and a file that is replaced keeps its
// permissions (a new one gets 0666 less the umask).

enum class ExistingFile {
    Replace,  // the target is replaced atomically
    Keep,     // an existing target is never replaced: the write fails with EEXIST;
              // nor is a symbolic link followed: one at the path is in the way too
};

// Writes `bytes` to `path`. Returns why it failed (the system's text, e.g.
// "File too large"); empty when the file was written. On failure nothing is
// left behind and the old file, if any, is as it was.
QString writeWholeFile(const QString& path, QByteArrayView bytes, ExistingFile existing = ExistingFile::Replace);

// Whether `fileName` names a temporary file of a write of `targetName`.
bool isTemporaryFileOf(QStringView fileName, QStringView targetName);

// Removes the temporary files of writes of `path` that a program killed before
// its rename left, beside the path and beside the target of its symbolic link.
// Nothing else is touched. The caller makes sure no write of `path` is under way.
void removeStaleTemporaryFiles(const QString& path);

// Moves `from` to `to` unless a file of that name exists (then false with errno
// EEXIST): renameat2(RENAME_NOREPLACE); where the file system lacks the flag a
// hard link (which fails on an existing name) and an unlink; where it has no
// hard links either (FAT), a look before the move.
bool renameWithoutReplacing(const QString& from, const QString& to);

// Renames `from` to `base`, or when that name is taken to "<base>.2", "<base>.3",
// ..., never replacing a file. Returns the name it got, or empty (then `from` is
// where it was).
QString renameToFreeName(const QString& from, const QString& base);
