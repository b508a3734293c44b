#pragma once

#include "naming/file_names.h"

#include <QString>

#include <memory>

// A download's partial: what a run writes before it is whole, beside its
// target under the target's name plus ".part". A file for the tools that write
// one stream (wget, rtmpdump), a folder for the segment downloader (segments,
// manifest, the joined MP4). Only a run judged complete moves its result to
// the final name, so a file under a final name is always whole.
//
// The partial is reserved when a run starts: created exclusively (O_EXCL, or
// mkdir) and locked (flock) for as long as the run lasts, so two runs never
// share one, also across processes and when a run is killed (the lock goes
// with the process). A partial records the link it belongs to: a later run of
// the same link into the same name continues it; a partial of another link,
// or one in use, is never touched, and the next free "(N)" name is taken.
//
// In a folder others can write, only a partial this user alone made and can
// change is continued (owned by the user, a file or a folder as expected,
// writable by nobody else); anything else in the way is left alone as any
// other file is. A partial folder is closed to others (0700), and a final name
// is cut so that its partial and link record still fit the name limit.
enum class PartialKind { File, Folder };

// The longest final name a partial is made for: with ".part" and a ".link"
// record beside it, it still fits the file system's limit.
inline constexpr qsizetype kMaxFinalNameBytes = kMaxFileNameBytes - 10;

class PartialFile final {
public:
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Reserves the partial of `wantedFinal`, or of the first "<stem> (N)<ext>"
    // whose final name is free and whose partial is free or an unused one of
    // `link`. Null, with `error` set, when the folder cannot be written.
    static std::unique_ptr<PartialFile> reserve(const QString& wantedFinal, const QString& link, PartialKind kind,
                                                QString* error);

    // The name the file gets when it is whole (it may take a "(N)" name then).
    const QString& finalPath() const { return m_final; }
    const QString& partialPath() const { return m_partial; }
    PartialKind kind() const { return m_kind; }
    // An earlier run of the same link left it: a tool may go on from there.
    bool continues() const { return m_continues; }

    // Moves `written` (the partial file itself, or a file inside the partial
    // folder) to the final name without ever replacing a file; when that name
    // was taken meanwhile, to the next free "(N)" name. The path written, or
    // empty with `error` set. A folder is removed afterwards when only this
    // program's own files were left in it.
    QString publish(const QString& written, QString* error);
    // Removes the partial with what this program put in it; used when the
    // user removes an unfinished download.
    void discard();

    // The partial of `finalPath` when it belongs to `link` and no run uses
    // it: removed. False when there is none of that link or it is in use.
    static bool discardUnused(const QString& finalPath, const QString& link);

    // The link a partial (file or folder) records; empty when none.
    static QString recordedLink(const QString& partialPath);

private:
    PartialFile(QString final, QString partial, PartialKind kind, int lockFd, bool continues);
    void release();

    QString m_final;
    QString m_partial;
    PartialKind m_kind;
    int m_lockFd = -1;
    bool m_continues = false;
};

// The partial of a final name.
QString partialPathOf(const QString& finalPath);
