/*
 * Checks small helpers of the log and the main window. logLines splits log text into lines, and
 * errorReason returns an error line's text without its tag. shortcutFor maps a key and modifiers
 * to an action, and folderToOpen picks the folder to show for a save location.
 */
#include "core/log_text.h"
#include "core/shortcuts.h"

#include "qstring_printing.h"
#include "test_environment.h"

#include <QDir>

#include <gtest/gtest.h>

// Only CR LF and LF break lines, so a lone CR stays inside its line. A trailing break leaves an
// empty last line, and empty text gives one empty line.
TEST(LogLines, SplitsAtCrLfAndLf)
{
    struct Case {
        QString text;
        QStringList lines;
    } cases[] = {
        {QStringLiteral("one"), {QStringLiteral("one")}},
        {QStringLiteral("a\r\nb\r\nc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\r\n"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("cr\ronly"), {QStringLiteral("cr\ronly")}},
        {QString(), {QString()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logLines(c.text), c.lines) << c.text.toStdString();
}

// Only the exact tags, in either language, at the very start and with text after them count. A
// bracket later in the reason is kept as it is.
TEST(ErrorReason, IsTheErrorLineWithoutItsTagInEitherLanguage)
{
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"[Error] File is not found on remote server.", "File is not found on remote server."},
        {"[Ошибка] Файл не найден на удалённом сервере.", "Файл не найден на удалённом сервере."},
        {"[Critical error] Out of memory", "Out of memory"},
        {"[Критическая ошибка] Нет памяти", "Нет памяти"},
        {"[Error] Segment 3 (a.ts) could not be downloaded: [x] y", "Segment 3 (a.ts) could not be downloaded: [x] y"},
        // Not errors: other tags, a tag further on, a look-alike, a bare tag.
        {"[*] Download complete.", ""},
        {"[HLS] 1280x720, 2.4 Mbit/s", ""},
        {"wget said: [Error] no", ""},
        {"[error] lower case is no tag of the program", ""},
        {"[Error]", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorReason(QString::fromUtf8(c.line)), QString::fromUtf8(c.reason)) << c.line;
}

// Ctrl is required for every action. Shift turns S into the folder browse and makes D, W and G
// give nothing, while Alt is tolerated together with Ctrl on W.
TEST(Shortcuts, CtrlIsNeededAndShiftLeavesOnlyS)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        ShortcutAction action;
    } cases[] = {
        {Qt::Key_S, ctrl, ShortcutAction::BrowseSaveFile},
        {Qt::Key_S, ctrlShift, ShortcutAction::BrowseSaveFolder},
        {Qt::Key_D, ctrl, ShortcutAction::OpenSaveFolder},
        {Qt::Key_W, ctrl, ShortcutAction::ShowHide},
        {Qt::Key_W, ctrlAlt, ShortcutAction::ShowHide},
        {Qt::Key_G, ctrl, ShortcutAction::GetName},
        {Qt::Key_G, ctrlShift, ShortcutAction::None},
        {Qt::Key_G, Qt::NoModifier, ShortcutAction::None},
        {Qt::Key_D, ctrlShift, ShortcutAction::None},
        {Qt::Key_W, ctrlShift, ShortcutAction::None},
        {Qt::Key_S, Qt::NoModifier, ShortcutAction::None},
        {Qt::Key_D, Qt::AltModifier, ShortcutAction::None},
        {Qt::Key_X, ctrl, ShortcutAction::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortcutFor(c.key, c.modifiers), c.action) << c.key << " " << c.modifiers.toInt();
}

TEST(FolderToOpen, FollowsTheSaveLocation)
{
    const QString folder = test_env::freshDir(QStringLiteral("open"));
    const QString program = QStringLiteral("/program/folder/");
    // An empty location has no folder to open.
    EXPECT_EQ(folderToOpen(QString(), program), std::nullopt);
    // A bare file name has no folder of its own, so the program's folder is used.
    EXPECT_EQ(folderToOpen(QStringLiteral("video.flv"), program), program);
    EXPECT_EQ(folderToOpen(folder + QStringLiteral("/video.flv"), program), folder);
    // A location that is itself a folder, with its trailing slash, gives that folder without the
    // slash.
    EXPECT_EQ(folderToOpen(folder + QStringLiteral("/"), program), folder);
    EXPECT_EQ(folderToOpen(QStringLiteral("/video.flv"), program), QStringLiteral("/"));
    // A folder that does not exist gives nothing to open.
    EXPECT_EQ(folderToOpen(folder + QStringLiteral("/gone/video.flv"), program), std::nullopt);
}
