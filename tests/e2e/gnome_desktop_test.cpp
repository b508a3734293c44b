// GNOME: headless GNOME Shell on Wayland as an unprivileged user, its own
// session bus, logind from python3-dbusmock on a private system bus, all started
// and stopped here. Kovinta and both forms of its shell extension come from one
// install tree made with `cmake --install`; the extension is enabled with
// gsettings before the shell starts, and the shell loads the form that fits its
// release (the script on GNOME 43 and 44) and counts the other out of date. A
// link an X11 program copies through the shell's Xwayland reaches Kovinta while
// none of its windows has the focus and is downloaded from the fake service and
// nginx on 127.0.0.1; a caller that is not the shell is refused; without the
// extension one line says how to enable the form that fits; and an X display
// that refuses the program leaves it on Wayland. Skipped, with the reason, where
// the shell cannot run.
#include "core/shell_extension.h"
#include "core/shell_extension_uuid.h"

#include "child_process.h"
#include "gnome_session.h"
#include "kovinta_process.h"
#include "service_world.h"
#include "test_environment.h"
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <utility>

#include <unistd.h>

namespace {

using namespace Qt::Literals::StringLiterals;

class GnomeDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString& reason : {GnomeSession::missingReason(), ServiceWorld::missingReason(),
                                      KovintaProcess::waylandPlatformMissingReason()})
            if (!reason.isEmpty())
                GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(world.start()) << world.error().toStdString();
        // The form this shell loads, and the one it does not.
        fitting = shellExtensionUuid(GnomeSession::shellVersion());
        other = fitting == QStringLiteral(KOVINTA_SHELL_EXTENSION_IMPORTS_UUID)
                    ? QStringLiteral(KOVINTA_SHELL_EXTENSION_MODULES_UUID)
                    : QStringLiteral(KOVINTA_SHELL_EXTENSION_IMPORTS_UUID);
        enableHint = u"gnome-extensions enable "_s + fitting;
    }
    void TearDown() override
    {
        child_process::stop(kovinta, 10000);
        session.stop();
        world.stop();
        if (!installRoot.isEmpty())
            QDir(installRoot).removeRecursively();
    }

    // The install tree first (`cmake --install` into a scratch folder the
    // session's user is given), holding both forms of the extension, then the
    // shell with the extensions `enabled` (none, or some uuids). The program
    // folder is the installed bin/, made portable by the settings put beside
    // the program.
    void startShell(const QStringList& enabled)
    {
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/kovinta-install-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        installRoot = QString::fromLocal8Bit(pattern);
        QFile::setPermissions(installRoot, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(KOVINTA_CMAKE),
                      {u"--install"_s, QStringLiteral(KOVINTA_BINARY_DIR), u"--prefix"_s, prefix()});
        ASSERT_TRUE(install.waitForFinished(120000) && install.exitCode() == 0) << install.readAll().toStdString();
        for (const QString& uuid : {fitting, other})
            ASSERT_TRUE(QFile::exists(prefix() + u"/share/gnome-shell/extensions/"_s + uuid + u"/extension.js"_s))
                << uuid.toStdString();
        ASSERT_TRUE(session.start(prefix() + u"/share"_s, enabled)) << session.error().toStdString();
    }

    QString prefix() const { return installRoot + u"/usr"_s; }
    QString folder() const { return prefix() + u"/bin/"_s; }

    void startKovinta(const QByteArray& main, const QProcessEnvironment& env, const QStringList& arguments = {})
    {
        test_env::writeFile(folder() + u"kovinta.ini"_s,
                            "[Main]\n" + main + "tries=1\ntimeout=20\n" + world.serviceSection() +
                                "[Other]\nget name timeout=5\n");
        test_env::writeFile(folder() + u"regexp.txt"_s, world.patternFile());
        session.giveToUser(installRoot);
        kovinta = session.startClient(folder() + u"kovinta"_s, arguments, env);
        ASSERT_TRUE(kovinta);
        ASSERT_TRUE(KovintaProcess::waitUntilCatching(kovinta->processId(), SIGTERM)) << said().toStdString();
    }

    QProcessEnvironment waylandEnvironment() const
    {
        QProcessEnvironment env = session.clientEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        return env;
    }

    void putTrack(const QString& id, const QString& title, const QByteArray& media)
    {
        world.putHttpMedia(id, media);
        world.putDescriptor(id, world.httpLink(id));
        world.service().putTrackInfo(id, title);
    }

    bool serviceAskedFor(const QString& id)
    {
        for (const QString& request : world.service().requests())
            if (request.contains(id))
                return true;
        return false;
    }

    ServiceWorld world;
    GnomeSession session;
    QString fitting;     // the uuid of the form this shell loads
    QString other;       // ... and of the form it does not
    QString enableHint;  // what the program says to run without the extension
    std::unique_ptr<QProcess> kovinta;
    // What kovinta wrote to its standard output and error so far.
    QByteArray said()
    {
        if (kovinta) {
            kovinta->waitForReadyRead(100);
            m_said += kovinta->readAll();
        }
        return m_said;
    }

    QString installRoot;

private:
    QByteArray m_said;
};

}  // namespace

TEST_F(GnomeDesktop, ALinkCopiedInAnX11ProgramComesThroughTheExtensionAndOtherCallersAreRefused)
{
    // Both forms enabled, as by a user who followed the hint on two releases:
    // the shell loads only the one that fits.
    startShell({fitting, other});
    if (HasFatalFailure())
        return;
    // The extension answers on the shell's own connection, once the shell has
    // loaded it (after taking its name).
    GnomeSession::Result version;
    ASSERT_TRUE(waitUntil(
        [&] {
            version = session.run(u"gdbus"_s, {u"call"_s, u"--session"_s, u"--dest"_s, u"org.gnome.Shell"_s,
                                              u"--object-path"_s, QStringLiteral(KOVINTA_EXTENSION_PATH),
                                              u"--method"_s, QStringLiteral(KOVINTA_EXTENSION_INTERFACE ".Version")});
            return version.exitCode == 0;
        },
        30000))
        << version.output.toStdString();
    EXPECT_TRUE(version.output.contains(u"uint32 %1"_s.arg(KOVINTA_SHELL_EXTENSION_VERSION)))
        << version.output.toStdString();
    // The shell's own account: the form that fits is on (state 1), the other
    // out of date (state 4), neither failed.
    for (const auto& [uuid, state] : {std::pair{fitting, u"'state': <1.0>"_s}, std::pair{other, u"'state': <4.0>"_s}}) {
        const GnomeSession::Result info = session.run(
            u"gdbus"_s, {u"call"_s, u"--session"_s, u"--dest"_s, u"org.gnome.Shell"_s, u"--object-path"_s,
                         u"/org/gnome/Shell"_s, u"--method"_s, u"org.gnome.Shell.Extensions.GetExtensionInfo"_s, uuid});
        EXPECT_TRUE(info.output.contains(state)) << uuid.toStdString() << ": " << info.output.toStdString();
    }

    // Started for the tray, which GNOME does not have: minimised, no window of
    // its own has the focus.
    startKovinta("sniff rutube links=1\nauto name detection=1\nauto start downloading=1\n", waylandEnvironment(),
                 {u"--tray"_s});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return session.hasOwner(QStringLiteral(KOVINTA_BUS_NAME)); }, 20000))
        << said().toStdString();
    const QByteArray media = QByteArray(64 * 1024, 'g');
    const QString refusedId = ServiceWorld::trackId(31);
    const QString id = ServiceWorld::trackId(32);
    putTrack(refusedId, u"Not from the shell"_s, media);
    putTrack(id, u"Copied on GNOME"_s, media);

    // Another program on the session bus calls the method itself.
    const GnomeSession::Result refused = session.run(
        u"gdbus"_s, {u"call"_s, u"--session"_s, u"--dest"_s, QStringLiteral(KOVINTA_BUS_NAME), u"--object-path"_s,
                     QStringLiteral(KOVINTA_BUS_PATH), u"--method"_s,
                     QStringLiteral(KOVINTA_BUS_INTERFACE ".ClipboardChanged"), world.trackPageLink(refusedId)});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.output.contains(u"org.freedesktop.DBus.Error.AccessDenied"_s)) << refused.output.toStdString();

    // An X11 program copies through Xwayland: only the shell sees it.
    ASSERT_TRUE(session.copyFromX11(world.trackPageLink(id).toUtf8()));
    const QString saved = folder() + u"Copied_on_GNOME.flv"_s;
    ASSERT_TRUE(waitUntil([&] { return test_env::readFile(saved) == media; }, 60000)) << said().toStdString();
    // The refused link was never looked at: no lookup, no download.
    EXPECT_FALSE(serviceAskedFor(refusedId));
    EXPECT_FALSE(QFile::exists(folder() + u"Not_from_the_shell.flv"_s));
    EXPECT_TRUE(said().contains("through Kovinta's GNOME Shell extension")) << said().toStdString();
    EXPECT_FALSE(said().contains("gnome-extensions enable"));
    EXPECT_EQ(kovinta->state(), QProcess::Running);
}

TEST_F(GnomeDesktop, WithoutTheExtensionOneLineSaysHowToEnableIt)
{
    startShell({});
    if (HasFatalFailure())
        return;
    startKovinta("sniff rutube links=1\n", waylandEnvironment());
    if (HasFatalFailure())
        return;
    // The form named is the one this shell loads, told by the shell itself.
    ASSERT_TRUE(waitUntil([&] { return said().contains(enableHint.toUtf8()); }, 20000)) << said().toStdString();
    EXPECT_EQ(said().count(enableHint.toUtf8()), 1) << said().toStdString();
    EXPECT_FALSE(said().contains(other.toUtf8())) << said().toStdString();
    // No name to call: the program takes no calls it does not use.
    EXPECT_FALSE(session.hasOwner(QStringLiteral(KOVINTA_BUS_NAME)));
    EXPECT_EQ(kovinta->state(), QProcess::Running);
}

namespace {

// An X server that turns every client away: its authority file holds a
// cookie nobody else is given.
struct RefusingXServer {
    bool start(const QString& dir)
    {
        // One MIT-MAGIC-COOKIE-1 entry in the Xauthority format: family, address,
        // display number, name, data, each length-prefixed (big-endian).
        const auto field = [](const QByteArray& bytes) -> QByteArray {
            return QByteArray(1, char(bytes.size() >> 8)) + char(bytes.size() & 0xff) + bytes;
        };
        const QString authority = dir + u"/refusing.auth"_s;
        test_env::writeFile(authority, QByteArray("\x01\x00", 2) + field("localhost") + field("0") +
                                           field("MIT-MAGIC-COOKIE-1") + field(QByteArray(16, '\x5a')));
        server = std::make_unique<QProcess>();
        child_process::dieWithTest(*server);
        server->start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-auth"_s, authority, u"-nolisten"_s, u"tcp"_s});
        if (!server->waitForStarted(10000))
            return false;
        waitUntil([&] {
            display += QString::fromLatin1(server->readAllStandardOutput());
            return display.endsWith(u'\n') || server->state() == QProcess::NotRunning;
        }, 20000);
        display = display.trimmed();
        return !display.isEmpty();
    }
    ~RefusingXServer() { child_process::stop(server, 10000); }

    std::unique_ptr<QProcess> server;
    QString display;  // its number
};

}  // namespace

TEST_F(GnomeDesktop, AnXDisplayThatRefusesTheProgramLeavesItOnWayland)
{
    if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty())
        GTEST_SKIP() << "not installed: Xvfb (Debian package xvfb)";
    startShell({});
    if (HasFatalFailure())
        return;
    RefusingXServer x;
    ASSERT_TRUE(x.start(session.scratch())) << "Xvfb did not start";
    // XWayland's clipboard would be chosen (GNOME has no data control), so the
    // program asks for xcb first; no platform is forced here.
    QProcessEnvironment env = session.clientEnvironment();
    env.insert(u"DISPLAY"_s, u":"_s + x.display);
    startKovinta("sniff rutube links=1\n", env);
    if (HasFatalFailure())
        return;
    // The window is up once its start-up note is out: on Wayland, the only
    // platform left after the refused xcb.
    ASSERT_TRUE(waitUntil([&] { return said().contains(enableHint.toUtf8()); }, 20000)) << said().toStdString();
    EXPECT_TRUE(said().contains(QByteArray(QByteArray("could not connect to display :") + x.display.toUtf8()))) << said().toStdString();
    EXPECT_EQ(kovinta->state(), QProcess::Running) << said().toStdString();
}
