// The names screen readers announce for the controls whose caption says too
// little ("...") or that have none (the log, the gauge, the status panels, the
// language box). The controls with a label are named by it: each such label is
// its control's buddy, so the name follows a language switch by itself.
#include "window/main_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

void Tfrm_main::Name_controls()
{
    // The queue's column titles and states are the catalogue's.
    if (tbl_queue)
        Name_queue_controls();
    m_log->setAccessibleName(Text(Msg::NameLog));
    gprg->setAccessibleName(Text(Msg::NameProgress));
    // An editable box is named by its text on Linux; the name counts while it
    // is empty, and on the other desktops.
    edt_savename->setAccessibleName(Text(Msg::NameFileName));
    btn_browse->setAccessibleName(Text(Msg::NameBrowse));
    cb_lng->setAccessibleName(Text(Msg::NameLanguage));
    mmo_about->setAccessibleName(Text(Msg::NameCredits));
    // The settings pages scroll inside the Settings tab: named as the tab.
    if (auto* settingsScroll = findChild<QScrollArea*>(QStringLiteral("scr_settings")))
        settingsScroll->setAccessibleName(pgc->tabText(pgc->indexOf(ts_settings)));
    Name_tab_scroll_buttons();
    Name_status_panels();
}

void Tfrm_main::Name_tab_scroll_buttons()
{
    // A tab bar names its scroll buttons once, when it is made, in the language
    // of that moment; they follow a switch only when named again here, through
    // the toolkit's translation (the language file's strings).
    for (QTabBar* bar : findChildren<QTabBar*>()) {
        for (QToolButton* button : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
            const Qt::ArrowType arrow = button->arrowType();
            if (arrow == Qt::LeftArrow || arrow == Qt::UpArrow)
                button->setAccessibleName(QCoreApplication::translate("QTabBar", "Scroll Left"));
            else if (arrow == Qt::RightArrow || arrow == Qt::DownArrow)
                button->setAccessibleName(QCoreApplication::translate("QTabBar", "Scroll Right"));
        }
    }
}

void Tfrm_main::Name_status_panels()
{
    // A label's name replaces its text for a screen reader: the name carries
    // what the panel shows.
    const Msg names[3] = {Msg::NameProgress, Msg::NameDownloaded, Msg::NameTotalSize};
    for (int i = 0; i < 3; ++i) {
        const QString name = Text(names[i]);
        const QString shown = advbar_panel[i]->text();
        advbar_panel[i]->setAccessibleName(shown.isEmpty() ? name : Text(Msg::NamePanelValue).arg(name, shown));
    }
}
