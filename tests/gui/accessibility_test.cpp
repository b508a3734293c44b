// The window for keyboard and screen reader users: the names that accessibility
// reports for every control in both languages, the settings buttons, the tab
// order, a window too small for its pages, where it first opens, and a link cut
// by the link field.
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <ostream>

namespace {

// What a screen reader announces for `widget`.
QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// The labels a screen reader reads out with `widget` (on Linux, a box is
// named by its text and labelled by relation).
QStringList labelsOf(QWidget* widget)
{
    QStringList labels;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    for (const auto& [label, relation] : face->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    return labels;
}

// The window's own controls now on screen: named by the program, neither a
// plain container nor a separator line.
QList<QWidget*> visibleControls(QWidget* window)
{
    QList<QWidget*> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || !widget->isVisible())
            continue;
        const QMetaObject* kind = widget->metaObject();
        if (kind == &QWidget::staticMetaObject || kind == &QFrame::staticMetaObject ||
            kind == &QGroupBox::staticMetaObject || kind == &QStackedWidget::staticMetaObject ||
            kind == &QTabWidget::staticMetaObject || kind == &QSplitter::staticMetaObject ||
            kind == &QStatusBar::staticMetaObject)
            continue;
        controls << widget;
    }
    return controls;
}

}  // namespace

class Accessibility : public WindowTest {
protected:
    Tfrm_main& openActive()
    {
        open();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }
    QString focused() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    QStringList loggedLines() const
    {
        const QString text = window->m_log->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
};

TEST_F(Accessibility, EveryVisibleControlOfBothPagesHasANameInEitherLanguage)
{
    openActive();
    ASSERT_EQ(window->cb_lng->count(), 2) << "the shipped language file";
    const struct {
        const char* language;
        QString log, progress, downloaded, fileName, browse, languageBox, credits, queue, queueUp;
    } languages[] = {
        {"English", QStringLiteral("Log"), QStringLiteral("Progress"), QStringLiteral("Downloaded: 1.17 MB"),
         QStringLiteral("File name"), QStringLiteral("Browse"), QStringLiteral("Language"), QStringLiteral("Credits"),
         QStringLiteral("Download queue"), QStringLiteral("Move up in the queue")},
        {"Russian", QStringLiteral("Журнал"), QStringLiteral("Ход закачки"), QStringLiteral("Скачано: 1.17 MB"),
         QStringLiteral("Имя файла"), QStringLiteral("Обзор"), QStringLiteral("Язык"), QStringLiteral("Благодарности"),
         QStringLiteral("Очередь закачек"), QStringLiteral("Передвинуть выше в очереди")},
    };
    window->Set_panel_text(QStringLiteral("1.17 MB"), 1);
    for (int l = 0; l < 2; ++l) {
        const auto& expected = languages[l];
        SCOPED_TRACE(expected.language);
        if (l == 1) {
            // Switched as a user does: the language box, with the keyboard.
            window->pgc->setCurrentWidget(window->ts_settings);
            window->cb_lng->setFocus();
            QTest::keyClick(window->cb_lng, Qt::Key_Down);
            ASSERT_EQ(AppSettings.language, 1);
            // The language file's "get name" reads as the label does after a lookup.
            EXPECT_EQ(window->lbl_get_name->text(), messageText(Msg::GetNameCaption, true));
        }
        window->pgc->setCurrentWidget(window->ts_link_download);
        int seen = 0;
        const auto checkPage = [&](const char* page) {
            for (QWidget* control : visibleControls(window.get())) {
                ++seen;
                EXPECT_FALSE(accessibleName(control).trimmed().isEmpty())
                    << page << ": " << control->objectName().toStdString();
            }
        };
        checkPage("Link");
        // A label's control is named by it (relation, or name where the
        // control has no text of its own) in the language shown.
        EXPECT_EQ(accessibleName(window->edt_ads), window->edt_ads_label->text());
        EXPECT_EQ(labelsOf(window->edt_savename), QStringList{window->lblFileName->text()});
        EXPECT_EQ(accessibleName(window->lbl_get_name), window->lbl_get_name->text());
        EXPECT_EQ(accessibleName(window->btn_browse), expected.browse);
        EXPECT_EQ(window->edt_savename->accessibleName(), expected.fileName);
        EXPECT_EQ(accessibleName(window->m_log), expected.log);
        EXPECT_EQ(accessibleName(window->gprg), expected.progress);
        EXPECT_EQ(accessibleName(window->advbar_panel[0]), expected.progress);
        EXPECT_EQ(accessibleName(window->advbar_panel[1]), expected.downloaded);
        EXPECT_FALSE(accessibleName(window->advbar_panel[2]).isEmpty());

        window->pgc->setCurrentWidget(window->ts_queue);
        checkPage("Queue");
        EXPECT_EQ(accessibleName(window->tbl_queue), expected.queue);
        EXPECT_EQ(accessibleName(window->btn_queue_up), expected.queueUp);

        window->pgc->setCurrentWidget(window->ts_settings);
        for (QAbstractButton* button : window->btngrp->buttons()) {
            button->click();
            checkPage(button->objectName().toUtf8().constData());
        }
        EXPECT_EQ(window->cb_lng->accessibleName(), expected.languageBox);
        EXPECT_EQ(accessibleName(window->mmo_about), expected.credits);
        window->btngrp->button(0)->click();
        EXPECT_EQ(accessibleName(window->se_timeout), window->lbl_download_timeout->text());
        window->btngrp->button(1)->click();
        EXPECT_EQ(accessibleName(window->se_limit), window->lbl_speed->text());
        window->btngrp->button(3)->click();
        EXPECT_EQ(labelsOf(window->cbProxyType), QStringList{window->lblProxyType->text()});
        EXPECT_EQ(accessibleName(window->medtproxyport), window->lblProxyPort->text());
        EXPECT_GT(seen, 40);
    }
    EXPECT_EQ(accessibleName(window->edt_ads), QStringLiteral("Ссылка:"));
}

TEST_F(Accessibility, TheSettingsButtonsSwitchPagesWhenAScreenReaderTogglesThem)
{
    openActive();
    window->pgc->setCurrentWidget(window->ts_settings);
    QWidget* const pages[] = {window->ts_main, window->ts_http, window->ts_rtmp, window->ts_proxy, window->ts_about};
    for (const int index : {2, 4, 1, 3, 0}) {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(window->btngrp->button(index));
        ASSERT_NE(button, nullptr);
        QAccessibleActionInterface* actions = button->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        actions->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(window->pgc_settings->currentWidget(), pages[index]) << index;
        EXPECT_TRUE(pages[index]->isVisible()) << index;
        EXPECT_EQ(window->btngrp->checkedId(), index);
    }
}

TEST_F(Accessibility, TabGoesThroughTheLinkPageInReadingOrder)
{
    openActive();
    window->edt_ads->setFocus();
    const auto walk = [&](Qt::Key key, int steps) {
        QStringList order{focused()};
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            order << focused();
        }
        return order;
    };
    // Stop is off while nothing runs.
    EXPECT_EQ(walk(Qt::Key_Tab, 6),
              (QStringList{QStringLiteral("edt_ads"), QStringLiteral("lbl_get_name"), QStringLiteral("edt_savename"),
                           QStringLiteral("btn_browse"), QStringLiteral("btn_download"), QStringLiteral("chk_topmost"),
                           QStringLiteral("m_log")}));
    EXPECT_EQ(walk(Qt::Key_Backtab, 3), (QStringList{QStringLiteral("m_log"), QStringLiteral("chk_topmost"),
                                                     QStringLiteral("btn_download"), QStringLiteral("btn_browse")}));

    window->Set_busy_buttons(true);
    window->edt_savename->setFocus();
    EXPECT_EQ(walk(Qt::Key_Tab, 2), (QStringList{QStringLiteral("edt_savename"), QStringLiteral("btn_browse"),
                                                 QStringLiteral("btn_stop")}));
}

TEST_F(Accessibility, DownloadAndStopStayInSightHoweverTheWindowOrTheSplitterIsSized)
{
    openActive();
    const auto inSight = [&](QWidget* button) {
        // Whole, and inside each of its parents.
        for (QWidget* child = button; child != window.get(); child = child->parentWidget()) {
            QWidget* parent = child->parentWidget();
            const QRect area(button->mapTo(parent, QPoint(0, 0)), button->size());
            if (!parent->rect().contains(area))
                return false;
        }
        return button->height() >= button->minimumSizeHint().height();
    };
    const struct {
        const char* what;
        QSize window;
        QList<int> splitter;
    } cases[] = {
        {"default size", QSize(548, 333), {}},
        {"tiny window", QSize(100, 100), {}},
        {"splitter dragged up", QSize(548, 333), {10, 1000}},
        {"both", QSize(100, 100), {0, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window->resize(c.window);
        if (!c.splitter.isEmpty())
            window->spl_hor->setSizes(c.splitter);
        QCoreApplication::processEvents();
        EXPECT_TRUE(inSight(window->btn_download));
        EXPECT_TRUE(inSight(window->btn_stop));
        // Not laid over the save field either.
        EXPECT_GE(window->btn_download->y(), window->edt_savename->geometry().bottom());
        EXPECT_GE(window->m_log->height(), 40);
        EXPECT_GE(window->pgc->height(), 100);
    }
}

TEST_F(Accessibility, ShownFirstTheWindowIsCentredOnItsScreenAndLaterStaysWhereItWasPut)
{
    openActive();
    const QRect screen = window->screen()->availableGeometry();
    const QPoint offset = window->frameGeometry().center() - screen.center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();

    window->move(screen.topLeft() + QPoint(10, 20));
    const QPoint put = window->pos();
    window->hide();
    window->show();
    EXPECT_EQ(window->pos(), put);
}

TEST_F(Accessibility, ALinkCutByTheLinkFieldIsLoggedOnceEachTimeTheFieldFillsUp)
{
    openActive();
    const QString longLink = QStringLiteral("http://rutube.ru/tracks/1.html?v=") + QString(250, QLatin1Char('a'));
    const struct {
        int language;
        QString line;
    } cases[] = {
        {0, QStringLiteral("[Warning] The link was cut to 200 characters: the link field holds no more.")},
        {1, QStringLiteral("[Уведомление] Ссылка обрезана до 200 символов: больше поле ссылки не вмещает.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        AppSettings.language = static_cast<std::uint8_t>(c.language);
        window->m_log->clear();
        window->edt_ads->clear();
        window->edt_ads->setFocus();

        QApplication::clipboard()->setText(longLink);
        QTest::keyClick(window->edt_ads, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(window->edt_ads->text(), longLink.left(200));
        EXPECT_EQ(loggedLines(), QStringList{c.line});

        // Typing on at the limit adds no further line.
        QTest::keyClicks(window->edt_ads, QStringLiteral("bbb"));
        EXPECT_EQ(loggedLines(), QStringList{c.line});

        // Room again, then typed beyond it: cut again, and said again.
        QTest::keyClick(window->edt_ads, Qt::Key_Backspace);
        QTest::keyClicks(window->edt_ads, QStringLiteral("cd"));
        EXPECT_EQ(window->edt_ads->text(), longLink.left(199) + QLatin1Char('c'));
        EXPECT_EQ(loggedLines(), (QStringList{c.line, c.line}));
    }

    // A link that fits, and one the program sets, say nothing.
    window->m_log->clear();
    window->edt_ads->clear();
    QTest::keyClicks(window->edt_ads, longLink.left(200));
    window->edt_ads->setText(longLink);
    EXPECT_TRUE(loggedLines().isEmpty());
}
