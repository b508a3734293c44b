#pragma once

#include <QString>

// The file a download is saved as, decided when it is asked for: the folder
// from what was typed (or the default one), the name from what was typed or,
// when nothing was, from the link's own id.

// What a link tells about its own name.
struct LinkNameSource {
    bool video = false;         // today's video kind: saved as MP4
    QString videoId;            // its id as the link gives it; empty when none
    bool numericVideo = false;  // a numeric embed id, which is not the video's
    QString trackId;            // the track id in the link; empty when none
};

struct TargetName {
    enum class Outcome {
        Named,        // `file` is the file wanted
        AfterAnswer,  // a numeric embed link and no typed name: the service's
                      // answer names the video; its file goes into `folder`
        NoIdInLink,   // nothing typed and the link has no id to name it by
        BadTypedName, // the typed name leaves nothing but the extension
    };
    Outcome outcome = Outcome::Named;
    QString folder;  // absolute, ending in '/'
    QString name;    // the name as decided, before the extension is settled
    QString file;    // the folder, the name and the extension the tool writes
};

// `saveName`: a folder ending in '/', a file path or a bare file name. A name
// without a folder goes to `defaultFolder`, never to the settings folder; a
// relative folder is taken below it too. A typed name is made safe and keeps
// (or gets) the kind's extension: ".mp4" for today's videos, else ".flv".
TargetName chooseTargetName(const QString& saveName, const QString& defaultFolder, const LinkNameSource& link);

// `target` with ".mp4" in place of a ".flv" or ".mp4" it ends with, or added.
QString mp4OutputFile(const QString& target);
