#include "download/rutube_refusal.h"

#include "download/json_answer.h"

#include "qstring_printing.h"

#include <set>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

const QDateTime kNow = QDateTime::fromString(u"2026-06-01T12:00:00Z"_s, Qt::ISODate);

struct OptionsCase {
    const char* what;
    long status;
    const char* body;
    std::optional<RefusalKind> kind;  // nothing: no refusal
    const char* serviceText;
};

// Stream-options answers in the shapes the service gives them today.
TEST(RutubeRefusal, FromTheStreamOptions)
{
    const OptionsCase cases[] = {
        {"blocked in the region", 244,
         R"({"detail": {"name": "blocking_rule_geo", "type": "blocking_rule", "title": "Видео недоступно в вашей стране"}})",
         RefusalKind::Blocked, "Видео недоступно в вашей стране"},
        {"for subscribers", 244,
         R"({"detail": {"name": "premium", "type": "common_subscription", "description": "Subscribe\nto watch"}})",
         RefusalKind::SubscribersOnly, "Subscribe to watch"},
        {"no such video", 244,
         R"({"detail": {"name": "default_does_not_exists_video", "type": "action_reason"}})",
         RefusalKind::NoSuchVideo, ""},
        {"another reason of the service", 244, R"({"detail": {"name": "x", "type": "action_reason", "text": "Removed by the author"}})",
         RefusalKind::Refused, "Removed by the author"},
        {"404 with a text", 404, R"({"detail": "Not found."})", RefusalKind::NoSuchVideo, "Not found."},
        {"410 gone", 410, R"({"detail": "Gone"})", RefusalKind::NoSuchVideo, "Gone"},
        {"403 with a text", 403, R"({"detail": "Forbidden"})", RefusalKind::Refused, "Forbidden"},
        {"403 blocked", 403, R"({"detail": {"type": "blocking_rule"}})", RefusalKind::Blocked, ""},
        {"has_video false", 200, R"({"has_video": false, "video_balancer": {}})", RefusalKind::NoVideo, ""},
        // Not the service's refusal: a proxy's or a server's own page, or a usable answer.
        {"404 page of a server", 404, "<html>404</html>", std::nullopt, ""},
        {"403 without a detail", 403, R"({"error": "x"})", std::nullopt, ""},
        {"a detail with 200", 200, R"({"detail": "Video is blocked."})", std::nullopt, ""},
        {"has_video true", 200, R"({"has_video": true, "video_balancer": {"m3u8": "http://h/x.m3u8"}})", std::nullopt, ""},
        {"502", 502, R"({"detail": "Bad gateway"})", std::nullopt, ""},
    };
    for (const OptionsCase& c : cases) {
        const std::optional<VideoRefusal> refusal = refusalFromOptions(c.status, QByteArray(c.body));
        ASSERT_EQ(refusal.has_value(), c.kind.has_value()) << c.what;
        if (!refusal)
            continue;
        EXPECT_EQ(refusal->kind, *c.kind) << c.what;
        EXPECT_EQ(refusal->serviceText, QString::fromUtf8(c.serviceText)) << c.what;
    }
}

struct VideoCase {
    const char* what;
    const char* json;
    std::optional<RefusalKind> kind;
    const char* publication;  // UTC, ISO; empty: none
};

// Video answers (a list's entries have the same fields).
TEST(RutubeRefusal, FromTheVideoAnswer)
{
    const VideoCase cases[] = {
        {"paid", R"({"is_paid": true, "drm_token": null, "future_publication": null})", RefusalKind::Paid, ""},
        {"for subscribers", R"({"is_paid": false, "common_subscription_product_codes": ["premium"]})",
         RefusalKind::SubscribersOnly, ""},
        {"protected", R"({"is_paid": true, "drm_token": "eyJhbGciOi"})", RefusalKind::Protected, ""},
        {"not published yet", R"({"future_publication": "2026-07-01T18:30:00", "is_paid": true})",
         RefusalKind::NotPublishedYet, "2026-07-01T18:30:00Z"},
        {"not published yet, with a zone", R"({"future_publication": "2026-06-01T15:00:00+03:00"})", std::nullopt, ""},
        {"published since", R"({"future_publication": "2026-05-01T00:00:00"})", std::nullopt, ""},
        {"free", R"({"is_paid": false, "drm_token": "", "common_subscription_product_codes": [],
                      "is_adult": true, "pg_rating": {"age": 18}, "is_livestream": true,
                      "restrictions": {"country": {"iso2": "RU"}}})", std::nullopt, ""},
        {"nothing said", "{}", std::nullopt, ""},
    };
    for (const VideoCase& c : cases) {
        const std::optional<VideoRefusal> refusal = refusalFromVideoAnswer(200, QByteArray(c.json), kNow);
        ASSERT_EQ(refusal.has_value(), c.kind.has_value()) << c.what;
        if (!refusal)
            continue;
        EXPECT_EQ(refusal->kind, *c.kind) << c.what;
        if (*c.publication) {
            EXPECT_EQ(refusal->publication, QDateTime::fromString(QString::fromUtf8(c.publication), Qt::ISODate))
                << c.what;
        }
    }
    // A refusing status answers as the options do; an unreadable answer says nothing.
    EXPECT_EQ(refusalFromVideoAnswer(404, R"({"detail": "Not found."})", kNow),
              (VideoRefusal{RefusalKind::NoSuchVideo, u"Not found."_s, {}}));
    EXPECT_FALSE(refusalFromVideoAnswer(200, "<html>", kNow).has_value());
}

// The service's words go into the log as one line of a sensible length.
TEST(RutubeRefusal, TheServicesTextIsOneShortLine)
{
    const QByteArray longText = "{\"detail\": \"" + QByteArray(1000, 'a') + "\\u0007\\r\\nend\"}";
    const std::optional<VideoRefusal> refusal = refusalFromOptions(404, longText);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->serviceText.size(), 300);
    EXPECT_FALSE(refusal->serviceText.contains(u'\n'));
    EXPECT_FALSE(refusal->serviceText.contains(QChar(7)));
}

// Each reason has its own line; a publication still ahead names its date.
TEST(RutubeRefusal, EachKindHasALineOfItsOwn)
{
    std::set<Msg> ids;
    for (const RefusalKind kind : {RefusalKind::NoSuchVideo, RefusalKind::NoVideo, RefusalKind::Blocked,
                                   RefusalKind::SubscribersOnly, RefusalKind::Paid, RefusalKind::Protected,
                                   RefusalKind::NotPublishedYet, RefusalKind::Refused})
        ids.insert(refusalLine({kind, {}, {}}).id);
    EXPECT_EQ(ids.size(), 8);
    const QDateTime when = QDateTime::fromString(u"2026-07-01T21:30:00+03:00"_s, Qt::ISODate);
    EXPECT_EQ(refusalLine({RefusalKind::NotPublishedYet, {}, when}),
              (RefusalLine{Msg::RefusalNotPublishedYet, {u"2026-07-01 18:30 UTC"_s}}));
    EXPECT_EQ(messageText(Msg::RefusalNotPublishedYet, false).arg(u"2026-07-01 18:30 UTC"_s),
              u"[Error] The video is not published yet; it comes out on 2026-07-01 18:30 UTC."_s);
}

}  // namespace
