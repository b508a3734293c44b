// The application-level handler: an exception escaping an event handler is
// logged as a critical error and the program goes on.
#include "core/app_error.h"
#include "settings/app_settings.h"
#include "window/kovinta_application.h"
#include "window/main_window.h"
#include "test_environment.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

Tfrm_main* g_window = nullptr;

class ThrowingObject final : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw AppError(QStringLiteral("Compilation failed at offset 3: missing )"));
        if (e->type() == QEvent::User + 1)
            throw std::runtime_error("plain failure");
        return QObject::event(e);
    }
};

}  // namespace

TEST(CriticalErrorHandler, LogsTheErrorAndTheWindowStaysUsable)
{
    ASSERT_NE(g_window, nullptr);
    ThrowingObject thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
    QCoreApplication::processEvents();
    EXPECT_EQ(g_window->m_log->toPlainText(),
              QStringLiteral("[Critical error] Compilation failed at offset 3: missing )\n"
                             "[Critical error] plain failure"));

    // The event loop still serves the window.
    int clicks = 0;
    QObject::connect(g_window->btn_download, &QPushButton::clicked, g_window, [&] { ++clicks; });
    QTest::mouseClick(g_window->btn_download, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    AppSettings.language = 1;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_TRUE(g_window->m_log->toPlainText().endsWith(
        QStringLiteral("[Критическая ошибка] Compilation failed at offset 3: missing )")));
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
    Tfrm_main window(Tfrm_main::Options{folder, {}});
    g_window = &window;
    app.setExceptionHandler([&](const QString& message) { window.app_events1Exception(message); });
    window.show();
    return RUN_ALL_TESTS();
}
