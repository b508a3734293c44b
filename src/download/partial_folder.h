#pragma once

#include <QString>

// What the segment downloader keeps in a partial folder ("<final>.part/"): the
// segments, their manifest, the playlist of local files, files being written
// (".tmp"), the cover picture for the join (coverFileName), and the MP4 that the join (or ffmpeg) writes before it is moved to
// the final name. Only these names are ever removed from such a folder.

// The MP4 written inside the partial folder.
QString partialFolderOutput(const QString& folder);
// The name of the file that records a folder's link where the file system
// keeps no extended attributes.
QString partialFolderLinkFile();
// Whether the folder holds anything downloaded: a segment or the MP4.
bool partialFolderHoldsData(const QString& folder);
// "cover.jpg" or "cover.png": the picture the join attaches as the MP4's cover.
QString coverFileName(const QString& extension);
// Removes the segments, manifest, playlist, cover and unfinished files; with
// `everything` also the MP4 and the link record. Files of other names stay.
void clearPartialFolder(const QString& folder, bool everything);
// Whether `folder` is a folder of this user's that nobody else can write (not
// a symbolic link): what the tools may write into by name. A folder made by
// this program is closed to others entirely (0700); one on a file system that
// shows fixed modes (FAT: 0755) still counts.
bool isFolderOfThisUserAlone(const QString& folder);
