// The queue's order and many links at once: Move to top and Move to bottom,
// rows dragged within the table, the "Add links" box, text dropped on the
// window, Copy links. The order is read back from queue.txt. A small shell
// script stands in for wget.
#include "download/queue_rows.h"
#include "qstring_printing.h"
#include "test_environment.h"
#include "wait_until.h"
#include "window/queue_table_model.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kHttpLink = u"http://video-1-12.rutube.ru/vol3/movies/0f/b4/0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0-1.flv?e=1"_s;

class QueueBatch : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        queueLinks = true;
        toolsDir = test_env::freshDir(u"tools"_s) + u'/';
    }
    void TearDown() override
    {
        if (window && window->Download_busy()) {
            QTest::mouseClick(window->btn_stop, Qt::LeftButton);
            EXPECT_TRUE(waitUntil([this] { return !window->Download_busy(); }));
        }
        WindowTest::TearDown();
    }

    // The window over `queue` (the lines after the file's first), its log kept;
    // wget runs `wgetBody`.
    void openWith(const QByteArray& queue, const QByteArray& wgetBody = "exit 0")
    {
        if (!queue.isEmpty())
            test_env::writeFile(programDir + u"queue.txt"_s, "kovinta queue 1\n" + queue);
        open();
        window->setLogEcho([this](const QString& line) { logged << line; });
        const QString wget = toolsDir + u"wget"_s;
        test_env::writeFile(wget, "#!/bin/sh\n" + wgetBody + "\n");
        QFile::setPermissions(wget, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        AppSettings.wget_binary = wget;
        window->edt_savename->setEditText(saveDir + u"typed name"_s);
    }

    static QString link(int n) { return kHttpLink + u"&n="_s + QString::number(n); }
    QByteArray queueLine(const char* state, int n) const
    {
        return state + QByteArray("\t") + link(n).toUtf8() + '\t' + saveDir.toUtf8() + QByteArray::number(n) +
               ".flv\t\n";
    }
    // The entries' links in the table, and in queue.txt, top to bottom, as
    // their numbers.
    QList<int> tableOrder() const
    {
        QList<int> order;
        const QAbstractItemModel* model = window->tbl_queue->model();
        for (int row = 0; row < model->rowCount(); ++row)
            order << number(model->index(row, int(QueueColumn::Link)).data().toString());
        return order;
    }
    QList<int> fileOrder() const
    {
        QList<int> order;
        window->Flush_queue_file();
        const QList<QByteArray> lines = test_env::readFile(programDir + u"queue.txt"_s).split('\n');
        for (const QByteArray& line : lines.mid(1)) {
            if (!line.isEmpty())
                order << number(QString::fromUtf8(line.split('\t').value(1)));
        }
        return order;
    }
    // The save name each entry of queue.txt was given.
    QStringList fileNames() const
    {
        QStringList names;
        window->Flush_queue_file();
        const QList<QByteArray> lines = test_env::readFile(programDir + u"queue.txt"_s).split('\n');
        for (const QByteArray& line : lines.mid(1)) {
            if (!line.isEmpty())
                names << QString::fromUtf8(line.split('\t').value(2));
        }
        return names;
    }
    static int number(const QString& entryLink)
    {
        return entryLink.startsWith(kHttpLink + u"&n="_s) ? entryLink.section(u'=', -1).toInt() : -1;
    }
    void selectRows(std::initializer_list<int> rows) const
    {
        window->tbl_queue->clearSelection();
        for (const int row : rows) {
            window->tbl_queue->selectionModel()->select(window->tbl_queue->model()->index(row, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        window->tbl_queue->selectionModel()->setCurrentIndex(window->tbl_queue->model()->index(*rows.begin(), 0),
                                                             QItemSelectionModel::NoUpdate);
    }
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (const QModelIndex& index : window->tbl_queue->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool queueIdle() const { return !window->Download_busy() && window->downloadQueue().nextWaiting() == 0; }

    // Opens the box, types `text` into it and presses OK (or Cancel).
    void addThroughTheBox(const QString& text, bool ok = true)
    {
        QTest::mouseClick(window->btn_queue_add, Qt::LeftButton);
        auto* box = window->findChild<QDialog*>(u"dlg_add_links"_s);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        auto* edit = box->findChild<QPlainTextEdit*>(u"mmo_add_links"_s);
        auto* buttons = box->findChild<QDialogButtonBox*>(u"btns_add_links"_s);
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(buttons, nullptr);
        edit->setPlainText(text);
        QTest::mouseClick(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([this] { return !window->findChild<QDialog*>(u"dlg_add_links"_s); }));
    }

    QString toolsDir;
    QStringList logged;
};

// The buttons and a drag act on the selected rows together, keep their order,
// keep them selected, and every new order is written to queue.txt.
TEST_F(QueueBatch, TopBottomAndDraggedRowsGiveTheOrderWrittenToTheFile)
{
    openWith(queueLine("done", 1) + queueLine("failed", 2) + queueLine("done", 3) + queueLine("cancelled", 4) +
             queueLine("done", 5));
    EXPECT_EQ(window->btn_queue_top->text(), u"Move to top"_s);
    EXPECT_EQ(window->btn_queue_bottom->text(), u"Move to bottom"_s);

    selectRows({3, 1});
    QTest::mouseClick(window->btn_queue_top, Qt::LeftButton);
    EXPECT_EQ(tableOrder(), (QList<int>{2, 4, 1, 3, 5}));
    EXPECT_EQ(fileOrder(), tableOrder());
    EXPECT_EQ(selectedRows(), (QList<int>{0, 1}));  // they stay selected: Move to bottom takes them on

    QTest::mouseClick(window->btn_queue_bottom, Qt::LeftButton);
    EXPECT_EQ(tableOrder(), (QList<int>{1, 3, 5, 2, 4}));
    EXPECT_EQ(fileOrder(), tableOrder());
    EXPECT_EQ(selectedRows(), (QList<int>{3, 4}));

    // Already at the bottom: nothing changes, nothing is written.
    window->Flush_queue_file();
    const QByteArray before = test_env::readFile(programDir + u"queue.txt"_s);
    QFile::remove(programDir + u"queue.txt"_s);
    QTest::mouseClick(window->btn_queue_bottom, Qt::LeftButton);
    window->Flush_queue_file();
    EXPECT_FALSE(QFile::exists(programDir + u"queue.txt"_s));
    test_env::writeFile(programDir + u"queue.txt"_s, before);

    // Rows dragged within the table: the view moves them, the model drops
    // them between rows (as the view asks it to on a drop).
    QTableView* view = window->tbl_queue;
    EXPECT_EQ(view->dragDropMode(), QAbstractItemView::InternalMove);
    EXPECT_TRUE(view->dragEnabled());
    QAbstractItemModel* model = view->model();
    EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsDropEnabled);  // never dropped onto a row
    const struct {
        const char* what;
        QList<int> dragged;  // rows
        int row;             // dropped before this row; -1 below the last
        QList<int> order;
    } drops[] = {
        {"two rows up between rows", {3, 4}, 1, {1, 2, 4, 3, 5}},
        {"one row below the last", {0}, -1, {2, 4, 3, 5, 1}},
        {"rows apart down onto the row under the second", {0, 2}, 4, {4, 5, 2, 3, 1}},
    };
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.what);
        QModelIndexList dragged;
        for (const int row : drop.dragged) {
            for (int column = 0; column < model->columnCount(); ++column)
                dragged << model->index(row, column);
        }
        std::unique_ptr<QMimeData> data(model->mimeData(dragged));
        ASSERT_TRUE(model->canDropMimeData(data.get(), Qt::MoveAction, drop.row, 0, {}));
        // Nothing for the view to remove afterwards: the queue has moved them.
        EXPECT_FALSE(model->dropMimeData(data.get(), Qt::MoveAction, drop.row, 0, {}));
        EXPECT_EQ(tableOrder(), drop.order);
        EXPECT_EQ(fileOrder(), drop.order);
    }
    // Text dragged onto the table is no reordering.
    QMimeData text;
    text.setText(link(9));
    EXPECT_FALSE(model->canDropMimeData(&text, Qt::MoveAction, 0, 0, {}));
    EXPECT_FALSE(model->dropMimeData(&text, Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(tableOrder(), (QList<int>{4, 5, 2, 3, 1}));
}

// Every link of the box joins the queue in the order of the text, into the
// save field's folder; a link already waiting or under way, or met before in
// the text, is left out; one line says what was taken and what was no link.
TEST_F(QueueBatch, TheAddLinksBoxQueuesEachLinkOnceInOrderAndSaysWhatItLeftOut)
{
    // The entry under way is there already; a done one may be added again.
    openWith(queueLine("done", 6) + queueLine("waiting", 1), "exec sleep 30");
    ASSERT_TRUE(waitUntil([this] { return window->Download_busy(); }));
    EXPECT_EQ(window->btn_queue_add->text(), u"Add links..."_s);

    logged.clear();
    addThroughTheBox(u"# links for tonight\r\n"_s + link(2) + u"\r\n\r\nnot a link\r\n"_s + link(3) + u"  "_s +
                     link(4) + u"\r\n"_s + link(1) + u"\r\n"_s + link(3) + u"\r\nftp://127.0.0.1/x.flv\r\n"_s +
                     link(6) + u"\r\n"_s);
    EXPECT_EQ(tableOrder(), (QList<int>{6, 1, 2, 3, 4, 6}));
    EXPECT_EQ(fileOrder(), tableOrder());
    const QStringList names = fileNames();
    EXPECT_EQ(names.mid(2), QStringList(4, saveDir));  // the field's folder; a typed name is the field's link's
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_EQ(logged.first(), u"[*] Links added to the queue: 4; duplicates skipped: 2; not links: \"not a link\", "
                              "\"ftp://127.0.0.1/x.flv\"."_s);
    EXPECT_EQ(logged.filter(u"Added to the queue"_s), QStringList());  // one line, not one for each link

    // Cancel adds nothing.
    logged.clear();
    addThroughTheBox(link(7), false);
    EXPECT_EQ(tableOrder().size(), 6);
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();

    // Only bad lines, many and long: a few are named, each cut; in Russian.
    window->cb_lngChange(1);
    EXPECT_EQ(window->btn_queue_add->text(), u"Добавить ссылки..."_s);
    logged.clear();
    addThroughTheBox(u"one\ntwo\n"_s + QString(100, u'x') + u"\nfour\nfive\n"_s + link(2));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged.first(), u"[*] Добавлено ссылок в очередь: 0; пропущено повторов: 1; не ссылки: \"one\", "
                              "\"two\", \""_s +
                                  QString(59, u'x') + QChar(0x2026) + u"\" и ещё 2."_s);
    EXPECT_EQ(tableOrder().size(), 6);
}

// A link dragged from a browser, or text, dropped on the window is added as
// the box adds it.
TEST_F(QueueBatch, TextAndAddressesDroppedOnTheWindowJoinTheQueue)
{
    openWith({});
    QMimeData addresses;
    addresses.setData(u"text/uri-list"_s, (link(1) + u"\r\n# from the browser\r\n"_s + link(2) + u"\r\n"_s).toUtf8());
    addresses.setText(u"what the browser also offers"_s);
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &addresses, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &addresses, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(fileOrder(), (QList<int>{1, 2}));
    ASSERT_TRUE(waitUntil([this] { return queueIdle(); }));

    QMimeData text;
    text.setText(link(3) + u' ' + link(1) + u"\nthe end"_s);
    QDragEnterEvent textEnter(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &textEnter);
    EXPECT_TRUE(textEnter.isAccepted());
    QDropEvent textDrop(QPointF(at), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    logged.clear();
    QCoreApplication::sendEvent(window.get(), &textDrop);
    EXPECT_EQ(fileOrder(), (QList<int>{1, 2, 3, 1}));  // done entries may come again
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_EQ(logged.first(), u"[*] Links added to the queue: 2; duplicates skipped: 0; not links: \"the end\"."_s);
    ASSERT_TRUE(waitUntil([this] { return queueIdle(); }));

    // What is no text is not taken.
    QMimeData image;
    image.setData(u"image/png"_s, "\x89PNG");
    QDragEnterEvent imageEnter(at, Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &imageEnter);
    EXPECT_FALSE(imageEnter.isAccepted());
}

// Copy links puts the selected entries' links on the clipboard, one a line,
// in the table's order; the program does not take them for a copied link.
TEST_F(QueueBatch, CopyLinksPutsTheSelectedLinksOnTheClipboardInTableOrder)
{
    openWith(queueLine("done", 1) + queueLine("failed", 2) + queueLine("done", 3));
    // A copied HTTP link would fill the link field.
    window->chk_sniff_http->setChecked(true);
    QGuiApplication::clipboard()->setText(link(8));
    ASSERT_TRUE(waitUntil([this] { return window->edt_ads->text() == link(8); }));

    selectRows({2, 0});
    QTest::mouseClick(window->btn_queue_copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link(1) + u'\n' + link(3));
    EXPECT_EQ(logged.last(), u"[*] Links copied to the clipboard: 2"_s);

    selectRows({1});
    QTest::mouseClick(window->btn_queue_copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link(2));
    QTest::qWait(50);
    EXPECT_EQ(window->edt_ads->text(), link(8));  // the queue's own link is not taken as a copied one
    // A link copied afterwards is.
    QGuiApplication::clipboard()->setText(link(9));
    EXPECT_TRUE(waitUntil([this] { return window->edt_ads->text() == link(9); }));
}

}  // namespace
