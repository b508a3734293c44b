// lngc: compiles readable language sources into languages.lng.
//
//   lngc [--code-pages] -o OUTPUT SOURCE...
//
// The languages are offered in the order of the sources. --code-pages writes
// the header "LCHEADE2" with each source's codepage line; without it the header
// is "LCHEADER" and the program takes the code pages from its own table.

#include "language_module.h"
#include "language_source.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: lngc [--code-pages] -o OUTPUT SOURCE...\n", stderr);
    return 2;
}

void report(const QString& message)
{
    std::fprintf(stderr, "lngc: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    QString output;
    QStringList inputs;
    bool codePages = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--code-pages")) {
            codePages = true;
        } else if (arg == QLatin1String("-o")) {
            if (++i == argc)
                return usage();
            output = QString::fromLocal8Bit(argv[i]);
        } else if (arg.startsWith(u'-')) {
            return usage();
        } else {
            inputs.append(arg);
        }
    }
    if (output.isEmpty() || inputs.isEmpty())
        return usage();

    QList<LanguageSource> sources;
    for (const QString& path : inputs) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            report(QStringLiteral("%1: %2").arg(path, file.errorString()));
            return 1;
        }
        SourceError error;
        std::optional<LanguageSource> source = parseLanguageSource(file.readAll(), error);
        if (!source) {
            const QString where = error.line > 0 ? QStringLiteral("%1:%2").arg(path).arg(error.line) : path;
            report(QStringLiteral("%1: %2").arg(where, error.message));
            return 1;
        }
        sources.append(std::move(*source));
    }

    QString error;
    const std::optional<LanguageModule> module = mergeLanguageSources(sources, codePages, error);
    if (!module) {
        report(error);
        return 1;
    }

    // Written whole or not at all: a build stopped halfway leaves no torn file
    // that a later build would take as up to date.
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly) || out.write(buildLanguageFile(*module)) < 0 || !out.commit()) {
        report(QStringLiteral("%1: %2").arg(output, out.errorString()));
        return 1;
    }
    return 0;
}
