#pragma once

#include "core/link_patterns.h"
#include "core/run_state.h"
#include "download/download_engine.h"
#include "settings/app_settings.h"
#include "window/main_window.h"
#include "test_environment.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using ToolStart = DownloadEngine::ToolStart;

// A window over a fresh program folder, with the shared records reset.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppSettings = TAppSettings{};
        RunState = TRunState{};
        programDir = test_env::freshDir(QStringLiteral("program")) + QLatin1Char('/');
        saveDir = test_env::freshDir(QStringLiteral("save")) + QLatin1Char('/');
    }
    void TearDown() override { window.reset(); }

    ProgramFolder folder() const
    {
        ProgramFolder f;
        f.dir = programDir;
        f.saveDir = saveDir;
        // The shipped data of the build tree, as an installed program has it.
        f.shippedDirs = {QStringLiteral(KOVINTA_BINARY_DIR "/share/kovinta/")};
        return f;
    }
    // The RTMP expression of the window's pattern table, as the engine's
    // dispatch passes it to DownloadEngine::downloadRtmp.
    QString rtmpExpression() const { return window->LinkPatternTable->expressionOf(kKindRtmpLink); }
    void writeIni(const QByteArray& text) { test_env::writeFile(programDir + QStringLiteral("kovinta.ini"), text); }
    QByteArray readIni() const { return test_env::readFile(programDir + QStringLiteral("kovinta.ini")); }

    Tfrm_main& open()
    {
        window = std::make_unique<Tfrm_main>(Tfrm_main::Options{folder(), {}});
        AppSettings.queue_links = queueLinks;
        return *window;
    }
    // Off, the window downloads one link at a time and queues nothing: what
    // most tests check. The queue's own tests switch it on.
    bool queueLinks = false;
    void shutDown() { window.reset(); }

    // Every line the window logs from here on, also into `logged`.
    void collectLog()
    {
        window->setLogEcho([this](const QString& line) { logged << line; });
    }
    QString log() const { return logged.join(QLatin1Char('\n')); }

    // The window as the end-to-end tests drive it: open, its log collected, its
    // tools' error output on the test's standard error, shown and exposed.
    [[nodiscard]] bool openExposed()
    {
        open();
        collectLog();
        window->setToolErrorsToStderr(true);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Types the link and the save name and presses Download, with `logged`
    // cleared first.
    void pressDownload(const QString& link, const QString& saveName)
    {
        logged.clear();
        window->edt_ads->setText(link);
        window->edt_savename->setEditText(saveName);
        QTest::mouseClick(window->btn_download, Qt::LeftButton);
    }

    // Nothing is being resolved or downloaded and Download can be pressed.
    bool idle() const
    {
        return !window->Resolving() && !RunState.http_download_running && !RunState.rtmp_download_running &&
               window->btn_download->isEnabled();
    }

    template <typename T>
    T* control(const char* name) const
    {
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QString programDir;
    QString saveDir;
    std::unique_ptr<Tfrm_main> window;
    QStringList logged;
};
