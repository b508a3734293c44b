#pragma once

#include <QString>

// Every test process runs with HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR in a private temporary folder, so nothing a test does touches
// the real user's files. set up before the Qt application object exists.
namespace test_env {

void setUpProcessEnvironment();
// The private home folder of this test process.
QString home();
// A new empty folder below the private home.
QString freshDir(const QString& hint = QStringLiteral("t"));
// Writes `bytes` to `path`, creating folders; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// Unsets the proxy variables (http_proxy, all_proxy, no_proxy, in both cases),
// so the program's own proxy settings alone decide how it connects.
void unsetProxyVariables();

}  // namespace test_env
