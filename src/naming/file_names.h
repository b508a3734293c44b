#pragma once

#include <QString>

// File names and save locations. Paths use '/' only; the directory part of a path
// runs up to and including its last '/'.

// The longest file name the usual Linux file systems take, in bytes of UTF-8.
inline constexpr qsizetype kMaxFileNameBytes = 255;

// A file name made from a track title or a typed name:
//  1. an extension of exactly ".flv" is taken off and put back at the end; any
//     other extension is treated as part of the name;
//  2. leading and trailing blanks and control characters go;
//  3. white space, control characters (C0, DEL and C1), the characters
//     : ? / \ . , " * = > < | and numeric character references (&#1; to
//     &#999999;) each become '_';
//  4. runs of '_' become one '_';
//  5. runs of "_-_" become '-';
//  6. the name is cut at a character boundary so that it, with the ".flv" that
//     is kept or that the download appends, fits in kMaxFileNameBytes.
// The result never holds '/' and never is "." or "..", so it stays inside the
// folder it is joined to. Blank input gives the empty text.
QString Safe_file_name(const QString& name);
// The same for a file saved with another extension (".mp4"): in step 1 an
// extension of exactly ".flv" or exactly `extension` is taken off, and
// `extension` is put back in its place.
QString Safe_file_name(const QString& name, const QString& extension);

// `fileName` placed in the folder that `fieldText` names: the field alone when it
// ends in '/', else its directory part (its own file name is replaced); the file
// name alone when the field is empty or holds no '/'.
QString Join_save_path(const QString& fileName, const QString& fieldText);

// The folder a save name's directory part stands for, absolute, clean and ending
// in '/': an absolute folder as it is, a relative one below `base` (itself
// absolute), and `fallback` when the name has no directory part.
QString Resolve_save_folder(const QString& folder, const QString& base, const QString& fallback);

// `path` when no file (or folder, or link) of that name exists, else the first
// free "<stem> (2)<ext>", "<stem> (3)<ext>", ... of the same folder; `ext` is
// fileExtension() of the name. The stem is cut at a character boundary where
// the number would push the name past kMaxFileNameBytes.
QString Unused_file_path(const QString& path);
// `path` for number 1, else "<stem> (number)<ext>" as Unused_file_path makes it;
// either way the stem is cut at a character boundary so that the name fits in
// `maxBytes` of UTF-8 with its extension kept.
QString Numbered_file_path(const QString& path, int number, qsizetype maxBytes = kMaxFileNameBytes);

// `name` unchanged when its extension is exactly `extension`, else name + extension.
QString Add_extension(const QString& name, const QString& extension);

// Drops the first `head` and then the last `tail` characters; a text shorter than
// what is dropped becomes empty.
QString Cut_ends(const QString& text, int head, int tail);

// `text` without the blanks and control characters (U+0000 to U+0020) at its ends.
QString trimBlanksAndControls(const QString& text);

// `text` repeated `count` times.
QString Repeat_string(const QString& text, int count);

// From the last '.' of `name`, dot included, when no '/' follows it; else empty.
QString fileExtension(const QString& name);
// Up to and including the last '/'; empty when there is none.
QString directoryPart(const QString& path);
// After the last '/' (all of `path` when there is none).
QString fileNamePart(const QString& path);

// The save name after the user picked `folder` in the folder browser: the folder
// with a trailing '/', followed by the file name of `fieldText` when
// `preserveFileName` is set.
QString folderChoiceText(const QString& folder, const QString& fieldText, bool preserveFileName);
