// The download request through the window: classification, the save folder and
// the file name, the recent folders, the dispatch and its dead ends, the idle and
// busy states, Enter as the default key. Small shell scripts stand in for wget
// and rtmpdump; descriptors come from the fake service on 127.0.0.1.
#include "download/partial_file.h"
#include "download/queue_rows.h"
#include "fake_service.h"
#include "file_size_limit.h"
#include "qstring_printing.h"
#include "test_environment.h"
#include "wait_until.h"
#include "window/queue_table_model.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QItemSelectionModel>
#include <QTableView>

#include <functional>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kId = u"0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0"_s;
const QString kTrackPage = u"http://rutube.ru/tracks/1234567.html?v="_s + kId;
const QString kHttpLink = u"http://video-1-12.rutube.ru/vol3/movies/0f/b4/"_s + kId + u"-1.flv?e=1"_s;
const QString kRtmpAddress = u"rtmp://video-1-2.rutube.ru/rutube_vod_2/mp4:vol1/movies/ab/cd/"_s + kId + u".mp4?e=1"_s;

bool downloadRunning()
{
    return RunState.http_download_running || RunState.rtmp_download_running;
}

class RequestHandlers : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        toolsDir = test_env::freshDir(u"tools"_s) + u'/';
    }

    Tfrm_main& openWindow(const QByteArray& patterns = {})
    {
        if (!patterns.isEmpty())
            test_env::writeFile(programDir + u"regexp.txt"_s, patterns);
        open();
        collectLog();
        AppSettings.wget_binary = writeTool(u"wget"_s, "exit 0");
        AppSettings.rtmpdump_binary = writeTool(u"rtmpdump"_s, "exit 0");
        return *window;
    }

    // A stand-in tool: appends its arguments, one a line, to "$0.args" and a
    // line to "$0.runs", then runs `body`.
    QString writeTool(const QString& name, const QByteArray& body)
    {
        const QString path = toolsDir + name;
        test_env::writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\necho run >> \"$0.runs\"\n" + body +
                                      "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    static QStringList toolArguments(const QString& tool)
    {
        QString text = QString::fromUtf8(test_env::readFile(tool + u".args"_s));
        text.chop(1);
        return text.split(u'\n');
    }
    static int toolRuns(const QString& tool)
    {
        return static_cast<int>(test_env::readFile(tool + u".runs"_s).count("run\n"));
    }
    static QString outputFile(const QString& tool)
    {
        const QStringList arguments = toolArguments(tool);
        const qsizetype at = arguments.indexOf(u"-O"_s);
        return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
    }

    void press(const QString& link, const QString& saveName)
    {
        logged.clear();
        window->edt_ads->setText(link);
        window->edt_savename->setEditText(saveName);
        QTest::mouseClick(window->btn_download, Qt::LeftButton);
        // The service is asked off the window's thread.
        EXPECT_TRUE(waitUntil([this] { return !window->Resolving(); }));
    }

    void expectIdle() const
    {
        EXPECT_TRUE(window->btn_download->isEnabled());
        EXPECT_FALSE(window->btn_stop->isEnabled());
        EXPECT_FALSE(downloadRunning());
    }

    QStringList items() const
    {
        QStringList list;
        for (int i = 0; i < window->edt_savename->count(); ++i)
            list << window->edt_savename->itemText(i);
        return list;
    }
    void setItems(const QStringList& list) const
    {
        window->edt_savename->clear();
        window->edt_savename->addItems(list);
    }

    QString toolsDir;
};

TEST_F(RequestHandlers, LinksOfNoKnownKindChangeNothing)
{
    openWindow();
    const QStringList folders{saveDir + u"a/"_s, saveDir + u"b/"_s};
    QString noise;
    for (int i = 0; i < 200; ++i)
        noise += QChar(u'!' + (i * 37) % 90);
    for (const QString& link : QStringList{QString(), u"   "_s, noise, u"ftp://rutube.ru/tracks/12.html?v="_s + kId}) {
        SCOPED_TRACE(link.toStdString());
        setItems(folders);
        press(link, saveDir + u"b/clip"_s);
        EXPECT_EQ(logged, QStringList{u"[Error] Please, enter valid URL for downloading."_s});
        EXPECT_EQ(items(), folders);
        EXPECT_EQ(window->edt_savename->currentText(), saveDir + u"b/clip"_s);
        expectIdle();
    }
    AppSettings.language = 1;
    press(u"nothing"_s, saveDir);
    EXPECT_EQ(logged, QStringList{u"[Ошибка] Пожалуйста, укажите правильную ссылку для закачки."_s});
    EXPECT_EQ(toolRuns(AppSettings.wget_binary) + toolRuns(AppSettings.rtmpdump_binary), 0);
}

TEST_F(RequestHandlers, TheFolderGoesToTheTopOfTheRecentFoldersAndTheNameIsSettled)
{
    openWindow();
    AppSettings.debug_mode = true;
    const QString a = saveDir + u"a/"_s;
    const QString b = saveDir + u"b/"_s;
    const QString c = saveDir + u"c/"_s;
    const struct {
        const char* what;
        QString saveName;
        QStringList items;  // after the request
        QString field;      // the save field's text after the request
        QString name;       // the name settled
        QString output;     // the file written: wget writes its partial, output + ".part"
    } cases[] = {
        {"a listed folder and a file name", b + u"clip one.flv"_s, {b, a, c}, b, u"clip_one.flv"_s,
         b + u"clip_one.flv"_s},
        // Exact comparison: in another letter case the folder is new.
        {"a folder listed in another case", saveDir + u"B/x"_s, {saveDir + u"B/"_s, a, b, c}, saveDir + u"B/x"_s,
         u"x"_s, saveDir + u"B/x.flv"_s},
        // Mended: a bare name went to the hidden settings folder, which then
        // joined the recent folders.
        {"a bare file name: the default save folder", u"name"_s, {saveDir, a, b, c}, u"name"_s, u"name"_s,
         saveDir + u"name.flv"_s},
        {"a relative folder: below the default save folder", u"c/../b/./x"_s, {b, a, c}, b, u"x"_s,
         b + u"x.flv"_s},
        {"a folder alone: the name comes from the link", c, {c, a, b}, c, kId + u".flv"_s, c + kId + u".flv"_s},
        {"a taken name is never overwritten", b + u"taken.flv"_s, {b, a, c}, b, u"taken.flv"_s,
         b + u"taken (2).flv"_s},
    };
    QDir().mkpath(a);
    QDir().mkpath(b);
    QDir().mkpath(c);
    QDir().mkpath(saveDir + u"B/"_s);
    test_env::writeFile(b + u"taken.flv"_s, "precious");
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        setItems({a, b, c});
        press(kHttpLink, t.saveName);
        // Busy until the tool ends, with the list and the field as the request left them.
        EXPECT_FALSE(window->btn_download->isEnabled());
        EXPECT_TRUE(window->btn_stop->isEnabled());
        EXPECT_EQ(items(), t.items);
        EXPECT_EQ(window->edt_savename->currentText(), t.field);
        EXPECT_TRUE(logged.contains(u"DEBUG: Decide_naming(): "_s + t.name)) << logged.join(u'\n').toStdString();
        EXPECT_TRUE(logged.contains(u"DEBUG: Decide_download() Exa_num: 1 - exp_http_link "_s));
        ASSERT_TRUE(waitUntil([] { return !downloadRunning(); }));
        EXPECT_EQ(outputFile(AppSettings.wget_binary), t.output + u".part"_s);
        EXPECT_EQ(toolArguments(AppSettings.wget_binary).last(), kHttpLink);
        EXPECT_EQ(logged.last(), u"[*] Download complete."_s);
        // Complete: the partial has its final name.
        EXPECT_TRUE(QFileInfo(t.output).isFile());
        EXPECT_FALSE(QFileInfo::exists(t.output + u".part"_s));
        EXPECT_TRUE(logged.contains(u"[Filename] "_s + t.output)) << logged.join(u'\n').toStdString();
        expectIdle();
    }
    EXPECT_EQ(test_env::readFile(b + u"taken.flv"_s), QByteArray("precious"));
    EXPECT_FALSE(items().contains(programDir));
}

TEST_F(RequestHandlers, WithoutAFileNameNothingStarts)
{
    openWindow();
    // Mended: the target was the bare folder and wget wrote a hidden ".flv" there.
    const struct {
        const char* what;
        QString link;
        QString saveName;
    } cases[] = {
        {"no track id in the link, a folder alone", u"http://video-1-12.rutube.ru/vol3/movies/0f/b4/x-1.flv?e=1"_s,
         saveDir},
        {"a file name of blanks", kHttpLink, saveDir + u"  \t"_s},
        {"the extension alone", kHttpLink, saveDir + u" .flv"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        press(c.link, c.saveName);
        EXPECT_EQ(logged, QStringList{u"[Error] Error while trying to get filename"_s});
        expectIdle();
    }
    EXPECT_EQ(toolRuns(AppSettings.wget_binary), 0);
}

TEST_F(RequestHandlers, DispatchDeadEndsLogAnErrorAndReturnToIdle)
{
    // Entries that classify a link the dispatch cannot take: a track page
    // without a track id, kind names that are none of the four (one differs only
    // in case), and an RTMP entry behind the first one, which the RTMP start reads.
    openWindow(R"(exp_rutube_link_v ^http://noid\.test/tracks/(\d+)$
Exp_http_link ^http://case\.test/.+$
my_mirror ^http://mirror\.test/.+$
exp_rtmp_link ^\s*(rtmp://video-\d{1,3}-\d{1,3}\.rutube\.ru:?\d{0,5}/)(rutube_vod_\d{1,2}(?:/_definst_)?/|vod/|rutube/)(mp4:.+/([a-z0-9]+)\.mp4.+)$
exp_rtmp_link ^rtmp://second\.test/.+$
)");
    const struct {
        QString link;
        QString error;
    } cases[] = {
        // Mended, all of them: the window stayed busy without a word.
        {u"http://noid.test/tracks/123"_s, u"[Error] The link holds no track id."_s},
        {u"http://case.test/x.flv"_s,
         u"[Error] Links of the kind \"Exp_http_link\" cannot be downloaded. Check regexp.txt."_s},
        {u"http://mirror.test/x.flv"_s,
         u"[Error] Links of the kind \"my_mirror\" cannot be downloaded. Check regexp.txt."_s},
        {u"rtmp://second.test/vod/x"_s, u"[Error] The RTMP address does not fit the exp_rtmp_link pattern."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        press(c.link, saveDir + u"name"_s);
        ASSERT_FALSE(logged.isEmpty());
        EXPECT_EQ(logged.last(), c.error);
        expectIdle();
    }
    EXPECT_EQ(toolRuns(AppSettings.wget_binary) + toolRuns(AppSettings.rtmpdump_binary), 0);

    AppSettings.language = 1;
    press(u"http://noid.test/tracks/123"_s, saveDir + u"name"_s);
    EXPECT_EQ(logged.last(), u"[Ошибка] В ссылке нет идентификатора ролика."_s);
}

class DescriptorDispatch : public RequestHandlers {
protected:
    void SetUp() override
    {
        RequestHandlers::SetUp();
        if (const QString reason = FakeService::missingReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        test_env::unsetProxyVariables();
        ASSERT_TRUE(service.start()) << service.output().toStdString();
        openWindow();
        AppSettings.descriptor_host = service.host();
        AppSettings.site_host = service.host();
        AppSettings.get_name_timeout = 2;
    }

    FakeService service;
};

TEST_F(DescriptorDispatch, TheDescriptorsAddressGoesToTheToolOfItsScheme)
{
    const QString httpAddress = u"http://media.test/vol1/"_s + kId + u"-1.flv?e=1"_s;
    service.putDescriptor(kId, httpAddress);
    press(kTrackPage, saveDir);
    EXPECT_EQ(logged.first(), u"[HTTP] Checking link..."_s);
    ASSERT_TRUE(waitUntil([] { return !downloadRunning(); }));
    EXPECT_EQ(toolArguments(AppSettings.wget_binary).last(), httpAddress);
    EXPECT_EQ(outputFile(AppSettings.wget_binary), saveDir + kId + u".flv"_s + u".part"_s);
    EXPECT_EQ(service.requests().last(), u"GET /"_s + kId + u".xml "_s + AppSettings.user_agent);

    // A descriptor link: its own host is not asked, the descriptor host is.
    service.putDescriptor(kId, kRtmpAddress);
    press(u"http://bl.rutube.ru/"_s + kId + u".xml"_s, saveDir + u"stream"_s);
    EXPECT_EQ(logged.first(), u"[RTMP] Checking link..."_s);
    ASSERT_TRUE(waitUntil([] { return !downloadRunning(); }));
    const QStringList rtmpdump = toolArguments(AppSettings.rtmpdump_binary);
    EXPECT_EQ(rtmpdump.mid(rtmpdump.indexOf(u"--playpath"_s), 2),
              (QStringList{u"--playpath"_s, u"mp4:vol1/movies/ab/cd/"_s + kId + u".mp4?e=1"_s}));
    EXPECT_EQ(rtmpdump.mid(rtmpdump.indexOf(u"--flv"_s), 2), (QStringList{u"--flv"_s, saveDir + u"stream.flv.part"_s}));
    EXPECT_EQ(logged.last(), u"[*] Download complete."_s);

    // In Russian.
    AppSettings.language = 1;
    service.putDescriptor(kId, httpAddress);
    press(kTrackPage, saveDir);
    EXPECT_EQ(logged.first(), u"[HTTP] Проверка ссылки..."_s);
    ASSERT_TRUE(waitUntil([] { return !downloadRunning(); }));
    EXPECT_EQ(toolRuns(AppSettings.wget_binary), 2);
}

TEST_F(DescriptorDispatch, DeadEndsOfTheDescriptorReturnToIdle)
{
    const QString notFound = u"[Error] File is not found on remote server."_s;
    const struct {
        const char* what;
        QString address;  // empty: no descriptor at all
        QStringList lines;
    } cases[] = {
        {"no descriptor", {}, {notFound}},
        {"the service's placeholder", service.notFoundUrl(), {u"[HTTP] Checking link..."_s, notFound}},
        // An RTMP address the pattern table does not take (mended: it stayed busy).
        {"a foreign RTMP address", u"rtmp://elsewhere.test/app/x"_s,
         {u"[RTMP] Checking link..."_s, u"[Error] The RTMP address does not fit the exp_rtmp_link pattern."_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(service.root() + u"/"_s + kId + u".xml"_s);
        if (!c.address.isEmpty())
            service.putDescriptor(kId, c.address);
        press(kTrackPage, saveDir);
        EXPECT_EQ(logged, c.lines);
        expectIdle();
    }
    EXPECT_EQ(toolRuns(AppSettings.wget_binary) + toolRuns(AppSettings.rtmpdump_binary), 0);
}

TEST_F(DescriptorDispatch, DebugModeShowsTheDescriptor)
{
    AppSettings.debug_mode = true;
    const QByteArray body = FakeService::descriptorText(kRtmpAddress);
    service.putFile(kId + u".xml"_s, body);
    press(kTrackPage, saveDir);
    const QString rule(40, u'-');
    const QStringList expected = QStringList{
        u"DEBUG: Decide_download() Exa_num: 0 - exp_rutube_link_v "_s,
        u"DEBUG: Parse_xml() source code was successfully loaded, size: %1b"_s.arg(body.size()), rule}
        + QString::fromUtf8(body).split(u'\n') + QStringList{rule, u"[RTMP] Checking link..."_s};
    const qsizetype from = logged.indexOf(expected.first());
    ASSERT_GE(from, 0) << logged.join(u'\n').toStdString();
    EXPECT_EQ(logged.mid(from, expected.size()), expected);
    ASSERT_TRUE(waitUntil([] { return !downloadRunning(); }));
}

// While the service is asked, the window goes on answering: busy as during a
// download, Stop ends the wait at once. Both questions: a track's descriptor
// and a video's stream options.
TEST_F(DescriptorDispatch, StopEndsAResolutionAtOnceWhileTheWindowKeepsAnswering)
{
    AppSettings.get_name_timeout = 9;
    AppSettings.descriptor_host = service.stallHost();
    AppSettings.api_prefix = u"http://"_s + service.stallHost() + u"/api/"_s;
    const struct {
        const char* what;
        QString link;
    } cases[] = {
        {"track descriptor", kTrackPage},
        {"video stream options", u"https://rutube.ru/video/"_s + kId + u"/"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logged.clear();
        window->edt_ads->setText(c.link);
        window->edt_savename->setEditText(saveDir);
        QTest::mouseClick(window->btn_download, Qt::LeftButton);
        ASSERT_TRUE(window->Resolving());
        EXPECT_FALSE(window->btn_download->isEnabled());
        EXPECT_TRUE(window->btn_stop->isEnabled());

        // A 10 ms timer keeps ticking while the service is silent.
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, &timer, [&ticks] { ++ticks; });
        timer.start();
        QTest::qWait(400);
        timer.stop();
        EXPECT_GE(ticks, 10);
        ASSERT_TRUE(window->Resolving());

        QTest::mouseClick(window->btn_stop, Qt::LeftButton);
        EXPECT_FALSE(window->Resolving());
        ASSERT_FALSE(logged.isEmpty());
        EXPECT_EQ(logged.last(), u"[*] Operation was canceled."_s);
        expectIdle();
    }
    EXPECT_EQ(toolRuns(AppSettings.wget_binary) + toolRuns(AppSettings.ffmpeg_binary), 0);
}

TEST_F(DescriptorDispatch, AServiceThatDoesNotAnswerIsSaidBeforeTheNotFoundLine)
{
    AppSettings.descriptor_host = service.stallHost();
    for (const auto& [language, lines] :
         {std::pair{0, QStringList{u"[Error] The service did not answer within 2 seconds."_s,
                                   u"[Error] File is not found on remote server."_s}},
          std::pair{1, QStringList{u"[Ошибка] Сервис не ответил за 2 с."_s,
                                   u"[Ошибка] Файл не найден на удалённом сервере."_s}}}) {
        AppSettings.language = static_cast<std::uint8_t>(language);
        press(kTrackPage, saveDir);
        EXPECT_EQ(logged, lines);
        expectIdle();
    }
}

// The answer to a request that was stopped arrives while the next one runs:
// it must not start a tool, nor end the next one.
TEST_F(DescriptorDispatch, TheAnswerOfAStoppedRequestNeverReachesTheNextOne)
{
    const QString httpAddress = u"http://media.test/vol1/"_s + kId + u"-1.flv?e=1"_s;
    service.putDescriptor(kId, httpAddress);
    AppSettings.descriptor_host = service.stallHost();
    AppSettings.get_name_timeout = 1;  // the stalled fetch ends on its own soon
    logged.clear();
    window->edt_ads->setText(kTrackPage);
    window->edt_savename->setEditText(saveDir);
    QTest::mouseClick(window->btn_download, Qt::LeftButton);
    ASSERT_TRUE(window->Resolving());
    QTest::mouseClick(window->btn_stop, Qt::LeftButton);

    AppSettings.descriptor_host = service.host();
    press(kTrackPage, saveDir + u"second"_s);
    ASSERT_TRUE(waitUntil([] { return !downloadRunning(); }));
    // Long enough for the stalled fetch to have timed out and reported.
    QTest::qWait(3500);
    EXPECT_EQ(toolRuns(AppSettings.wget_binary), 1);
    EXPECT_EQ(outputFile(AppSettings.wget_binary), saveDir + u"second.flv"_s + u".part"_s);
    EXPECT_FALSE(logged.contains(u"[Error] File is not found on remote server."_s));
    EXPECT_FALSE(logged.contains(u"[Error] The service did not answer within 1 seconds."_s));
    expectIdle();
}

TEST_F(RequestHandlers, EnterPressesDownloadWhileItIsEnabled)
{
    openWindow();
    const QString go = toolsDir + u"go"_s;
    AppSettings.wget_binary =
        writeTool(u"wget"_s, "while [ ! -e \"" + go.toUtf8() + "\" ]; do sleep 0.01; done\nexit 0");
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    window->edt_ads->setFocus();
    QTest::keyClicks(window->edt_ads, kHttpLink);
    window->edt_savename->setEditText(saveDir);
    QTest::keyClick(window->edt_ads, Qt::Key_Return);
    ASSERT_TRUE(downloadRunning());
    EXPECT_FALSE(window->btn_download->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return toolRuns(AppSettings.wget_binary) == 1; }));
    // Busy: Enter does nothing.
    QTest::keyClick(window->edt_ads, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(window->edt_ads, Qt::Key_Return);
    test_env::writeFile(go, {});
    ASSERT_TRUE(waitUntil([] { return !downloadRunning(); }));
    EXPECT_EQ(toolRuns(AppSettings.wget_binary), 1);
    EXPECT_EQ(logged.count(u"[*] Downloading, plz wait..."_s), 1);

    // From the save field, with the keypad's Enter.
    QTest::keyClick(window->edt_savename->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(waitUntil([] { return !downloadRunning(); }));
    EXPECT_EQ(toolRuns(AppSettings.wget_binary), 2);

    // On the settings page the button is out of sight, and so out of reach.
    window->pgc->setCurrentWidget(window->ts_settings);
    QTest::keyClick(window->lbledt_player, Qt::Key_Return);
    QTest::keyClick(window->pgc, Qt::Key_Return);
    EXPECT_FALSE(downloadRunning());
    EXPECT_EQ(toolRuns(AppSettings.wget_binary), 2);
}

TEST_F(RequestHandlers, TheAutoDownloadTimerRequestsLikeTheButton)
{
    openWindow();
    ASSERT_TRUE(window->Request_download_hook);
    logged.clear();
    window->Request_download_hook(kHttpLink, saveDir + u"auto"_s);
    EXPECT_TRUE(downloadRunning());
    EXPECT_FALSE(window->btn_download->isEnabled());
    EXPECT_EQ(window->edt_savename->itemText(0), saveDir);
    ASSERT_TRUE(waitUntil([] { return !downloadRunning(); }));
    EXPECT_EQ(outputFile(AppSettings.wget_binary), saveDir + u"auto.flv"_s + u".part"_s);
}

// --- the download queue ---

class QueueHandlers : public RequestHandlers {
protected:
    void SetUp() override
    {
        RequestHandlers::SetUp();
        queueLinks = true;
    }

    // wget that notes the file it writes, one a line, then takes `seconds`.
    void slowWget(const char* seconds)
    {
        AppSettings.wget_binary = writeTool(
            u"wget"_s, QByteArray("while [ $# -gt 0 ]; do [ \"$1\" = -O ] && echo \"$2\" >> \"$0.files\"; shift; done\n"
                                  "sleep ") + seconds + "\nexit 0");
    }
    // The final name of each file wget was told to write (its partial).
    QStringList filesWritten() const
    {
        QString text = QString::fromUtf8(test_env::readFile(AppSettings.wget_binary + u".files"_s));
        text.chop(1);
        QStringList files = text.isEmpty() ? QStringList() : text.split(u'\n');
        for (QString& file : files) {
            EXPECT_TRUE(file.endsWith(u".part"_s)) << file.toStdString();
            file.chop(5);
        }
        return files;
    }
    // One column of the queue's table, top to bottom.
    QStringList column(QueueColumn which, int role = Qt::DisplayRole) const
    {
        const QAbstractItemModel* model = window->tbl_queue->model();
        QStringList list;
        for (int row = 0; row < model->rowCount(); ++row)
            list << model->index(row, int(which)).data(role).toString();
        return list;
    }
    QStringList states() const { return column(QueueColumn::State); }
    // queue.txt as the window leaves it: what it is still to write, written.
    QByteArray queueFile() const
    {
        if (window)
            window->Flush_queue_file();
        return test_env::readFile(programDir + u"queue.txt"_s);
    }
    int rows() const { return window->tbl_queue->model()->rowCount(); }
    static QString link(int n) { return kHttpLink + u"&n="_s + QString::number(n); }
    void select(int row) { window->tbl_queue->selectRow(row); }
    // Rows added to the selection as with Ctrl+click.
    void selectAlso(int row)
    {
        QItemSelectionModel* selection = window->tbl_queue->selectionModel();
        selection->select(window->tbl_queue->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static QByteArray queueLine(const char* state, int n, const QString& file, const char* message = "")
    {
        return state + QByteArray("\t") + link(n).toUtf8() + '\t' + file.toUtf8() + '\t' + message + '\n';
    }
    bool queueIdle() const
    {
        return !window->Download_busy() && window->downloadQueue().nextWaiting() == 0;
    }
};

TEST_F(QueueHandlers, LinksRequestedWhileBusyWaitTheirTurnAndRunInOrder)
{
    openWindow();
    slowWget("0.4");
    press(link(1), saveDir + u"one"_s);
    ASSERT_TRUE(window->Download_busy());
    // Download stays on while busy: it adds to the queue.
    EXPECT_TRUE(window->btn_download->isEnabled());
    press(link(2), saveDir + u"two"_s);
    press(link(3), saveDir + u"three"_s);
    EXPECT_EQ(logged.last(), u"[*] Added to the queue: "_s + link(3));
    EXPECT_EQ(states(), (QStringList{u"downloading"_s, u"waiting"_s, u"waiting"_s}));

    ASSERT_TRUE(waitUntil([this] { return filesWritten().size() == 3 && queueIdle(); }));
    EXPECT_EQ(filesWritten(), (QStringList{saveDir + u"one.flv"_s, saveDir + u"two.flv"_s, saveDir + u"three.flv"_s}));
    EXPECT_EQ(states(), (QStringList{u"done"_s, u"done"_s, u"done"_s}));
    // Kept in the program folder as it went.
    const QByteArray file = queueFile();
    EXPECT_EQ(file.count("\ndone\t"), 3) << file.toStdString();
    // Each entry keeps the file its run wrote.
    EXPECT_TRUE(file.contains((u"\t"_s + saveDir + u"two.flv\t"_s).toUtf8())) << file.toStdString();
}

// A link asked for again while its entry waits or runs (pressed, copied,
// handed over) is not a second download: the log names the entry it has. Once
// that entry has ended, the link may be downloaded again.
TEST_F(QueueHandlers, ALinkAlreadyWaitingOrRunningIsNotQueuedTwice)
{
    openWindow();
    slowWget("0.5");
    press(link(1), saveDir + u"one"_s);
    press(link(2), saveDir + u"two"_s);
    ASSERT_EQ(states(), (QStringList{u"downloading"_s, u"waiting"_s}));

    const struct {
        int n;
        QString said;
    } cases[] = {
        {1, u"[*] Already in the queue (entry 1, one.flv): "_s + link(1)},
        {2, u"[*] Already in the queue (entry 2, two): "_s + link(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        press(link(c.n), saveDir + u"again"_s);
        EXPECT_EQ(logged.last(), c.said);
        logged.clear();
        const TakenLinks taken = window->Take_links({link(c.n)});
        EXPECT_EQ(taken.already, 1);
        EXPECT_EQ(taken.queued, 0);
        EXPECT_EQ(logged.last(), c.said);
        EXPECT_EQ(rows(), 2);
    }
    ASSERT_TRUE(waitUntil([this] { return queueIdle(); }));
    press(link(1), saveDir + u"again"_s);
    ASSERT_TRUE(waitUntil([this] { return queueIdle() && states().size() == 3; }));
    EXPECT_EQ(filesWritten(), (QStringList{saveDir + u"one.flv"_s, saveDir + u"two.flv"_s, saveDir + u"again.flv"_s}));
}

TEST_F(QueueHandlers, StopCancelsTheEntryAndHaltsTheQueueUntilDownload)
{
    openWindow();
    slowWget("30");
    press(link(1), saveDir + u"one"_s);
    press(link(2), saveDir + u"two"_s);
    ASSERT_TRUE(waitUntil([this] { return filesWritten().size() == 1; }));
    QTest::mouseClick(window->btn_stop, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return states().value(0) == u"cancelled"_s; }));
    QTest::qWait(300);
    EXPECT_EQ(states(), (QStringList{u"cancelled"_s, u"waiting"_s}));
    EXPECT_FALSE(window->Download_busy());
    EXPECT_EQ(filesWritten().size(), 1);

    // Download goes on with the next waiting entry; the new link waits after it.
    press(link(3), saveDir + u"three"_s);
    ASSERT_TRUE(waitUntil([this] { return filesWritten().size() == 2; }));
    EXPECT_EQ(filesWritten().last(), saveDir + u"two.flv"_s);
    EXPECT_EQ(states(), (QStringList{u"cancelled"_s, u"downloading"_s, u"waiting"_s}));
    QTest::mouseClick(window->btn_stop, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !window->Download_busy(); }));
}

// Stop keeps what an entry downloaded, for Retry; Remove takes it away, also
// from the entry under way, and never leaves a file under the final name.
TEST_F(QueueHandlers, RemoveTakesAnUnfinishedEntrysPartialWithItAndStopKeepsIt)
{
    openWindow();
    AppSettings.wget_binary = writeTool(
        u"wget"_s, "while [ $# -gt 0 ]; do [ \"$1\" = -O ] && out=\"$2\" && echo \"$2\" >> \"$0.files\"; shift; done\n"
                   "printf half > \"$out\"\nexec sleep 30");
    const auto begun = [](const QString& name) { return QFileInfo(name + u".part"_s).size() == 4; };
    press(link(1), saveDir + u"one"_s);
    press(link(2), saveDir + u"two"_s);
    ASSERT_TRUE(waitUntil([&] { return begun(saveDir + u"one.flv"_s); }));
    QTest::mouseClick(window->btn_stop, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return states().value(0) == u"cancelled"_s; }));
    EXPECT_EQ(test_env::readFile(saveDir + u"one.flv.part"_s), "half");

    // Retry goes on from it, in the same file.
    select(0);
    QTest::mouseClick(window->btn_queue_retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return toolRuns(AppSettings.wget_binary) == 2; }));
    EXPECT_EQ(outputFile(AppSettings.wget_binary), saveDir + u"one.flv.part"_s);
    EXPECT_TRUE(toolArguments(AppSettings.wget_binary).contains(u"-c"_s));
    QTest::mouseClick(window->btn_stop, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return states().value(0) == u"cancelled"_s; }));

    // The stopped entry removed: its partial goes.
    select(0);
    QTest::mouseClick(window->btn_queue_remove, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(saveDir + u"one.flv.part"_s));

    // The entry under way removed: stopped, and its partial goes once the tool has.
    press(link(3), saveDir + u"three"_s);
    ASSERT_TRUE(waitUntil([&] { return begun(saveDir + u"two.flv"_s); }));
    select(0);
    QTest::mouseClick(window->btn_queue_remove, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(saveDir + u"two.flv.part"_s); }));
    ASSERT_TRUE(waitUntil([&] { return begun(saveDir + u"three.flv"_s); }));
    EXPECT_EQ(states(), QStringList{u"downloading"_s});
    QTest::mouseClick(window->btn_stop, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !window->Download_busy(); }));
    EXPECT_EQ(QDir(saveDir).entryList(QDir::Files), QStringList{u"three.flv.part"_s});
}

// The list's buttons: order, retry, remove, clear; a queue left by a program
// that ended mid-download goes on at the next start; a damaged one is set aside.
TEST_F(QueueHandlers, TheListsButtonsAndTheFileAcrossStarts)
{
    test_env::writeFile(programDir + u"queue.txt"_s,
                        "kovinta queue 1\n"
                        "failed\t" + link(1).toUtf8() + "\t" + (saveDir + u"one"_s).toUtf8() + "\t[Error] x\n"
                        "cancelled\t" + link(2).toUtf8() + "\t" + (saveDir + u"two"_s).toUtf8() + "\t\n"
                        "done\t" + link(3).toUtf8() + "\t" + (saveDir + u"three"_s).toUtf8() + "\t\n");
    openWindow();
    slowWget("0");
    EXPECT_EQ(states(), (QStringList{u"failed: x"_s, u"cancelled"_s, u"done"_s}));
    EXPECT_EQ(window->pgc->tabText(2), u"Queue"_s);

    select(1);
    QTest::mouseClick(window->btn_queue_up, Qt::LeftButton);
    EXPECT_EQ(column(QueueColumn::Link).value(0), link(2));
    // The moved entry stays selected: Up again would move it on.
    EXPECT_EQ(window->tbl_queue->currentIndex().row(), 0);
    EXPECT_EQ(window->tbl_queue->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(window->tbl_queue->selectionModel()->isRowSelected(0));
    select(2);
    QTest::mouseClick(window->btn_queue_remove, Qt::LeftButton);
    EXPECT_EQ(rows(), 2);
    select(0);
    QTest::mouseClick(window->btn_queue_retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return queueIdle() && states().value(0) == u"done"_s; }));
    EXPECT_EQ(filesWritten(), QStringList{saveDir + u"two.flv"_s});
    // Clear done takes the done entries only: a failed one stays for Retry.
    EXPECT_EQ(states(), (QStringList{u"done"_s, u"failed: x"_s}));
    QTest::mouseClick(window->btn_queue_clear, Qt::LeftButton);
    EXPECT_EQ(states(), QStringList{u"failed: x"_s});
    EXPECT_EQ(column(QueueColumn::Link), QStringList{link(1)});
    EXPECT_TRUE(queueFile().contains("\nfailed\t"));
    shutDown();

    // Ended mid-download: it starts again at the next start.
    test_env::writeFile(programDir + u"queue.txt"_s, "kovinta queue 1\ndownloading\t" + link(4).toUtf8() + "\t" +
                                                          (saveDir + u"four"_s).toUtf8() + "\t\n");
    openWindow();
    slowWget("0");
    ASSERT_TRUE(waitUntil([this] { return states() == QStringList{u"done"_s}; }));
    EXPECT_EQ(filesWritten().last(), saveDir + u"four.flv"_s);
    EXPECT_FALSE(toolArguments(AppSettings.wget_binary).contains(u"-c"_s));
    shutDown();

    // Its file begun: wget goes on in that very partial.
    {
        QString error;
        const auto begun = PartialFile::reserve(saveDir + u"five.flv"_s, link(5), PartialKind::File, &error);
        ASSERT_TRUE(begun) << error.toStdString();
        test_env::writeFile(begun->partialPath(), "the first half");
    }
    test_env::writeFile(programDir + u"queue.txt"_s, "kovinta queue 1\ndownloading\t" + link(5).toUtf8() + "\t" +
                                                          (saveDir + u"five.flv"_s).toUtf8() + "\t\n");
    openWindow();
    slowWget("0");
    ASSERT_TRUE(waitUntil([this] { return states() == QStringList{u"done"_s}; }));
    EXPECT_EQ(filesWritten().last(), saveDir + u"five.flv"_s);
    EXPECT_TRUE(toolArguments(AppSettings.wget_binary).contains(u"-c"_s));
    EXPECT_FALSE(QFile::exists(saveDir + u"five (2).flv"_s));
    shutDown();

    // Damaged: set aside, said, and the window runs.
    test_env::writeFile(programDir + u"queue.txt"_s, "not a queue\n");
    logged.clear();
    openWindow();
    EXPECT_TRUE(QFile::exists(programDir + u"queue.txt.damaged"_s));
    EXPECT_EQ(states(), QStringList());
    const QString log = window->m_log->toPlainText();
    EXPECT_TRUE(log.contains(u"[Warning] The queue file was damaged; it was set aside as "_s + programDir +
                             u"queue.txt.damaged."_s))
        << log.toStdString();
}

// A waiting entry runs with the settings it was queued with, kept in the
// queue file across starts; the machine's own (here the user agent) are those
// of the moment it starts.
TEST_F(QueueHandlers, AnEntryRunsWithTheSettingsItWasQueuedWithAcrossStarts)
{
    openWindow();
    // Notes each run's tries and user agent, one run a line.
    const auto noteRuns = [this] {
        AppSettings.wget_binary = writeTool(
            u"wget"_s, "while [ $# -gt 0 ]; do case \"$1\" in --tries) t=$2;; --user-agent) a=$2;; esac; shift; done\n"
                       "echo \"$t $a\" >> \"$0.seen\"\nsleep 0.4\nexit 0");
    };
    noteRuns();
    const auto seen = [] { return QString::fromUtf8(test_env::readFile(AppSettings.wget_binary + u".seen"_s)); };
    AppSettings.tries = 2;
    AppSettings.user_agent = u"A1"_s;
    press(link(1), saveDir + u"one"_s);
    ASSERT_TRUE(window->Download_busy());
    AppSettings.tries = 3;
    press(link(2), saveDir + u"two"_s);
    AppSettings.tries = 7;
    AppSettings.user_agent = u"A2"_s;
    ASSERT_TRUE(waitUntil([this] { return queueIdle() && states() == QStringList{u"done"_s, u"done"_s}; }));
    EXPECT_EQ(seen(), u"2 A1\n3 A2\n"_s);
    shutDown();

    // Written out with its settings; read back by the next start.
    test_env::writeFile(programDir + u"queue.txt"_s, "kovinta queue 2\nwaiting\t" + link(3).toUtf8() + "\t" +
                                                          (saveDir + u"three"_s).toUtf8() + "\t\ttries=5\n");
    openWindow();
    noteRuns();
    AppSettings.tries = 7;
    AppSettings.user_agent = u"A2"_s;
    ASSERT_TRUE(waitUntil([this] { return queueIdle() && states() == QStringList{u"done"_s}; }));
    EXPECT_EQ(seen(), u"2 A1\n3 A2\n5 A2\n"_s);
    EXPECT_TRUE(queueFile().contains(" tries=5\n"));
}

// Paused, the queue lets the entry under way finish and starts no other, also
// after a restart, until it is started again.
TEST_F(QueueHandlers, PauseLetsTheRunningEntryFinishAndHoldsTheRestAcrossStarts)
{
    openWindow();
    slowWget("0.3");
    press(link(1), saveDir + u"one"_s);
    press(link(2), saveDir + u"two"_s);
    QTest::mouseClick(window->btn_queue_pause, Qt::LeftButton);
    EXPECT_TRUE(window->Queue_paused());
    EXPECT_EQ(window->btn_queue_pause->text(), u"Start queue"_s);
    EXPECT_EQ(logged.last(), u"[*] The queue is paused: no new download starts until Start queue."_s);
    ASSERT_TRUE(waitUntil([this] { return !window->Download_busy(); }));
    QTest::qWait(100);  // the queue's next turn, had it one
    EXPECT_EQ(states(), (QStringList{u"done"_s, u"waiting"_s}));
    EXPECT_TRUE(queueFile().startsWith("kovinta queue 2\npaused\n"));
    // A link asked for now waits too.
    press(link(3), saveDir + u"three"_s);
    EXPECT_EQ(logged.last(), u"[*] Added to the queue: "_s + link(3));
    shutDown();

    openWindow();
    slowWget("0");
    EXPECT_TRUE(window->Queue_paused());
    EXPECT_EQ(window->btn_queue_pause->text(), u"Start queue"_s);
    EXPECT_TRUE(window->m_log->toPlainText().contains(u"[*] The queue is paused; Start queue goes on with it."_s));
    QTest::qWait(100);
    EXPECT_EQ(states(), (QStringList{u"done"_s, u"waiting"_s, u"waiting"_s}));

    QTest::mouseClick(window->btn_queue_pause, Qt::LeftButton);
    EXPECT_FALSE(window->Queue_paused());
    EXPECT_EQ(window->btn_queue_pause->text(), u"Pause queue"_s);
    ASSERT_TRUE(waitUntil([this] { return queueIdle() && states() == QStringList(3, u"done"_s); }));
    EXPECT_EQ(filesWritten(), (QStringList{saveDir + u"one.flv"_s, saveDir + u"two.flv"_s, saveDir + u"three.flv"_s}));
    EXPECT_FALSE(queueFile().contains("paused"));
}

// Pause now stops the entry under way; it keeps its partial, waits, and goes
// on from it (wget -c) when the queue starts again.
TEST_F(QueueHandlers, PauseNowStopsTheRunningEntryWhichGoesOnFromItsPartial)
{
    openWindow();
    AppSettings.wget_binary = writeTool(
        u"wget"_s, "c=0; for a; do [ \"$a\" = -c ] && c=1; done\n"
                   "while [ $# -gt 0 ]; do [ \"$1\" = -O ] && o=$2; shift; done\n"
                   "if [ $c = 1 ]; then echo rest >> \"$o\"; exit 0; fi\n"
                   "echo half > \"$o\"\nexec sleep 600");
    const QString partial = saveDir + u"one.flv.part"_s;
    press(link(1), saveDir + u"one"_s);
    ASSERT_TRUE(waitUntil([&] { return test_env::readFile(partial) == "half\n"; }));
    QTest::mouseClick(window->btn_queue_pause_now, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !window->Download_busy() && states() == QStringList{u"waiting"_s}; }));
    EXPECT_TRUE(window->Queue_paused());
    EXPECT_EQ(test_env::readFile(partial), "half\n");
    EXPECT_FALSE(QFile::exists(saveDir + u"one.flv"_s));

    QTest::mouseClick(window->btn_queue_pause, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return queueIdle() && states() == QStringList{u"done"_s}; }));
    EXPECT_TRUE(toolArguments(AppSettings.wget_binary).contains(u"-c"_s));
    EXPECT_EQ(test_env::readFile(saveDir + u"one.flv"_s), "half\nrest\n");
    EXPECT_FALSE(QFile::exists(saveDir + u"one (2).flv"_s));
}

// The table: each entry's name (its file's, else its link), its state in
// words, the running one's gauge and amounts, and its link in a column and as
// the name's tooltip; in either language.
TEST_F(QueueHandlers, TheTableShowsEachEntryByNameStateProgressAndLink)
{
    test_env::writeFile(programDir + u"queue.txt"_s,
                        "kovinta queue 1\n" + queueLine("done", 1, saveDir + u"one.flv"_s) +
                            queueLine("failed", 2, saveDir + u"two.flv"_s,
                                      "[Error] Some errors were detected. Code: 8") +
                            queueLine("cancelled", 3, saveDir + u"three.flv"_s) +
                            queueLine("waiting", 4, saveDir + u"four"_s) + queueLine("waiting", 5, saveDir));
    openWindow();
    AppSettings.wget_binary = writeTool(u"wget"_s, "echo 'Length: 1048576 (1.0M) [video/x-flv]'\n"
                                                    "echo '   512K .......... .......... 50% 1.0M 1s'\n"
                                                    "exec sleep 30");
    ASSERT_TRUE(waitUntil([this] { return column(QueueColumn::Progress).value(3) == u"50%"_s; }));

    EXPECT_EQ(column(QueueColumn::Name),
              (QStringList{u"one.flv"_s, u"two.flv"_s, u"three.flv"_s, u"four.flv"_s, link(5)}));
    EXPECT_EQ(column(QueueColumn::Link), (QStringList{link(1), link(2), link(3), link(4), link(5)}));
    EXPECT_EQ(column(QueueColumn::Name, Qt::ToolTipRole), column(QueueColumn::Link));
    EXPECT_EQ(states(), (QStringList{u"done"_s, u"failed: Some errors were detected. Code: 8"_s, u"cancelled"_s,
                                     u"downloading"_s, u"waiting"_s}));
    EXPECT_EQ(column(QueueColumn::Size), (QStringList{{}, {}, {}, u"0.50 MB of 1.00 MB"_s, {}}));
    EXPECT_EQ(column(QueueColumn::Progress, QueueTableModel::PercentRole), (QStringList{{}, {}, {}, u"50"_s, {}}));
    const QAbstractItemModel* model = window->tbl_queue->model();
    EXPECT_EQ(model->headerData(int(QueueColumn::Name), Qt::Horizontal).toString(), u"Name"_s);

    // A progress line redraws the running row, and nothing else.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy layout(model, &QAbstractItemModel::layoutChanged);
    window->doscomNewLine(u"   768K .......... .......... 75% 1.0M 1s"_s, otEntireLine);
    EXPECT_EQ(column(QueueColumn::Progress).value(3), u"75%"_s);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 3);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 3);
    EXPECT_EQ(reset.size() + layout.size(), 0);

    window->cb_lngChange(1);
    EXPECT_EQ(states(), (QStringList{u"готово"_s, u"не удалось: Some errors were detected. Code: 8"_s,
                                     u"отменено"_s, u"закачка"_s, u"ждёт"_s}));
    EXPECT_EQ(column(QueueColumn::Size).value(3), u"0.75 MB из 1.00 MB"_s);
    EXPECT_EQ(model->headerData(int(QueueColumn::Name), Qt::Horizontal).toString(), u"Название"_s);
    EXPECT_EQ(window->btn_queue_clear->text(), u"Убрать готовые"_s);
    EXPECT_EQ(window->tbl_queue->accessibleName(), u"Очередь закачек"_s);
    QTest::mouseClick(window->btn_stop, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !window->Download_busy(); }));
}

// Remove and Retry act on every selected entry: Remove takes an unfinished
// entry's partial with it and leaves a done one's file; Retry runs the failed
// and cancelled ones again and leaves a done one done.
TEST_F(QueueHandlers, RemoveAndRetryActOnEverySelectedEntry)
{
    QString partial;
    {
        QString error;
        const auto begun = PartialFile::reserve(saveDir + u"two.flv"_s, link(2), PartialKind::File, &error);
        ASSERT_TRUE(begun) << error.toStdString();
        partial = begun->partialPath();
        test_env::writeFile(partial, "half");
    }
    test_env::writeFile(saveDir + u"three.flv"_s, "whole");
    test_env::writeFile(programDir + u"queue.txt"_s,
                        "kovinta queue 1\n" + queueLine("failed", 1, saveDir + u"one.flv"_s, "[Error] x") +
                            queueLine("cancelled", 2, saveDir + u"two.flv"_s) +
                            queueLine("done", 3, saveDir + u"three.flv"_s) +
                            queueLine("failed", 4, saveDir + u"four.flv"_s, "[Error] y") +
                            queueLine("done", 5, saveDir + u"five.flv"_s));
    openWindow();
    slowWget("0");
    EXPECT_EQ(window->tbl_queue->selectionMode(), QAbstractItemView::ExtendedSelection);

    select(1);
    selectAlso(2);
    QTest::mouseClick(window->btn_queue_remove, Qt::LeftButton);
    EXPECT_EQ(column(QueueColumn::Link), (QStringList{link(1), link(4), link(5)}));
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_EQ(test_env::readFile(saveDir + u"three.flv"_s), "whole");

    select(0);
    selectAlso(1);
    selectAlso(2);
    QTest::mouseClick(window->btn_queue_retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return queueIdle() && filesWritten().size() == 2; }));
    EXPECT_EQ(filesWritten(), (QStringList{saveDir + u"one.flv"_s, saveDir + u"four.flv"_s}));
    EXPECT_EQ(states(), (QStringList{u"done"_s, u"done"_s, u"done"_s}));
}

// The entry that starts is brought into sight, however far down the queue.
TEST_F(QueueHandlers, TheRunningEntryIsScrolledIntoView)
{
    QByteArray queue = "kovinta queue 1\n";
    for (int n = 0; n < 300; ++n)
        queue += queueLine("done", n, saveDir + u"clip "_s + QString::number(n) + u".flv"_s);
    test_env::writeFile(programDir + u"queue.txt"_s, queue);
    openWindow();
    slowWget("30");
    window->pgc->setCurrentWidget(window->ts_queue);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTableView* view = window->tbl_queue;
    const auto inSight = [view](int row) {
        return view->viewport()->rect().contains(view->visualRect(view->model()->index(row, 0)));
    };
    ASSERT_TRUE(inSight(0));
    ASSERT_FALSE(inSight(300));

    press(link(300), saveDir + u"last"_s);
    ASSERT_TRUE(waitUntil([this] { return states().value(300) == u"downloading"_s; }));
    EXPECT_TRUE(inSight(300));
    EXPECT_FALSE(inSight(0));
    QTest::mouseClick(window->btn_stop, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !window->Download_busy(); }));
}

// A newer program's queue file is left as it is: the queue works for this run
// but nothing writes the file, and the log says so once.
TEST_F(QueueHandlers, ANewerQueueFileIsLeftAloneAndTheQueueIsNotKept)
{
    const QByteArray newer = "kovinta queue 3\nsomething\tnew\n";
    test_env::writeFile(programDir + u"queue.txt"_s, newer);
    openWindow();
    slowWget("0");
    const QString warning = u"[Warning] The queue file "_s + programDir +
                            u"queue.txt was written by a newer version of Kovinta; it is left as it is, and the "
                            "queue is not kept in this run."_s;
    EXPECT_EQ(window->m_log->toPlainText().count(warning), 1) << window->m_log->toPlainText().toStdString();
    EXPECT_EQ(states(), QStringList());

    press(link(1), saveDir + u"one"_s);
    ASSERT_TRUE(waitUntil([this] { return queueIdle() && states() == QStringList{u"done"_s}; }));
    EXPECT_EQ(filesWritten(), QStringList{saveDir + u"one.flv"_s});
    shutDown();
    EXPECT_EQ(queueFile(), newer);
    EXPECT_EQ(QDir(programDir).entryList({u"*queue*"_s}, QDir::Files | QDir::Hidden), QStringList{u"queue.txt"_s});
}

// Every change of the queue writes queue.txt; while that fails (the file size
// limit stands in for a full disk) the old file stays whole and the failure is
// said once, not at every change; the first change that can be written writes
// the whole queue. The settings' save at the end fails alike, said once too.
TEST_F(QueueHandlers, FailedWritesKeepTheOldFilesAndAreSaidOnce)
{
    const QByteArray old = "kovinta queue 1\n"
                           "failed\t" + link(1).toUtf8() + "\t" + (saveDir + u"one"_s).toUtf8() + "\t[Error] x\n"
                           "cancelled\t" + link(2).toUtf8() + "\t" + (saveDir + u"two"_s).toUtf8() + "\t\n"
                           "done\t" + link(3).toUtf8() + "\t" + (saveDir + u"three"_s).toUtf8() + "\t\n";
    test_env::writeFile(programDir + u"queue.txt"_s, old);
    openWindow();
    const QString warning = u"[Warning] Unable to write to "_s + programDir + u"queue.txt: File too large."_s;
    const auto warnings = [&] { return window->m_log->toPlainText().count(warning); };
    {
        const FileSizeLimit full(0);
        ASSERT_TRUE(full.set());
        select(1);
        QTest::mouseClick(window->btn_queue_up, Qt::LeftButton);
        select(1);
        QTest::mouseClick(window->btn_queue_up, Qt::LeftButton);
        select(1);
        QTest::mouseClick(window->btn_queue_remove, Qt::LeftButton);  // the cancelled one
        window->Flush_queue_file();
    }
    EXPECT_EQ(warnings(), 1) << window->m_log->toPlainText().toStdString();
    EXPECT_EQ(queueFile(), old);
    EXPECT_EQ(rows(), 2);

    // Written again at the next change, whole.
    select(1);
    QTest::mouseClick(window->btn_queue_up, Qt::LeftButton);
    const QByteArray now = queueFile();
    EXPECT_EQ(now, "kovinta queue 2\n"
                   "done\t" + link(3).toUtf8() + "\t" + (saveDir + u"three"_s).toUtf8() + "\t\n"
                   "failed\t" + link(1).toUtf8() + "\t" + (saveDir + u"one"_s).toUtf8() + "\t[Error] x\n");
    EXPECT_EQ(warnings(), 1);

    // A new failure after a success is said again; the settings' too, once.
    const QByteArray ini = readIni();
    {
        const FileSizeLimit full(0);
        ASSERT_TRUE(full.set());
        select(1);
        QTest::mouseClick(window->btn_queue_up, Qt::LeftButton);
        window->Flush_queue_file();
        window->Save_all_settings();
        window->Save_all_settings();
    }
    EXPECT_EQ(warnings(), 2);
    EXPECT_EQ(queueFile(), now);
    const QString settingsError =
        u"[Critical error] Unable to write to "_s + programDir + u"kovinta.ini: File too large"_s;
    EXPECT_EQ(window->m_log->toPlainText().count(settingsError), 1) << window->m_log->toPlainText().toStdString();
    EXPECT_EQ(readIni(), ini);
    EXPECT_EQ(QDir(programDir).entryList({u".*.save-*"_s}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(QueueHandlers, SwitchedOffOneDownloadAtATimeAndNothingQueued)
{
    queueLinks = false;
    openWindow();
    slowWget("30");
    press(link(1), saveDir + u"one"_s);
    EXPECT_FALSE(window->btn_download->isEnabled());
    window->Request_download_hook(link(2), saveDir + u"two"_s);
    EXPECT_EQ(window->downloadQueue().count(), 0);
    EXPECT_FALSE(QFile::exists(programDir + u"queue.txt"_s));
    QTest::mouseClick(window->btn_stop, Qt::LeftButton);
}

// A link queued while busy, with name detection on, is named by its own title
// lookup while it waits: not after the link in the field at the time.
TEST_F(QueueHandlers, AWaitingEntryIsNamedByItsOwnTitle)
{
    if (const QString reason = FakeService::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    test_env::unsetProxyVariables();
    FakeService service;
    ASSERT_TRUE(service.start()) << service.output().toStdString();
    openWindow();
    slowWget("1");
    AppSettings.descriptor_host = service.host();
    AppSettings.site_host = service.host();
    AppSettings.track_info_prefix = service.url(u"trackinfo/"_s);
    AppSettings.auto_name_detection = true;
    AppSettings.get_name_timeout = 4;
    service.putTrackInfo(kId, u"Second clip"_s);
    service.putDescriptor(kId, link(9));

    press(link(1), saveDir + u"one"_s);
    press(kTrackPage, saveDir);
    ASSERT_TRUE(waitUntil([this] { return window->downloadQueue().entries().value(1).file == saveDir + u"Second_clip"_s; }))
        << window->downloadQueue().entries().value(1).file.toStdString();
    ASSERT_TRUE(waitUntil([this] { return filesWritten().size() == 2 && queueIdle(); }));
    EXPECT_EQ(filesWritten(), (QStringList{saveDir + u"one.flv"_s, saveDir + u"Second_clip.flv"_s}));
}

}  // namespace
