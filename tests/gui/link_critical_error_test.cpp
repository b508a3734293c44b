// A broken pattern met while a link is classified: the error leaves the handler,
// the application object logs it as a critical error, and the window goes on.
#include "window/kovinta_application.h"
#include "window/main_window.h"
#include "test_environment.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

Tfrm_main* g_window = nullptr;

// Runs `call` as an event handler of the window, delivered by the event loop.
void asHandler(std::function<void()> call)
{
    QTimer::singleShot(0, g_window, std::move(call));
    QCoreApplication::processEvents();
}

QStringList logLines()
{
    const QString text = g_window->m_log->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

}  // namespace

TEST(LinkCriticalError, ABrokenPatternIsLoggedAndTheWindowStaysUsable)
{
    ASSERT_NE(g_window, nullptr);
    ASSERT_TRUE(logLines().isEmpty());

    // Entry 0 matches before the broken entry 1 is reached.
    int result = -2;
    asHandler([&] { result = g_window->Check_is_link(QStringLiteral("first")); });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(logLines().isEmpty());

    // "third" needs entry 1, which does not compile: the classification ends there.
    result = -2;
    asHandler([&] { result = g_window->Check_is_link(QStringLiteral("third")); });
    EXPECT_EQ(result, -2);
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines().at(0).startsWith(QStringLiteral("[Critical error] "))) << logLines().at(0).toStdString();
    EXPECT_TRUE(logLines().at(0).contains(QStringLiteral("offset 10"))) << logLines().at(0).toStdString();
    EXPECT_TRUE(logLines().at(0).contains(QStringLiteral("missing closing parenthesis")))
        << logLines().at(0).toStdString();

    // The sniffed RTMP kind has no entry: its empty expression is refused the same way.
    asHandler([&] { result = g_window->Check_is_clipboard_link(QStringLiteral("first")); });
    ASSERT_EQ(logLines().size(), 2);
    EXPECT_TRUE(logLines().at(1).startsWith(QStringLiteral("[Critical error] "))) << logLines().at(1).toStdString();

    // The window still takes typing and classifies what it is given.
    QTest::keyClicks(g_window->edt_ads, QStringLiteral("first"));
    EXPECT_EQ(g_window->edt_ads->text(), QStringLiteral("first"));
    result = -2;
    asHandler([&] { result = g_window->Check_is_link(g_window->edt_ads->text()); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(logLines().size(), 2);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    test_env::setUpProcessEnvironment();
    KovintaApplication app(argc, argv);
    ProgramFolder folder;
    folder.dir = test_env::freshDir(QStringLiteral("program")) + QLatin1Char('/');
    folder.saveDir = folder.dir;
    folder.shippedDirs = {QStringLiteral(KOVINTA_BINARY_DIR "/share/kovinta/")};
    test_env::writeFile(folder.dir + QStringLiteral("regexp.txt"),
                        test_env::readFile(QStringLiteral(KOVINTA_SOURCE_DIR
                                                          "/tests/fixtures/patterns/invalid_expression.txt")));
    test_env::writeFile(folder.dir + QStringLiteral("kovinta.ini"), "[Main]\nsniff rtmp links=1\n");
    Tfrm_main window(Tfrm_main::Options{folder, {}});
    g_window = &window;
    app.setExceptionHandler([&](const QString& message) { window.app_events1Exception(message); });
    window.show();
    return RUN_ALL_TESTS();
}
