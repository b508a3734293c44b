#pragma once

#include "kovinta_process.h"
#include "test_environment.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A test of `kovinta --download`: the program in a private home of its own,
// its settings below ~/.config/kovinta/, an empty save folder, and neither a
// display nor a platform.
class HeadlessTest : public ::testing::Test {
protected:
    // The home in a fresh folder named after `hint`; called once the skips are past.
    void makeHome(const QString& hint)
    {
        root = test_env::freshDir(hint);
        saveDir = root + QStringLiteral("/save/");
        QDir().mkpath(saveDir);
    }
    QString settingsFolder() const { return root + QStringLiteral("/home/.config/kovinta/"); }
    void writeIni(const QByteArray& text) const
    {
        test_env::writeFile(settingsFolder() + QStringLiteral("kovinta.ini"), text);
    }
    void writePatterns(const QByteArray& text) const
    {
        test_env::writeFile(settingsFolder() + QStringLiteral("regexp.txt"), text);
    }

    void start(QProcess& kovinta, const QStringList& arguments) const
    {
        kovinta.setProcessEnvironment(KovintaProcess::environment(root, false));
        kovinta.start(KovintaProcess::executable(), arguments);
    }

    QString root;
    QString saveDir;
};
