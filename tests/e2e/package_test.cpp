// The Debian package as a user gets it: cpack builds it from this build tree,
// dpkg-deb reads its control file, `dpkg -x` unpacks it into a scratch root, and
// the unpacked kovinta runs there: --version, and a headless download from the
// fake service and nginx on 127.0.0.1; Debian's checker (lintian) reads the
// package. Skipped, with the reason, where dpkg-dev, lintian or a peer is missing.
#include "core/shell_extension.h"

#include "kovinta_process.h"
#include "qstring_printing.h"
#include "service_world.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

struct ToolRun {
    int code = -1;
    QString out;
};

ToolRun run(const QString& program, const QStringList& arguments, int timeoutMs = 120000,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.out = u"did not finish: "_s;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out += QString::fromUtf8(process.readAll());
    return result;
}

QString packagingMissing()
{
    for (const char* tool : {"dpkg", "dpkg-deb", "dpkg-shlibdeps"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return u"not installed: %1 (Debian package dpkg-dev)"_s.arg(QLatin1String(tool));
    return {};
}

// The package, built once for every test of the suite.
class DebianPackage : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        skipReason = packagingMissing();
        if (!skipReason.isEmpty())
            return;
        scratch = test_env::freshDir(u"package"_s);
        const ToolRun packed = run(QStringLiteral(KOVINTA_CPACK),
                                   {u"-G"_s, u"DEB"_s, u"--config"_s,
                                    QStringLiteral(KOVINTA_BINARY_DIR "/CPackConfig.cmake"), u"-B"_s,
                                    scratch + u"/out"_s},
                                   300000);
        arch = run(u"dpkg"_s, {u"--print-architecture"_s}).out.trimmed();
        deb = scratch + u"/out/kovinta_%1_%2.deb"_s.arg(QStringLiteral(KOVINTA_VERSION), arch);
        if (packed.code != 0)
            buildError = packed.out;
        else if (!QFile::exists(deb))
            buildError = u"no "_s + deb + u" among: "_s + QDir(scratch + u"/out"_s).entryList().join(u' ');
    }

    void SetUp() override
    {
        if (!skipReason.isEmpty())
            GTEST_SKIP() << skipReason.toStdString();
        ASSERT_TRUE(buildError.isEmpty()) << buildError.toStdString();
    }

    static inline QString skipReason;
    static inline QString buildError;
    static inline QString scratch;
    static inline QString arch;
    static inline QString deb;
};

}  // namespace

TEST_F(DebianPackage, ThePackageInstallsAProgramThatRunsAndDownloadsByItself)
{
    if (const QString reason = ServiceWorld::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();

    // The control file: the libraries found by shlibdeps, the tools recommended.
    const auto field = [&](const char* name) {
        return run(u"dpkg-deb"_s, {u"-f"_s, deb, QLatin1String(name)}).out.trimmed();
    };
    EXPECT_EQ(field("Package"), u"kovinta"_s);
    EXPECT_EQ(field("Version"), QStringLiteral(KOVINTA_VERSION));
    EXPECT_EQ(field("Architecture"), arch);
    const QString depends = field("Depends");
    for (const char* library : {"libc6", "libqt6widgets6", "libqt6core6", "libqt6dbus6", "libcurl4", "libsodium23",
                                "libpcre2-8-0", "libwayland-client0"})
        EXPECT_TRUE(depends.contains(QLatin1String(library))) << library << " not in: " << depends.toStdString();
    EXPECT_EQ(field("Recommends"), u"wget, rtmpdump, ffmpeg, qt6-wayland"_s);
    EXPECT_EQ(field("Maintainer"), QStringLiteral(KOVINTA_MAINTAINER));

    const QString root = scratch + u"/root"_s;
    const ToolRun unpacked = run(u"dpkg"_s, {u"-x"_s, deb, root});
    ASSERT_EQ(unpacked.code, 0) << unpacked.out.toStdString();
    for (const char* file : {"usr/bin/kovinta", "usr/share/applications/kovinta.desktop",
                             "usr/share/icons/hicolor/scalable/apps/kovinta.svg",
                             "usr/share/metainfo/io.github.kovinta.Kovinta.metainfo.xml",
                             "usr/share/man/man1/kovinta.1.gz", "usr/share/doc/kovinta/copyright",
                             "usr/share/doc/kovinta/changelog.gz", "usr/share/doc/kovinta/README.md.gz",
                             "usr/share/kovinta/languages.lng",
                             "usr/share/kovinta/regexp.txt"})
        EXPECT_TRUE(QFile::exists(root + u'/' + QLatin1String(file))) << file;
    // The GNOME Shell extension in both forms, each in the folder named after
    // its uuid as the shell finds it: the script for GNOME 43 and 44, the ES
    // module for 45 and later, whatever GNOME the package was built on.
    const QString extensions = root + u"/usr/share/gnome-shell/extensions/"_s;
    QStringList installed = QDir(extensions).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList uuids{QStringLiteral(KOVINTA_SHELL_EXTENSION_IMPORTS_UUID),
                      QStringLiteral(KOVINTA_SHELL_EXTENSION_MODULES_UUID)};
    installed.sort();
    uuids.sort();
    EXPECT_EQ(installed, uuids);
    struct Form {
        const char* uuid;
        bool module;
    };
    for (const Form form : {Form{KOVINTA_SHELL_EXTENSION_IMPORTS_UUID, false},
                            Form{KOVINTA_SHELL_EXTENSION_MODULES_UUID, true}}) {
        const QString extension = extensions + QLatin1String(form.uuid);
        const QJsonObject metadata =
            QJsonDocument::fromJson(test_env::readFile(extension + u"/metadata.json"_s)).object();
        EXPECT_EQ(metadata.value(u"uuid"_s).toString(), QLatin1String(form.uuid));
        const QJsonArray versions = metadata.value(u"shell-version"_s).toArray();
        EXPECT_FALSE(versions.isEmpty()) << form.uuid;
        for (const QJsonValue& version : versions)
            EXPECT_EQ(version.toString().toInt() >= KOVINTA_SHELL_EXTENSION_MODULES_SINCE, form.module)
                << form.uuid << " names " << version.toString().toStdString();
        const QByteArray code = test_env::readFile(extension + u"/extension.js"_s);
        EXPECT_TRUE(code.contains("ClipboardChanged")) << form.uuid;
        EXPECT_EQ(code.contains("\nexport default class"), form.module) << form.uuid;
    }
    const QString kovinta = root + u"/usr/bin/kovinta"_s;
    const QProcessEnvironment env = KovintaProcess::environment(scratch + u"/user"_s, false);
    const ToolRun version = run(kovinta, {u"--version"_s}, 30000, env);
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, u"Kovinta 0.1.9b\n"_s);

    // A headless download with the unpacked program, its settings the user's own.
    ServiceWorld world;
    ASSERT_TRUE(world.start()) << world.error().toStdString();
    const QString settings = scratch + u"/user/home/.config/kovinta/"_s;
    test_env::writeFile(settings + u"kovinta.ini"_s, world.serviceSection() + "[Main]\ntries=1\ntimeout=20\n");
    test_env::writeFile(settings + u"regexp.txt"_s, world.patternFile());
    const QString id = ServiceWorld::trackId(31);
    QByteArray media(300 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < media.size(); ++i)
        media[i] = static_cast<char>(i * 13 + i / 256);
    world.putHttpMedia(id, media);
    world.putDescriptor(id, world.httpLink(id));
    const QString saveDir = scratch + u"/save/"_s;
    QDir().mkpath(saveDir);
    const ToolRun download =
        run(kovinta, {u"--download"_s, world.trackPageLink(id), u"--save"_s, saveDir}, 120000, env);
    EXPECT_EQ(download.code, 0) << download.out.toStdString();
    EXPECT_TRUE(download.out.contains(u"[*] Download complete."_s)) << download.out.toStdString();
    EXPECT_TRUE(test_env::readFile(saveDir + id + u".flv"_s) == media);
    world.stop();
}

// Debian's checker finds no error and no warning; its notes (I:, P:) may stay.
TEST_F(DebianPackage, LintianFindsNoErrorAndNoWarning)
{
    if (QStandardPaths::findExecutable(u"lintian"_s).isEmpty())
        GTEST_SKIP() << "not installed: lintian (Debian package lintian)";
    const ToolRun checked = run(u"lintian"_s, {u"--tag-display-limit=0"_s, deb}, 300000);
    QStringList complaints;
    for (const QString& line : checked.out.split(u'\n'))
        if (line.startsWith(u"E: "_s) || line.startsWith(u"W: "_s))
            complaints << line;
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join(u'\n').toStdString();
    // It ran and read the package: exit status 0, or 2 for a tag it only notes.
    EXPECT_FALSE(checked.out.startsWith(u"did not finish"_s)) << checked.out.toStdString();
    EXPECT_TRUE(checked.code == 0 || checked.code == 2) << checked.code << ": " << checked.out.toStdString();
}
