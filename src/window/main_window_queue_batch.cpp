// Many links at once: the "Add links" box and what is dropped on the window
// join the queue together (one write of queue.txt, one change of the table);
// the queue's order by the buttons and by dragging rows; the entries' links
// copied out.
#include "window/main_window.h"

#include "core/link_patterns.h"
#include "core/regex_matcher.h"
#include "download/link_batch.h"
#include "naming/file_names.h"
#include "settings/app_settings.h"
#include "window/queue_table_model.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <vector>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// What a drop brings as text: the addresses of a link dragged from a browser
// as written (a text/uri-list, whose '#' lines are comments), else its text.
QString droppedText(const QMimeData* data)
{
    if (data->hasFormat(kUriList))
        return QString::fromUtf8(data->data(kUriList));
    return data->text();
}

bool dropsText(const QMimeData* data)
{
    return data && (data->hasFormat(kUriList) || data->hasText());
}

// Words classified as typed links are (classifyTypedLink: the first entry of
// the table, in its order, whose expression matches), each expression
// compiled once for the whole text rather than again for every word.
class BatchClassifier final {
public:
    explicit BatchClassifier(const LinkPatternTable& table) : m_table(table)
    {
        for (qsizetype i = 0; i < table.count(); ++i)
            m_matchers.emplace_back(table.expression(i));
    }
    // The kind of `word`; empty when it is no link, or an expression on the
    // way is broken (said when a link is typed).
    QString kindOf(const QString& word)
    {
        try {
            for (std::size_t i = 0; i < m_matchers.size(); ++i) {
                m_matchers[i].setSubject(word);
                if (m_matchers[i].match())
                    return m_table.name(qsizetype(i));
            }
        } catch (const std::exception&) {
        }
        return {};
    }

private:
    const LinkPatternTable& m_table;
    std::vector<RegexMatcher> m_matchers;
};

}  // namespace

void Tfrm_main::Connect_queue_batch_handlers()
{
    setAcceptDrops(true);
    connect(btn_queue_top, &QPushButton::clicked, this, &Tfrm_main::btn_queue_topClick);
    connect(btn_queue_bottom, &QPushButton::clicked, this, &Tfrm_main::btn_queue_bottomClick);
    connect(btn_queue_add, &QPushButton::clicked, this, &Tfrm_main::btn_queue_addClick);
    connect(btn_queue_copy, &QPushButton::clicked, this, &Tfrm_main::btn_queue_copyClick);
    connect(m_queueModel, &QueueTableModel::entriesDropped, this, &Tfrm_main::tbl_queueEntriesDropped);
}

void Tfrm_main::btn_queue_topClick()
{
    if (m_queue.moveToTop(Selected_queue_entries())) {
        Save_queue();
        Show_queue();
        tbl_queue->scrollTo(tbl_queue->currentIndex());
    }
}

void Tfrm_main::btn_queue_bottomClick()
{
    if (m_queue.moveToBottom(Selected_queue_entries())) {
        Save_queue();
        Show_queue();
        tbl_queue->scrollTo(tbl_queue->currentIndex());
    }
}

void Tfrm_main::tbl_queueEntriesDropped(const QList<quint64>& ids, int row)
{
    if (m_queue.move(ids, row)) {
        Save_queue();
        Show_queue();
    }
}

void Tfrm_main::btn_queue_copyClick()
{
    QStringList links;
    for (const quint64 id : Selected_queue_entries()) {
        if (const QueueEntry* entry = m_queue.find(id))
            links << entry->link;
    }
    if (links.isEmpty())
        return;
    m_ownClipboardCopy = links.join(QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(m_ownClipboardCopy);
    Log(Text(Msg::QueueLinksCopied).arg(links.size()));
}

void Tfrm_main::btn_queue_addClick()
{
    if (dlg_add_links) {
        dlg_add_links->raise();
        dlg_add_links->activateWindow();
        return;
    }
    // Not modal: the downloads under way go on reporting while it is open.
    auto* box = new QDialog(this);
    box->setObjectName(QStringLiteral("dlg_add_links"));
    box->setWindowTitle(Text(Msg::AddLinksTitle));
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(box);
    auto* prompt = new QLabel(Text(Msg::AddLinksPrompt), box);
    prompt->setObjectName(QStringLiteral("lbl_add_links"));
    prompt->setWordWrap(true);
    auto* text = new QPlainTextEdit(box);
    text->setObjectName(QStringLiteral("mmo_add_links"));
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setAccessibleName(Text(Msg::AddLinksTitle));
    prompt->setBuddy(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, box);
    buttons->setObjectName(QStringLiteral("btns_add_links"));
    layout->addWidget(prompt);
    layout->addWidget(text, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
    connect(box, &QDialog::accepted, this, [this, text] { Add_links_text(text->toPlainText()); });
    box->resize(520, 300);
    dlg_add_links = box;
    box->open();
    text->setFocus();
}

void Tfrm_main::dragEnterEvent(QDragEnterEvent* event)
{
    if (dropsText(event->mimeData()))
        event->acceptProposedAction();
    else
        QMainWindow::dragEnterEvent(event);
}

void Tfrm_main::dropEvent(QDropEvent* event)
{
    if (!dropsText(event->mimeData())) {
        QMainWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    Add_links_text(droppedText(event->mimeData()));
}

void Tfrm_main::Add_links_text(const QString& text)
{
    // An entry still to run or under way is there already; one that ended may be
    // added again.
    QSet<QString> present;
    for (const QueueEntry& entry : m_queue.entries()) {
        if (isUnfinished(entry.state))
            present.insert(trimBlanksAndControls(entry.link));
    }
    BatchClassifier classifier(*LinkPatternTable);
    QSet<QString> lists;
    const auto isLink = [&classifier, &lists](const QString& word) {
        const QString kind = classifier.kindOf(word);
        if (kind == kKindRutubeList)
            lists.insert(word);
        return !kind.isEmpty();
    };
    const LinkBatch batch = sortLinkBatch(text, isLink, present);

    // Said first: the requests that follow log their own lines.
    const QString added = QString::number(batch.links.size());
    const QString duplicates = QString::number(batch.duplicates);
    if (batch.notLinks.isEmpty()) {
        Log(Text(Msg::QueueLinksAdded).arg(added, duplicates));
    } else {
        const ShownLines shown = linesToShow(batch.notLinks);
        QStringList quoted;
        for (const QString& line : shown.lines)
            quoted << QLatin1Char('"') + line + QLatin1Char('"');
        QString notLinks = quoted.join(QStringLiteral(", "));
        if (shown.more > 0)
            notLinks = Text(Msg::QueueLinesMore).arg(notLinks, QString::number(shown.more));
        Log(Text(Msg::QueueLinksAddedNotLinks).arg(added, duplicates, notLinks));
    }

    // Into the save field's folder, named as copied links are: by the title
    // when name detection is on (each entry waits for its lookup before it runs).
    const QString folder = directoryPart(edt_savename->currentText());
    Queue_armed_link(QString());  // a link waiting for its auto-download goes first
    QStringList links;
    for (const QString& link : batch.links) {
        if (lists.contains(link))
            Request_list(link, folder);  // its videos join once its pages are read
        else
            links << link;
    }
    Queue_links(links, folder, AppSettings.auto_name_detection);
}

void Tfrm_main::Queue_links(const QStringList& links, const QString& save_name, bool wait_for_title)
{
    if (links.isEmpty())
        return;
    QList<quint64> ids;
    ids.reserve(links.size());
    const QueuedSettings settings = queuedSettingsOf(AppSettings);
    for (const QString& link : links) {
        QueueEntry entry;
        entry.link = link;
        entry.file = save_name.isEmpty() ? m_options.folder.saveDir : save_name;
        ids << m_queue.add(entry, settings);
    }
    Save_queue();
    Show_queue();
    if (AppSettings.auto_name_detection && fileNamePart(m_queue.find(ids.first())->file).isEmpty()) {
        for (const quint64 id : std::as_const(ids)) {
            Look_up_entry_title(id);
            if (wait_for_title && Entry_title_pending(id))
                m_queueTitleWaits.insert(id);
        }
    }
    m_queueHalted = false;
    Start_queue();
}
