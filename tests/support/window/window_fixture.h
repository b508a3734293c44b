#pragma once

#include "core/link_patterns.h"
#include "core/run_state.h"
#include "download/download_engine.h"
#include "settings/app_settings.h"
#include "window/main_window.h"
#include "test_environment.h"

#include <QDir>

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
};
