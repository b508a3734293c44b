// Time to find the title in the worst track-info page the lookup reads: 256 KiB
// that open the title element over and over and never close it. Beside it, the
// expression the title was found with before, as the yardstick.
#include "core/regex_matcher.h"
#include "naming/title_lookup.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString titleByExpression(const QByteArray& page)
{
    RegexMatcher matcher(
        QStringLiteral(R"re(\<title\>(?:\<!\[CDATA\[)(.+)(?:]]\>)\<\/title\>)re"),
        RegexMatcher::CaseInsensitive | RegexMatcher::MultiLine | RegexMatcher::DotAll | RegexMatcher::Extended);
    matcher.setSubject(QString::fromUtf8(page));
    return matcher.match() ? matcher.group(1) : QString();
}

template <typename Find>
double medianMs(const QByteArray& page, int runs, Find find)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QString title = find(page);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!title.isEmpty())
            std::fprintf(stderr, "unexpected title\n");
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const bool withExpression = argc > 1 && QByteArrayView(argv[1]) == "--with-expression";
    QByteArray page;
    while (page.size() < kTitlePageLimit)
        page += "<title><![CDATA[";
    page.truncate(kTitlePageLimit);
    std::printf("plain search: %.3f ms (median of 21)\n", medianMs(page, 21, pageTitle));
    if (withExpression) {
        try {
            std::printf("expression:   %.0f ms (one run)\n", medianMs(page, 1, titleByExpression));
        } catch (...) {
            std::printf("expression:   failed (match limit)\n");
        }
    }
    return 0;
}
