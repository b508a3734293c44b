// What a copied link leads to, by the state of the window and the settings.
#include "core/clipboard_offer.h"
#include "core/clipboard_rules.h"

#include <gtest/gtest.h>

namespace {

const QString kLink = QStringLiteral("http://rutube.ru/tracks/1.html?v=0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0");

}  // namespace

TEST(ClipboardRules, TheClipboardIsReadOnlyWhileAKindIsWatchedAndWatchingWorks)
{
    EXPECT_FALSE(clipboardWatchWanted({}, false));
    EXPECT_TRUE(clipboardWatchWanted({.rutube = true}, false));
    EXPECT_TRUE(clipboardWatchWanted({.xml = true}, false));
    EXPECT_TRUE(clipboardWatchWanted({.http = true}, false));
    EXPECT_TRUE(clipboardWatchWanted({.rtmp = true}, false));
    EXPECT_FALSE(clipboardWatchWanted({true, true, true, true}, true));
}

TEST(ClipboardRules, AtMostTwoHundredCharactersAreTaken)
{
    EXPECT_TRUE(clipboardTextTakeable(QString()));
    EXPECT_TRUE(clipboardTextTakeable(QString(200, QLatin1Char('a'))));
    EXPECT_FALSE(clipboardTextTakeable(QString(201, QLatin1Char('a'))));
    // Characters, not bytes: two hundred Cyrillic letters are 400 bytes of UTF-8.
    EXPECT_TRUE(clipboardTextTakeable(QString(200, QChar(0x0416))));
}

TEST(ClipboardRules, WhatAFoundLinkDoes)
{
    const auto state = [](auto change) {
        LinkFoundState s;
        change(s);
        return s;
    };
    const struct {
        const char* what;
        LinkFoundState state;
        QString link;
        LinkFoundActions expected;
    } cases[] = {
        {"new link, nothing on", {}, kLink, {LinkPopup::None, true, false, false}},
        {"same link", state([](auto& s) { s.linkField = kLink; }), kLink, {LinkPopup::None, false, false, false}},
        {"same link in other case is new",
         state([](auto& s) { s.linkField = kLink.toUpper(); }),
         kLink,
         {LinkPopup::None, true, false, false}},
        {"hidden pops up, also for the same link",
         state([](auto& s) {
             s.popupOnLink = s.windowHidden = true;
             s.linkField = kLink;
         }),
         kLink,
         {LinkPopup::ShowFromTray, false, false, false}},
        {"shown is raised",
         state([](auto& s) { s.popupOnLink = s.windowShown = true; }),
         kLink,
         {LinkPopup::Raise, true, false, false}},
        {"minimised without a tray counts as hidden",
         state([](auto& s) {
             s.popupOnLink = s.windowHidden = true;
             s.windowShown = false;
         }),
         kLink,
         {LinkPopup::ShowFromTray, true, false, false}},
        {"neither hidden nor shown: left alone",
         state([](auto& s) { s.popupOnLink = true; }),
         kLink,
         {LinkPopup::None, true, false, false}},
        {"no popup asked", state([](auto& s) { s.windowHidden = true; }), kLink, {LinkPopup::None, true, false, false}},
        {"name and auto-download",
         state([](auto& s) { s.autoNameDetection = s.autoStartDownloading = true; }),
         kLink,
         {LinkPopup::None, true, true, true}},
        {"download running: not armed",
         state([](auto& s) { s.autoStartDownloading = s.downloadRunning = true; }),
         kLink,
         {LinkPopup::None, true, false, false}},
        {"already armed: not again, and with the queue off it takes the waiting one's place",
         state([](auto& s) { s.autoStartDownloading = s.autoDownloadArmed = true; }),
         kLink,
         {LinkPopup::None, true, false, false}},
        // With the queue on nothing copied is lost: the link follows the one
        // under way or waiting, and its entry looks up its own title.
        {"queue on, another link waits",
         state([](auto& s) { s.autoStartDownloading = s.autoDownloadArmed = s.queueLinks = s.autoNameDetection = true; }),
         kLink,
         {LinkPopup::None, true, false, false, true}},
        {"queue on, a download runs",
         state([](auto& s) { s.autoStartDownloading = s.downloadRunning = s.queueLinks = s.autoNameDetection = true; }),
         kLink,
         {LinkPopup::None, true, false, false, true}},
        {"queue on, idle: armed, not queued",
         state([](auto& s) { s.autoStartDownloading = s.queueLinks = s.autoNameDetection = true; }),
         kLink,
         {LinkPopup::None, true, true, true, false}},
        {"queue on without auto-download: only the field",
         state([](auto& s) { s.downloadRunning = s.queueLinks = true; }),
         kLink,
         {LinkPopup::None, true, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LinkFoundActions actions = linkFoundActions(c.state, c.link);
        EXPECT_EQ(actions.popup, c.expected.popup);
        EXPECT_EQ(actions.fillLink, c.expected.fillLink);
        EXPECT_EQ(actions.lookUpName, c.expected.lookUpName);
        EXPECT_EQ(actions.armAutoDownload, c.expected.armAutoDownload);
        EXPECT_EQ(actions.queueLink, c.expected.queueLink);
    }
}

TEST(ClipboardOffer, TheTextTypeIsChosenInOrderOfPreference)
{
    struct Case {
        std::vector<QByteArray> offered;
        std::optional<QByteArray> chosen;
    };
    const Case cases[] = {
        {{"text/plain", "text/plain;charset=utf-8", "UTF8_STRING"}, "text/plain;charset=utf-8"},
        {{"UTF8_STRING", "text/plain"}, "text/plain"},
        {{"image/png", "UTF8_STRING"}, "UTF8_STRING"},
        // A picture, files or an empty offer hold no text to read.
        {{"image/png", "text/uri-list"}, std::nullopt},
        {{}, std::nullopt},
        // Types are matched exactly: no other charset is taken for UTF-8.
        {{"text/plain;charset=iso-8859-1", "TEXT/PLAIN"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clipboardTextType(c.offered), c.chosen) << c.offered.size();
}

TEST(ClipboardOffer, TheReadCapProvesATextTooLongWhateverItsLetters)
{
    // The cap's worth of bytes decodes to more characters than a link may have,
    // even of the widest letters, so a text cut there is still refused.
    // A letter beyond the BMP (four bytes of UTF-8, two UTF-16 units).
    const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
    const QByteArray wide = emoji.repeated(kMaxClipboardReadBytes).toUtf8().left(kMaxClipboardReadBytes);
    EXPECT_FALSE(clipboardTextTakeable(clipboardBytesText(wide, "text/plain;charset=utf-8")));
    const QByteArray cyrillic = QString(kMaxClipboardReadBytes, QChar(0x0416)).toUtf8().left(kMaxClipboardReadBytes);
    EXPECT_FALSE(clipboardTextTakeable(clipboardBytesText(cyrillic, "UTF8_STRING")));
    EXPECT_FALSE(clipboardTextTakeable(clipboardBytesText(QByteArray(kMaxClipboardReadBytes, 'a'), "text/plain")));
    // ... while any text of two hundred characters fits below the cap.
    EXPECT_LE(emoji.repeated(200).toUtf8().size(), kMaxClipboardReadBytes);
    EXPECT_EQ(clipboardBytesText("Ж", "text/plain;charset=utf-8"), QString(QChar(0x0416)));
}
