// The window's pattern table, the classification of typed and copied links and
// the clipboard check boxes.
#include "window_fixture.h"

#include "core/app_error.h"
#include "core/link_patterns.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

namespace {

// Typed, the track page matches entry 0 of the built-in table; copied, it gets 2, its kind's place
// among the sorted kinds http, rtmp, rutube, xml.
const QString kTrackPage = QStringLiteral("http://rutube.ru/tracks/1234567.html?v=0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0");
// A direct media-file link: entry 1 when typed, and 0 when copied, because it counts as the HTTP
// kind.
const QString kMediaFile =
    QStringLiteral("http://video-1-12.rutube.ru/vol3/movies/0f/b4/0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0-1.flv?e=1");
// The stream address: entry 2 when typed, 1 when copied, the place of the RTMP kind.
const QString kRtmpStream = QStringLiteral("rtmp://video-2-14.rutube.ru/rutube_vod_2/_definst_/"
                                           "mp4:vol31/movies/0f/b4/0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0.mp4?e=1");
// The XML descriptor is last both ways: entry 3 when typed and 3 when copied.
const QString kDescriptor = QStringLiteral("http://bl.rutube.ru/0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0.xml");

// The whole log must equal this one line when no regexp.txt is found and the language setting is
// 0, so any other start-up line fails the first test.
const QString kWarningEnglish =
    QStringLiteral("[Warning] Could not open file \"regexp.txt\". Using default expressions.");
// The same warning, expected when the ini sets language=1.
const QString kWarningRussian = QStringLiteral(
    "[Уведомление] Не удаётся открыть файл \"regexp.txt\", содержащий правила разбора ссылок. Будут использоваться "
    "правила, вшитые в программу.");

// An empty log gives an empty list, not a list with one empty string, which is what splitting an
// empty QString on '\n' returns.
QStringList logLines(const Tfrm_main& window)
{
    const QString text = window.m_log->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// On the box itself: a check box wider than its text ignores clicks beyond the text.
void clickBox(QCheckBox* box)
{
    // The click lands half the box's height in from its top-left corner, on the indicator square:
    // a box 20 pixels high is clicked at (10, 10).
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
}

// The order here is the order the tests expect SniffedKinds->names() to report, so comparing with
// it checks both which kinds are sniffed and their order.
QStringList allKindsSorted()
{
    return {kKindHttpLink, kKindRtmpLink, kKindRutubeLink, kKindXmlLink};
}

}  // namespace

using LinkHandlers = WindowTest;

// Each case builds a window whose folder has no regexp.txt and no shipped directories, so only the
// built-in table is left.
TEST_F(LinkHandlers, WithoutAPatternFileTheBuiltInTableIsUsedAndTheWarningNamesTheBareFile)
{
    // ini is written as the program's settings file, warning is the only log line expected, and
    // sniffed is the expected list of sniffed kinds.
    const struct {
        QByteArray ini;
        QString warning;
        QStringList sniffed;
    } cases[] = {
        // Today's video links are sniffed unless switched off.
        {"", kWarningEnglish, {kKindRutubeVideo}},
        {"[Main]\nlanguage=1\nsniff rutube links=1\nsniff xml links=1\nsniff rutube video links=0\n", kWarningRussian,
         {kKindRutubeLink, kKindXmlLink}},
        {"[Main]\nsniff rutube links=1\nsniff http links=1\nsniff rtmp links=1\nsniff xml links=1\n"
         "sniff rutube video links=0\n",
         kWarningEnglish, allKindsSorted()},
    };
    // AppSettings is reset on each pass so that every case starts from default settings, not from
    // what the window before it left.
    for (const auto& c : cases) {
        AppSettings = TAppSettings{};
        writeIni(c.ini);
        // Clearing shippedDirs on a copy of the fixture's folder leaves the program folder as the
        // only place the pattern file is looked for.
        ProgramFolder nothingShipped = folder();
        nothingShipped.shippedDirs.clear();
        window = std::make_unique<Tfrm_main>(Tfrm_main::Options{nothingShipped, {}});
        EXPECT_EQ(logLines(*window), QStringList{c.warning}) << c.ini.toStdString();
        EXPECT_EQ(*window->LinkPatternTable, LinkPatternTable::builtIn());
        EXPECT_EQ(window->SniffedKinds->names(), c.sniffed) << c.ini.toStdString();
        shutDown();
    }
}

// The fixture file holds duplicate names, a comment-like line, a name in capitals and odd spacing,
// and the table must keep all of it.
TEST_F(LinkHandlers, APatternFileIsTakenAsReadWithDuplicatesAndCommentsAndWithoutAWord)
{
    test_env::writeFile(programDir + QStringLiteral("regexp.txt"),
                        test_env::readFile(QStringLiteral(KOVINTA_SOURCE_DIR
                                                          "/tests/fixtures/patterns/duplicates_and_comments.txt")));
    writeIni("[Main]\nsniff http links=1\n");
    open();
    EXPECT_TRUE(window->m_log->toPlainText().isEmpty());
    // entries() returns the lines in file order and unchanged, the duplicate exp_http_link and the
    // line starting with a blank included.
    EXPECT_EQ(window->LinkPatternTable->entries(),
              (QStringList{QStringLiteral("exp_http_link ^first-http$"),
                           QStringLiteral(" #a blank first: an entry with an empty name"),
                           QStringLiteral("exp_other_kind ^other$"), QStringLiteral("EXP_XML_LINK ^xml-in-capitals$"),
                           QStringLiteral("exp_http_link ^second-http$"), QStringLiteral("x^entry-without-a-space$"),
                           QStringLiteral("exp_rutube_link_v ^with two blanks$")}));
    // HTTP is the only kind the ini switches on, and names() lists just that one.
    EXPECT_EQ(window->SniffedKinds->names(), QStringList{kKindHttpLink});

    // Typed links try every entry in file order; the clipboard only the first of a kind.
    const struct {
        // typed is the expected Check_is_link result, the index in the table or -1; clipboard is
        // the expected Check_is_clipboard_link result.
        QString text;
        int typed;
        int clipboard;
    } cases[] = {
        {QStringLiteral("first-http"), 0, 0},
        {QStringLiteral("second-http"), 4, -1},
        {QStringLiteral("other"), 2, -1},
        {QStringLiteral("entry-without-a-space"), 5, -1},
        {QStringLiteral("with two blanks"), 6, -1},
        {kTrackPage, -1, -1},
    };
    // Worked case: "second-http" matches entry 4 when typed but gives -1 when copied, because the
    // clipboard tries only the first exp_http_link entry, "^first-http$", which fails.
    for (const auto& c : cases) {
        EXPECT_EQ(window->Check_is_link(c.text), c.typed) << c.text.toStdString();
        EXPECT_EQ(window->Check_is_clipboard_link(c.text), c.clipboard) << c.text.toStdString();
    }
}

// The shipped folder is read only while the program folder has no regexp.txt of its own.
TEST_F(LinkHandlers, TheUsersPatternFileWinsOverTheShippedOne)
{
    const QString shipped = test_env::freshDir(QStringLiteral("shipped")) + QLatin1Char('/');
    test_env::writeFile(shipped + QStringLiteral("regexp.txt"), "exp_http_link ^shipped$\n");
    ProgramFolder f = folder();
    f.shippedDirs = {shipped};

    // A file is found in the shipped folder, so no warning is logged.
    window = std::make_unique<Tfrm_main>(Tfrm_main::Options{f, {}});
    EXPECT_EQ(window->LinkPatternTable->entries(), QStringList{QStringLiteral("exp_http_link ^shipped$")});
    EXPECT_TRUE(window->m_log->toPlainText().isEmpty());
    shutDown();

    // The user's file is written only after the first window is shut down, and the next window
    // built from the same folder takes it instead of the shipped one.
    test_env::writeFile(programDir + QStringLiteral("regexp.txt"), "exp_http_link ^own$\n");
    window = std::make_unique<Tfrm_main>(Tfrm_main::Options{f, {}});
    EXPECT_EQ(window->LinkPatternTable->entries(), QStringList{QStringLiteral("exp_http_link ^own$")});
}

TEST_F(LinkHandlers, TypedAndCopiedLinksOfTheServiceAreRecognised)
{
    // All four kinds are switched on and video links off, so the sniffed kinds equal
    // allKindsSorted() and the clipboard results are places in that list.
    writeIni("[Main]\nsniff rutube links=1\nsniff http links=1\nsniff rtmp links=1\nsniff xml links=1\n"
             "sniff rutube video links=0\n");
    open();
    // The start-up log is kept so that later checks catch only lines that classification adds.
    const QStringList startLog = logLines(*window);
    // Typed links: the index in the table (track page, HTTP, RTMP, descriptor);
    // copied ones: the position in the sorted kinds (http, rtmp, rutube, xml).
    const struct {
        // The leading " \r\n" and trailing newline cases still match, so surrounding whitespace is
        // trimmed. A link followed by a second line, an upper-case scheme and an empty string all
        // give -1 both ways.
        QString text;
        int typed;
        int clipboard;
    } cases[] = {
        {kTrackPage, 0, 2},
        {QStringLiteral(" \r\n") + kTrackPage + QStringLiteral("\n"), 0, 2},
        {kMediaFile, 1, 0},
        {kRtmpStream, 2, 1},
        {kDescriptor, 3, 3},
        {kTrackPage + QStringLiteral("\nmore text"), -1, -1},
        {QStringLiteral("HTTP://rutube.ru/tracks/1234567.html?v=0fb4c3d2"), -1, -1},
        {QString(), -1, -1},
    };
    // Outside debug mode both classifiers leave the log unchanged whatever they return.
    for (const auto& c : cases) {
        EXPECT_EQ(window->Check_is_link(c.text), c.typed) << c.text.toStdString();
        EXPECT_EQ(window->Check_is_clipboard_link(c.text), c.clipboard) << c.text.toStdString();
    }
    // No debug mode: nothing beyond the start-up warning.
    EXPECT_EQ(logLines(*window), startLog);

    // Nothing sniffed: no copied text is a link, and nothing is logged even in debug mode.
    AppSettings.debug_mode = true;
    // Emptying SniffedKinds directly makes every copied text -1, and nothing is logged even with
    // debug_mode turned on.
    window->SniffedKinds->clear();
    for (const auto& c : cases)
        EXPECT_EQ(window->Check_is_clipboard_link(c.text), -1) << c.text.toStdString();
    EXPECT_EQ(logLines(*window), startLog);
}

TEST_F(LinkHandlers, DebugModeLogsThreeLinesForEachMatch)
{
    // A '%' in the subject or the expression is no format character.
    test_env::writeFile(programDir + QStringLiteral("regexp.txt"),
                        "exp_rutube_link_v ^nothing$\nexp_xml_link ^50% off$\n");
    // "debug mode" is read from the [Other] section, and XML is the only sniffed kind, so a copied
    // match reports 0.
    writeIni("[Other]\ndebug mode=1\n[Main]\nsniff xml links=1\n");
    open();

    // Typed, "50% off" matches the second line of the file, index 1.
    EXPECT_EQ(window->Check_is_link(QStringLiteral("50% off")), 1);
    EXPECT_EQ(window->Check_is_clipboard_link(QStringLiteral("50% off")), 0);
    // Each match writes three lines: the result, the subject and the expression. The typed form
    // wraps the expression in "RegEx: <...>", while the clipboard form writes it bare. The '%'
    // comes through unchanged in both.
    EXPECT_EQ(logLines(*window), (QStringList{QStringLiteral("DEBUG: Check_link() regexp result: <1>"),
                                             QStringLiteral("Subject: <50% off>"),
                                             QStringLiteral("RegEx: <^50% off$>"),
                                             QStringLiteral("DEBUG: Check_is_clipboard_link() regexp result: <0>"),
                                             QStringLiteral("Subject: <50% off>"), QStringLiteral("^50% off$")}));

    // No match, no line.
    window->m_log->clear();
    // Both calls return -1, and the emptied log stays empty.
    EXPECT_EQ(window->Check_is_link(QStringLiteral("49% off")), -1);
    EXPECT_EQ(window->Check_is_clipboard_link(QStringLiteral("49% off")), -1);
    EXPECT_TRUE(window->m_log->toPlainText().isEmpty());
}

TEST_F(LinkHandlers, ASniffedKindWithoutAnEntryIsAnErrorUnlessAnEarlierKindMatched)
{
    // The table has an HTTP entry only, while the ini below also sniffs XML.
    test_env::writeFile(programDir + QStringLiteral("regexp.txt"), "exp_http_link ^http$\n");
    writeIni("[Main]\nsniff http links=1\nsniff xml links=1\n");
    open();
    // "http" matches the HTTP kind, so the XML kind, which has no entry, is never reached.
    EXPECT_EQ(window->Check_is_clipboard_link(QStringLiteral("http")), 0);
    // "xml" fails the HTTP entry and reaches the XML kind, whose missing entry throws AppError
    // instead of returning -1.
    EXPECT_THROW(window->Check_is_clipboard_link(QStringLiteral("xml")), AppError);
    // Typed links see only the table: the missing kind is simply not recognised.
    EXPECT_EQ(window->Check_is_link(QStringLiteral("xml")), -1);
}

TEST_F(LinkHandlers, ClipboardCheckBoxesKeepTheSniffedKindsEqualToTheSettings)
{
    // With video links off, no kind is sniffed at the start, so each click below adds exactly one.
    writeIni("[Main]\nsniff rutube video links=0\n");
    open();
    window->show();
    ASSERT_TRUE(window->SniffedKinds->isEmpty());
    // Each row ties a box's object name to the setting it drives and to the kind it adds to
    // SniffedKinds.
    const struct {
        const char* box;
        const bool* setting;
        QLatin1String kind;
    } boxes[] = {
        {"chk_sniff_rutube", &AppSettings.sniff_rutube_links, kKindRutubeLink},
        {"chk_sniff_http", &AppSettings.sniff_http_links, kKindHttpLink},
        {"chk_sniff_rtmp", &AppSettings.sniff_rtmp_links, kKindRtmpLink},
        {"chk_sniff_xml", &AppSettings.sniff_xml_links, kKindXmlLink},
    };
    // The settings tab and its main page must be current for the boxes to be visible and take
    // clicks.
    window->pgc->setCurrentWidget(window->ts_settings);
    window->pgc_settings->setCurrentWidget(window->ts_main);
    QCoreApplication::processEvents();  // lay the page out before clicking on it
    for (const auto& b : boxes) {
        QCheckBox* box = control<QCheckBox>(b.box);
        ASSERT_NE(box, nullptr);
        clickBox(box);
        EXPECT_TRUE(*b.setting) << b.box;
        EXPECT_TRUE(window->SniffedKinds->contains(b.kind)) << b.box;
    }
    // After all four clicks the kinds come out sorted, not in the order they were clicked.
    EXPECT_EQ(window->SniffedKinds->names(), allKindsSorted());

    // Unchecking a box removes only its kind. Checking it again gives back the full sorted list,
    // so re-adding a kind does not move it to the end.
    for (const auto& b : boxes) {
        QCheckBox* box = control<QCheckBox>(b.box);
        clickBox(box);
        EXPECT_FALSE(*b.setting) << b.box;
        EXPECT_FALSE(window->SniffedKinds->contains(b.kind)) << b.box;
        clickBox(box);
        EXPECT_TRUE(*b.setting) << b.box;
        EXPECT_EQ(window->SniffedKinds->names(), allKindsSorted()) << b.box;
    }

    // A state set by the program counts as a click.
    window->chk_sniff_rtmp->setChecked(false);
    // setChecked(false) from code updates both the setting and the sniffed kinds.
    EXPECT_FALSE(AppSettings.sniff_rtmp_links);
    EXPECT_EQ(window->SniffedKinds->names(), (QStringList{kKindHttpLink, kKindRutubeLink, kKindXmlLink}));
}

// Today's video links: their box works like the others while the pattern table
// has their line; a pattern file from before them has none, and then the kind
// is not sniffed (copying would only log the missing expression's error), while
// the switch keeps what the user set.
TEST_F(LinkHandlers, TheVideoLinkBoxSniffsOnlyWhatThePatternTableKnows)
{
    const QString video = QStringLiteral("https://rutube.ru/video/0123456789abcdef0123456789abcdef/");
    open();
    // Video sniffing is on by default, whether read from the box or from the setting.
    EXPECT_TRUE(window->chk_sniff_rutube_video->isChecked() || AppSettings.sniff_rutube_video_links);
    // The default table has the video line, so the video kind is sniffed on its own.
    EXPECT_EQ(window->SniffedKinds->names(), QStringList{kKindRutubeVideo});
    EXPECT_EQ(window->Check_is_clipboard_link(video), 0);
    // setChecked(true) is called first so that the next call is a real change, because a box emits
    // a signal only when its state changes.
    window->chk_sniff_rutube_video->setChecked(true);
    window->chk_sniff_rutube_video->setChecked(false);
    EXPECT_FALSE(AppSettings.sniff_rutube_video_links);
    EXPECT_TRUE(window->SniffedKinds->isEmpty());
    EXPECT_EQ(window->Check_is_clipboard_link(video), -1);
    shutDown();

    // This pattern file has no video line.
    test_env::writeFile(programDir + QStringLiteral("regexp.txt"), "exp_http_link ^http$\n");
    writeIni("[Main]\nsniff http links=1\n");
    open();
    // The video switch is still on, but the kind is not sniffed because the table lacks its line.
    EXPECT_TRUE(AppSettings.sniff_rutube_video_links);
    EXPECT_EQ(window->SniffedKinds->names(), QStringList{kKindHttpLink});
    // Checked, -1 comes back without a throw, because the kind is not in SniffedKinds at all.
    EXPECT_EQ(window->Check_is_clipboard_link(video), -1);  // no error either
    // Switching the box off and on again sets the setting but does not add the kind.
    window->chk_sniff_rutube_video->setChecked(false);
    window->chk_sniff_rutube_video->setChecked(true);
    EXPECT_TRUE(AppSettings.sniff_rutube_video_links);
    EXPECT_EQ(window->SniffedKinds->names(), QStringList{kKindHttpLink});
}

// Lists of videos are off until asked for (a copied channel is hundreds of
// downloads); on, they are sniffed while the pattern table has their line.
TEST_F(LinkHandlers, TheListBoxIsOffByDefaultAndSniffsOnlyWhatThePatternTableKnows)
{
    const QString playlist = QStringLiteral("https://rutube.ru/plst/308547/");
    // Video links are switched off, so the playlist can only be recognised through the list kind.
    writeIni("[Main]\nsniff rutube video links=0\n");
    open();
    // Both the box and the setting are off by default, and a copied playlist gives -1.
    EXPECT_FALSE(window->chk_sniff_rutube_list->isChecked());
    EXPECT_FALSE(AppSettings.sniff_rutube_list_links);
    EXPECT_EQ(window->Check_is_clipboard_link(playlist), -1);
    // Checking the box makes the list kind the only sniffed kind, at place 0.
    window->chk_sniff_rutube_list->setChecked(true);
    EXPECT_TRUE(AppSettings.sniff_rutube_list_links);
    EXPECT_EQ(window->SniffedKinds->names(), QStringList{kKindRutubeList});
    EXPECT_EQ(window->Check_is_clipboard_link(playlist), 0);
    shutDown();

    // This table has only an HTTP line, so the list kind cannot be sniffed even though its switch
    // is still on.
    test_env::writeFile(programDir + QStringLiteral("regexp.txt"), "exp_http_link ^http$\n");
    open();
    EXPECT_TRUE(AppSettings.sniff_rutube_list_links);
    EXPECT_TRUE(window->SniffedKinds->isEmpty());
    EXPECT_EQ(window->Check_is_clipboard_link(playlist), -1);  // no error either
}
