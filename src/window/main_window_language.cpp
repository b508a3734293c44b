// The window's language: start-up, the language box and switching.
#include "window/main_window.h"

#include "window/apply_language.h"
#include "localisation/current_language.h"
#include "localisation/locale_table.h"
#include "settings/app_settings.h"

#include <QComboBox>

namespace {

constexpr std::uint32_t kEnglish = 1033;
constexpr std::uint32_t kRussian = 1049;

// Called for each language the file offers, in its order, with the window.
bool Add_language(std::uint32_t lcid, QObject* userData)
{
    if (auto* window = qobject_cast<Tfrm_main*>(userData))
        window->cb_lng->addItem(
            nativeLanguageName(lcid).value_or(localeName(lcid).value_or(QStringLiteral("<unknown>"))),
            QVariant::fromValue(lcid));
    return true;
}

}  // namespace

void Tfrm_main::Connect_localisation_handlers()
{
    // `activated` comes from the user only: selecting the entry at start-up
    // does not switch again.
    connect(cb_lng, &QComboBox::activated, this, &Tfrm_main::cb_lngChange);
}

QString Tfrm_main::Language_file() const
{
    return programFolder().dataFile(QStringLiteral("languages.lng"));
}

void Tfrm_main::Load_language()
{
    const std::uint32_t lcid = AppSettings.language != 0 ? kRussian : kEnglish;
    if (LcOpenFile(Language_file(), lcid, &Add_language, this) == TLcf::LanguageChosen) {
        cb_lng->setCurrentIndex(cb_lng->findData(QVariant::fromValue(lcid)));
        LcApplyToForm(this);
        return;
    }
    // The box keeps the file's languages, if it had any, but offers none of
    // them; adding the first one selected it, which no language is.
    cb_lng->setCurrentIndex(-1);
    cb_lng->setEnabled(false);
}

void Tfrm_main::cb_lngChange(int index)
{
    const std::uint32_t lcid = cb_lng->itemData(index).value<std::uint32_t>();
    LcOpenFile(Language_file(), lcid);
    LcApplyToForm(this);
    AppSettings.language = static_cast<std::uint8_t>(index & 0xff);
    Name_controls();
}
