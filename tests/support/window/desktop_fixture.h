#pragma once

#include "desktop_fakes.h"
#include "qstring_printing.h"
#include "wait_until.h"
#include "window_fixture.h"

#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTest>
#include <QUrl>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

// A window over fake desktop pieces: a clipboard the test copies to, a clock the
// test advances, a tray host that is there or not, and the download requests of
// the auto-download timer recorded instead of made.
class DesktopTest : public WindowTest {
protected:
    Tfrm_main& openDesktop(bool startHidden = false)
    {
        const auto balloon = [this](const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon) {
            balloons.push_back({title, text, icon});
        };
        window = std::make_unique<Tfrm_main>(Tfrm_main::Options{
            folder(), {}, startHidden,
            DesktopPeers{clipboard, clock, [this] { return trayHost; }, balloon, [this](const QUrl& url) {
                             opened.push_back(url);
                             return openerWorks;
                         }}});
        AppSettings.queue_links = queueLinks;
        madeRequest = window->Request_download_hook;
        window->Request_download_hook = [this](const QString& link, const QString& saveName) {
            requested.emplace_back(link, saveName);
        };
        return *window;
    }

    QStringList logLines() const
    {
        const QString text = window->m_log->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    bool trayHost = true;
    std::vector<std::pair<QString, QString>> requested;  // (link, save name)
    // The request the auto-download timer would have made.
    std::function<void(const QString&, const QString&)> madeRequest;
    struct Balloon {
        QString title;
        QString text;
        QSystemTrayIcon::MessageIcon icon;
        bool operator==(const Balloon&) const = default;
        friend void PrintTo(const Balloon& b, std::ostream* os)
        {
            *os << '{' << b.title.toStdString() << " | " << b.text.toStdString() << " | " << b.icon << '}';
        }
    };
    std::vector<Balloon> balloons;
    // What the desktop was asked to open, and whether it has a program for it.
    std::vector<QUrl> opened;
    bool openerWorks = true;
};

inline const QString kTrackId = QStringLiteral("0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0");
inline const QString kTrackPage = QStringLiteral("http://rutube.ru/tracks/1234567.html?v=") + kTrackId;
inline const QString kOtherTrackId = QStringLiteral("1ac5d4e3f2a1b0c9d8e7f6a5b4c3d2e1");
inline const QString kOtherTrackPage = QStringLiteral("http://rutube.ru/tracks/7654321.html?v=") + kOtherTrackId;

// A track-info page as the service writes it: the title in one CDATA section.
inline QByteArray trackInfoPage(const QByteArray& title)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<trackinfo>\n  <title><![CDATA[" + title +
           "]]></title>\n  <author>someone</author>\n</trackinfo>\n";
}
