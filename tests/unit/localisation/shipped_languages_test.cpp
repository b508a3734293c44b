// The languages.lng the build ships, compiled from data/lng.

#include "localisation/class_texts.h"
#include "localisation/language_file.h"
#include "localisation/toolkit_texts.h"
#include "language_source.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

// The path is the build directory macro pasted before a literal, so the file must already have
// been built.
const QString kShipped = QStringLiteral(KOVINTA_BINARY_DIR "/share/kovinta/languages.lng");

// Opens the shipped file in lcf for the given LCID and loads the Tfrm_main class from that
// language's column. It uses EXPECT because it returns a value, so a failure still hands back
// whatever entries were loaded.
std::vector<TProp> windowTexts(TLcf& lcf, std::uint32_t lcid)
{
    // Open returns 1 on success throughout these tests.
    EXPECT_EQ(lcf.Open(kShipped, lcid), 1);
    TProps props(lcf);
    EXPECT_TRUE(props.LoadClass(lcf.FindLanguage(lcid)->column, {u"Tfrm_main"_s}));
    return props.entries();
}

TEST(ShippedLanguages, EnglishFirstRussianSecond)
{
    TLcf lcf;
    QList<std::uint32_t> offered;
    // The callback records each LCID it is offered, in order, and returns true for each one.
    ASSERT_EQ(lcf.Open(kShipped, 1033, [&](std::uint32_t lcid, QObject*) {
        offered.append(lcid);
        return true;
    }), 1);
    // Exactly two languages are offered: English, then Russian.
    EXPECT_EQ(offered, QList<std::uint32_t>({1033, 1049}));
    EXPECT_FALSE(lcf.codePagesFromTable());
    // Russian is in column 1, the second, matching the order in which it was offered.
    EXPECT_EQ(lcf.FindLanguage(1049)->column, 1);
}

// Every caption, label, menu item, page, page button and hint of the window
// has a Russian text, and English covers every key, so that switching back
// from Russian restores each text.
TEST(ShippedLanguages, RussianForEveryTextOfTheWindow)
{
    // Keys are the component name, '-', and the property path. Paths use the <n> item and (n) line
    // index forms that splitPropertyPath parses.
    const QStringList required = {
        u"ts_link_download-Caption"_s, u"ts_settings-Caption"_s, u"edt_ads-EditLabel.Caption"_s,
        u"lblFileName-Caption"_s, u"lbl_get_name-Caption"_s, u"lbl_get_name_brace-Caption"_s,
        u"btn_browse-Hint"_s, u"btn_download-Caption"_s, u"btn_stop-Caption"_s, u"chk_topmost-Caption"_s,
        u"btngrp-Items<0>.Caption"_s, u"btngrp-Items<3>.Caption"_s, u"btngrp-Items<4>.Caption"_s,
        u"ts_main-Caption"_s, u"ts_http-Caption"_s, u"ts_rtmp-Caption"_s, u"ts_proxy-Caption"_s,
        u"ts_about-Caption"_s, u"lbl_clp-Caption"_s, u"chk_sniff_rutube-Caption"_s, u"chk_sniff_xml-Caption"_s,
        u"chk_sniff_http-Caption"_s, u"chk_sniff_rtmp-Caption"_s, u"lbl_link_action-Caption"_s,
        u"chk_popup_on_link-Caption"_s, u"chk_name_detect-Caption"_s, u"chk_autodownload-Caption"_s,
        u"chk_sysload-Caption"_s, u"chk_debug_mode-Caption"_s, u"lbl_download_timeout-Caption"_s,
        u"lbl_timeout_sec-Caption"_s, u"lbl_download_tries-Caption"_s, u"lbl_hls_connections-Caption"_s,
        u"lbl_video_quality-Caption"_s, u"cmb_video_quality-Hint"_s,
        u"cmb_video_quality-Items(0).Strings"_s,
        u"chk_wget_speed_limit-Caption"_s,
        u"chk_save_subtitles-Caption"_s, u"chk_save_subtitles-Hint"_s, u"chk_wget_speed_limit-Caption"_s,
        u"lbl_speed-Caption"_s, u"lbledt_flash-EditLabel.Caption"_s, u"lbledt_player-EditLabel.Caption"_s,
        u"chk_proxy-Caption"_s, u"lblProxyType-Caption"_s, u"lblProxyAddress-Caption"_s,
        u"lblProxyPort-Caption"_s, u"lblProxyUsername-Caption"_s, u"lblProxyPassword-Caption"_s,
        u"lbl_lnk_desc-Caption"_s, u"mmo_about-Lines(0).Strings"_s, u"pm_showhide-Caption"_s, u"pm_settings-Caption"_s,
        u"Exit1-Caption"_s, u"Copy1-Caption"_s, u"Saveas1-Caption"_s, u"Clipboard1-Caption"_s,
        u"File2-Caption"_s, u"Clear1-Caption"_s,
    };
    // Texts that read the same in both languages.
    const QSet<QString> same = {u"..."_s, u"] :"_s, u"HTTP"_s, u"RTMP"_s, u"Http"_s, u"Rtmp"_s};
    // U+0400 to U+04FF is the Unicode Cyrillic block; one such character anywhere in a text
    // passes.
    static const QRegularExpression cyrillic(u"[\u0400-\u04ff]"_s);

    TLcf lcf;
    QHash<QString, QString> english;
    // The English pass runs first, so its keys exist when each Russian key is checked against
    // them.
    for (const TProp& p : windowTexts(lcf, 1033)) {
        EXPECT_TRUE(p.hasText) << p.component.toStdString() << "-" << p.propertyPath.toStdString();
        english.insert(p.component + u'-' + p.propertyPath, p.text);
    }
    QHash<QString, QString> russian;
    for (const TProp& p : windowTexts(lcf, 1049)) {
        const QString key = p.component + u'-' + p.propertyPath;
        EXPECT_TRUE(p.hasText) << key.toStdString();
        // A Russian key with no English one would keep its Russian text after switching back to
        // English.
        EXPECT_TRUE(english.contains(key)) << key.toStdString();
        russian.insert(key, p.text);
        // Texts listed in same are exempt from needing a Cyrillic letter.
        if (!same.contains(p.text)) {
            EXPECT_TRUE(cyrillic.match(p.text).hasMatch()) << key.toStdString() << " = " << p.text.toStdString();
        }
    }
    for (const QString& key : required)
        EXPECT_TRUE(russian.contains(key)) << "no Russian text for " << key.toStdString();
    // The English text is kept verbatim, including its run of blanks and the opening bracket.
    EXPECT_EQ(english.value(u"lblFileName-Caption"_s), u"Filename        ["_s);
}

// The string texts are the toolkit texts the program knows, each in Russian.
TEST(ShippedLanguages, RussianForEveryToolkitText)
{
    TLcf lcf;
    ASSERT_EQ(lcf.Open(kShipped, 1049), 1);
    // Every toolkit text id needs a non-empty Russian text. The %1 check compares only whether the
    // placeholder is present in both, not how often.
    for (const ToolkitText& text : toolkitTexts()) {
        const std::optional<QString> russian = lcf.LoadResText(text.id);
        ASSERT_TRUE(russian) << text.id << " " << text.sourceText;
        EXPECT_FALSE(russian->isEmpty()) << text.id;
        // Placeholders survive the translation.
        EXPECT_EQ(russian->contains(u"%1"_s), text.sourceText.find("%1") != std::string_view::npos) << text.id;
    }
    // Reopens the same TLcf for English; LoadResText must then return nothing for each id.
    ASSERT_EQ(lcf.Open(kShipped, 1033), 1);
    for (const ToolkitText& text : toolkitTexts())
        EXPECT_FALSE(lcf.LoadResText(text.id)) << "English keeps Qt's own text: " << text.id;

    // A number the program does not know would be a text nobody asks for.
    QFile russianSource(QStringLiteral(KOVINTA_SOURCE_DIR "/data/lng/ru.txt"));
    // Reads the source text under the source directory, not the compiled file, so the string ids
    // can be compared one by one.
    ASSERT_TRUE(russianSource.open(QIODevice::ReadOnly));
    SourceError error;
    // On failure, error carries the line and a message, which are printed.
    const std::optional<LanguageSource> source = parseLanguageSource(russianSource.readAll(), error);
    ASSERT_TRUE(source) << error.line << ": " << error.message.toStdString();
    QSet<std::uint16_t> known;
    for (const ToolkitText& text : toolkitTexts())
        known.insert(text.id);
    // This runs the check the other way round: every string id in the Russian source must be one
    // of the toolkit ids.
    for (auto it = source->strings.cbegin(); it != source->strings.cend(); ++it)
        EXPECT_TRUE(known.contains(it.key())) << "unknown toolkit text " << it.key();
}

}  // namespace
