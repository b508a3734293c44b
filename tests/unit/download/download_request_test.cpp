#include "download/download_request.h"

#include "qstring_printing.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

TEST(DownloadRequest, RoutesOnlyTheExactKindNames)
{
    const struct {
        QString kind;
        DispatchRoute route;
    } cases[] = {
        {u"exp_rutube_link_v"_s, DispatchRoute::Descriptor},
        {u"exp_xml_link"_s, DispatchRoute::Descriptor},
        {u"exp_http_link"_s, DispatchRoute::Http},
        {u"exp_rtmp_link"_s, DispatchRoute::Rtmp},
        {u"exp_rutube_video"_s, DispatchRoute::RutubeVideo},
        {u"exp_rutube_Video"_s, DispatchRoute::None},
        // Classified (the table's look-ups ignore case) but not routed.
        {u"EXP_HTTP_LINK"_s, DispatchRoute::None},
        {u"exp_Rtmp_link"_s, DispatchRoute::None},
        {u"exp_http_link "_s, DispatchRoute::None},
        {u"my_mirror"_s, DispatchRoute::None},
        {QString(), DispatchRoute::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dispatchRoute(c.kind), c.route) << c.kind.toStdString();
}

TEST(DownloadRequest, RecognisesTheNotFoundPlaceholder)
{
    const QString host = u"rutube.ru"_s;
    const struct {
        QString address;
        bool notFound;
    } cases[] = {
        {u"http://rutube.ru/not_found.flv"_s, true},
        {u"http://rutube.ru/not_found.iflv"_s, true},
        {u"http://rutube.ru/not_found.mp4?e=1"_s, true},
        // Anywhere in the address.
        {u"http://cdn.example/redirect?to=http://rutube.ru/not_found.flv"_s, true},
        // The host's dot is written bare: it matches any character.
        {u"http://rutubeXru/not_found.flv"_s, true},
        {u"http://rutube.ru/not_foundXflv"_s, false},
        {u"HTTP://rutube.ru/not_found.flv"_s, false},
        {u"http://rutube.ru/Not_Found.flv"_s, false},
        {u"http://rutube.ru/not_found.avi"_s, false},
        {u"http://video.rutube.ru/not_found.flv"_s, false},
        {u"http://rutube.ru/movies/x.flv"_s, false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pointsToNotFound(c.address, host), c.notFound) << c.address.toStdString();

    // A host with a port, as the tests point it at 127.0.0.1.
    EXPECT_TRUE(pointsToNotFound(u"http://127.0.0.1:8080/not_found.flv"_s, u"127.0.0.1:8080"_s));
    EXPECT_FALSE(pointsToNotFound(u"http://127.0.0.1:8081/not_found.flv"_s, u"127.0.0.1:8080"_s));
}

TEST(DownloadRequest, ASiteHostIsTakenLiterallyButForItsDots)
{
    // Hand-set configuration: characters with a meaning in an expression must
    // neither break the search (an AppError) nor widen it.
    EXPECT_EQ(notFoundExpression(u"a.b"_s), u"http://a.b/not_found\\.(iflv|flv|mp4)"_s);
    EXPECT_TRUE(pointsToNotFound(u"http://a+b(c/not_found.flv"_s, u"a+b(c"_s));
    EXPECT_FALSE(pointsToNotFound(u"http://aab(c/not_found.flv"_s, u"a+b(c"_s));
    EXPECT_TRUE(pointsToNotFound(u"http://[h]/not_found.flv"_s, u"[h]"_s));
    EXPECT_FALSE(pointsToNotFound(u"http://h/not_found.flv"_s, u"[h]"_s));
}

TEST(DownloadRequest, TrimsBlanksAndControlCharacters)
{
    EXPECT_EQ(trimBlanksAndControls(u" \t\r\n\x01http://h/x?v=1 \x1f\n"_s), u"http://h/x?v=1"_s);
    EXPECT_EQ(trimBlanksAndControls(u"a b"_s), u"a b"_s);
    EXPECT_EQ(trimBlanksAndControls(u" \n "_s), QString());
    // Past U+0020 nothing is taken: a no-break space stays.
    EXPECT_EQ(trimBlanksAndControls(u"\u00a0x"_s), u"\u00a0x"_s);
}

}  // namespace
