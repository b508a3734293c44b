// The window's side of link recognition: the pattern table and the sniffed kinds,
// the classification of typed and copied links, and the clipboard check boxes.
#include "window/main_window.h"

#include "core/link_classifier.h"
#include "core/link_patterns.h"
#include "core/regex_matcher.h"
#include "settings/app_settings.h"

#include <QCheckBox>
#include <QLineEdit>

void Tfrm_main::Connect_link_handlers()
{
    // toggled, not clicked: a state set by the program (the settings page filling its
    // boxes, clipboard monitoring turned off) must keep SniffedKinds in step as well.
    connect(chk_sniff_rutube, &QCheckBox::toggled, this, &Tfrm_main::chk_sniff_rutubeClick);
    connect(chk_sniff_http, &QCheckBox::toggled, this, &Tfrm_main::chk_sniff_httpClick);
    connect(chk_sniff_rtmp, &QCheckBox::toggled, this, &Tfrm_main::chk_sniff_rtmpClick);
    connect(chk_sniff_xml, &QCheckBox::toggled, this, &Tfrm_main::chk_sniff_xmlClick);
    connect(chk_sniff_rutube_video, &QCheckBox::toggled, this, &Tfrm_main::chk_sniff_rutube_videoClick);
    connect(chk_sniff_rutube_list, &QCheckBox::toggled, this, &Tfrm_main::chk_sniff_rutube_listClick);
    // The field takes 200 characters; what a user types or pastes beyond them
    // is cut. A cut link names another file, or none: the log says so, once
    // for each time the field fills up.
    connect(edt_ads, &QLineEdit::inputRejected, this, &Tfrm_main::edt_adsInputRejected);
    connect(edt_ads, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.size() < edt_ads->maxLength())
            m_linkCutReported = false;
    });
}

void Tfrm_main::edt_adsInputRejected()
{
    if (m_linkCutReported || edt_ads->text().size() < edt_ads->maxLength())
        return;
    m_linkCutReported = true;
    Log(Text(Msg::LinkCut).arg(edt_ads->maxLength()));
}

void Tfrm_main::Load_exa(const QString& path)
{
    LoadedLinkPatterns loaded = loadLinkPatterns(path);
    if (loaded.usedBuiltIn)
        Log(Text(Msg::PatternFileMissing).arg(kLinkPatternFileName));
    *LinkPatternTable = std::move(loaded.table);
    fillSniffedKinds(*SniffedKinds, {AppSettings.sniff_rutube_links, AppSettings.sniff_http_links,
                                     AppSettings.sniff_rtmp_links, AppSettings.sniff_xml_links,
                                     Rutube_video_sniffable(AppSettings.sniff_rutube_video_links),
                                     Rutube_list_sniffable(AppSettings.sniff_rutube_list_links)});
}

int Tfrm_main::Check_is_link(const QString& text)
{
    const LinkMatch match = classifyTypedLink(*LinkPatternTable, text);
    if (match.found() && AppSettings.debug_mode)
        Log(typedLinkDebugText(match, text));
    return static_cast<int>(match.index);
}

int Tfrm_main::Check_is_clipboard_link(const QString& text)
{
    const LinkMatch match = classifyClipboardText(*ClipboardMatcher, *LinkPatternTable, *SniffedKinds, text);
    if (match.found() && AppSettings.debug_mode)
        Log(clipboardLinkDebugText(match, text));
    return static_cast<int>(match.index);
}

QString Tfrm_main::Extract_track_id(const QString& text) const
{
    return ::Extract_track_id(text);
}

void Tfrm_main::Sniff_switch(bool checked, bool& setting, QLatin1String kind)
{
    setting = checked;
    SniffedKinds->set(kind, checked);
}

void Tfrm_main::chk_sniff_rutubeClick()
{
    Sniff_switch(chk_sniff_rutube->isChecked(), AppSettings.sniff_rutube_links, kKindRutubeLink);
}

void Tfrm_main::chk_sniff_httpClick()
{
    Sniff_switch(chk_sniff_http->isChecked(), AppSettings.sniff_http_links, kKindHttpLink);
}

void Tfrm_main::chk_sniff_rtmpClick()
{
    Sniff_switch(chk_sniff_rtmp->isChecked(), AppSettings.sniff_rtmp_links, kKindRtmpLink);
}

void Tfrm_main::chk_sniff_rutube_videoClick()
{
    AppSettings.sniff_rutube_video_links = chk_sniff_rutube_video->isChecked();
    SniffedKinds->set(kKindRutubeVideo, Rutube_video_sniffable(AppSettings.sniff_rutube_video_links));
}

void Tfrm_main::chk_sniff_rutube_listClick()
{
    AppSettings.sniff_rutube_list_links = chk_sniff_rutube_list->isChecked();
    SniffedKinds->set(kKindRutubeList, Rutube_list_sniffable(AppSettings.sniff_rutube_list_links));
}

bool Tfrm_main::Rutube_list_sniffable(bool on) const
{
    // As for video links: a pattern file older than lists has no line for them.
    return on && !LinkPatternTable->expressionOf(kKindRutubeList).isEmpty();
}

bool Tfrm_main::Rutube_video_sniffable(bool on) const
{
    // A pattern file written before today's video links has no line for them,
    // while their switch is on by default: the clipboard would then try the
    // missing expression and log an error for every text copied. Without the
    // line the kind is not sniffed (the switch itself is kept).
    return on && !LinkPatternTable->expressionOf(kKindRutubeVideo).isEmpty();
}

void Tfrm_main::chk_sniff_xmlClick()
{
    Sniff_switch(chk_sniff_xml->isChecked(), AppSettings.sniff_xml_links, kKindXmlLink);
}
