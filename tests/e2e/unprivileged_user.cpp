#include "unprivileged_user.h"

#include "child_process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace unprivileged_user {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr const char* kUser = "nobody";
constexpr const char* kGroup = "nogroup";

bool asRoot()
{
    return ::geteuid() == 0;
}

}  // namespace

bool available()
{
    return !asRoot() || ::getpwnam(kUser) != nullptr;
}

QString makeScratch(const QString& prefix)
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + u'/' + prefix) + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    const QString scratch = QFile::decodeName(pattern);
    QFile::setPermissions(scratch, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QDir().mkpath(runtimeDir(scratch));
    QDir().mkpath(scratch + u"/home"_s);
    QFile::setPermissions(runtimeDir(scratch), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return scratch;
}

QString runtimeDir(const QString& scratch)
{
    return scratch + u"/runtime"_s;
}

void giveTo(const QString& path)
{
    if (!asRoot())
        return;
    const passwd* user = ::getpwnam(kUser);
    if (!user)
        return;
    const auto give = [user](const QString& entry) {
        if (::lchown(QFile::encodeName(entry).constData(), user->pw_uid, user->pw_gid) != 0)
            qWarning("cannot hand %s to nobody", qPrintable(entry));
    };
    give(path);
    QDirIterator it(path, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        give(it.next());
}

QProcessEnvironment environment(const QString& scratch)
{
    QProcessEnvironment env;
    env.insert(u"PATH"_s, u"/usr/local/bin:/usr/bin:/bin"_s);
    env.insert(u"HOME"_s, scratch + u"/home"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir(scratch));
    env.insert(u"LANG"_s, u"C.UTF-8"_s);
    return env;
}

std::unique_ptr<QProcess> start(const QString& program, const QStringList& arguments,
                                const QProcessEnvironment& environment, const QString& scratch)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setWorkingDirectory(scratch);
    child_process::dieWithTest(*process);
    if (asRoot()) {
        // A change of user clears the parent-death signal: setpriv sets it again.
        process->start(u"setpriv"_s, QStringList{u"--reuid=%1"_s.arg(QLatin1String(kUser)),
                                                 u"--regid=%1"_s.arg(QLatin1String(kGroup)), u"--clear-groups"_s,
                                                 u"--pdeathsig"_s, u"KILL"_s, u"--"_s, program} +
                                         arguments);
    } else {
        process->start(program, arguments);
    }
    if (!process->waitForStarted(10000))
        return nullptr;
    return process;
}

}  // namespace unprivileged_user
