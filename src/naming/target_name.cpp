#include "naming/target_name.h"

#include "naming/file_names.h"

namespace {

// The name a link gives itself: a video's id + ".mp4", else the track id +
// ".flv"; empty for a numeric embed id, and when the link has no id.
QString nameFromLink(const LinkNameSource& link)
{
    if (link.video && !link.videoId.isEmpty())
        return link.numericVideo ? QString() : link.videoId + QStringLiteral(".mp4");
    return link.trackId.isEmpty() ? QString() : link.trackId + QStringLiteral(".flv");
}

}  // namespace

TargetName chooseTargetName(const QString& saveName, const QString& defaultFolder, const LinkNameSource& link)
{
    TargetName target;
    target.folder = Resolve_save_folder(directoryPart(saveName), defaultFolder, defaultFolder);
    const QString filePart = fileNamePart(saveName);
    if (link.video && filePart.isEmpty() && link.numericVideo) {
        target.outcome = TargetName::Outcome::AfterAnswer;
        return target;
    }
    const QString extension = link.video ? QStringLiteral(".mp4") : QStringLiteral(".flv");
    target.name = filePart.isEmpty() ? nameFromLink(link) : Safe_file_name(filePart, extension);
    // With no name the target would be the bare folder, and wget would write a
    // hidden ".flv" there; a typed name of the extension alone ends the same way.
    if (target.name.isEmpty() || target.name == extension) {
        target.outcome = filePart.isEmpty() ? TargetName::Outcome::NoIdInLink : TargetName::Outcome::BadTypedName;
        return target;
    }
    // The file the tool will write, with the extension it gets.
    target.file = link.video ? mp4OutputFile(target.folder + target.name)
                             : Add_extension(target.folder + target.name, extension);
    return target;
}

QString mp4OutputFile(const QString& target)
{
    QString name = target;
    if (name.endsWith(QLatin1String(".flv")) || name.endsWith(QLatin1String(".mp4")))
        name.chop(4);
    return name + QStringLiteral(".mp4");
}
