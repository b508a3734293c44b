// The log pane's context menu and keys.
#include "window/main_window.h"

#include "core/app_error.h"
#include "core/whole_file.h"
#include "download/process_runner.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Hands the log pane's key presses to the window before the pane acts on them.
class LogKeyFilter final : public QObject {
public:
    explicit LogKeyFilter(Tfrm_main* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            m_window->m_logKeyDown(key->key(), key->modifiers());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Tfrm_main* m_window;
};

bool hasLines(const QPlainTextEdit* log)
{
    // An empty pane still holds one empty block; it has no lines until something is logged.
    const QTextDocument* document = log->document();
    return document->blockCount() > 1 || !document->isEmpty();
}

}  // namespace

void Tfrm_main::Connect_log_pane_handlers()
{
    connect(m_log, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { pm_log->popup(m_log->viewport()->mapToGlobal(position)); });
    connect(pm_log, &QMenu::aboutToShow, this, &Tfrm_main::pm_logPopup);
    connect(Copy1, &QAction::triggered, this, &Tfrm_main::Copy1Click);
    connect(Clipboard1, &QAction::triggered, this, &Tfrm_main::Clipboard1Click);
    connect(File2, &QAction::triggered, this, &Tfrm_main::File2Click);
    connect(Clear1, &QAction::triggered, this, &Tfrm_main::Clear1Click);
    m_log->installEventFilter(new LogKeyFilter(this));
}

void Tfrm_main::pm_logPopup()
{
    Copy1->setEnabled(m_log->textCursor().hasSelection());
    Saveas1->menuAction()->setVisible(!doscom->isRunning() && hasLines(m_log));
    Clear1->setEnabled(!m_log->document()->isEmpty());
}

void Tfrm_main::Copy1Click()
{
    m_log->copy();
}

void Tfrm_main::Clipboard1Click()
{
    m_log->selectAll();
    m_log->copy();
    m_log->moveCursor(QTextCursor::Start);
    Log(Msg::LogCopied);
}

void Tfrm_main::File2Click()
{
    // One line end after every line, the last one too; UTF-8 with Linux line ends,
    // like the program's other files.
    QByteArray bytes;
    for (QTextBlock block = m_log->document()->begin(); block.isValid(); block = block.next()) {
        bytes += block.text().toUtf8();
        bytes += '\n';
    }
    const QString path = Local_dir() + QStringLiteral("log.txt");
    m_options.folder.ensureExists();
    // Written beside and renamed over the old file: a failed save leaves the last one whole.
    if (const QString failure = writeWholeFile(path, bytes); !failure.isEmpty())
        throw AppError(Text(Msg::UnableToWriteBecause).arg(path, failure));
    Log(Text(Msg::LogSaved).arg(Local_dir()));
}

void Tfrm_main::Clear1Click()
{
    m_log->clear();
}

void Tfrm_main::m_logKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_A && (modifiers & Qt::ControlModifier))
        m_log->selectAll();
}
