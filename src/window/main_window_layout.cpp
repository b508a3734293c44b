// The window's controls: names, kinds, captions, limits and initial states.
// The save-file dialog is made on first use (Save_dialog): building it costs more
// than the rest of the window together.
#include "download/download_engine.h"
#include "window/app_icon.h"
#include "window/image_list.h"
#include "window/keyboard_link.h"
#include "window/main_window.h"
#include "window/queue_progress_delegate.h"
#include "window/queue_table_model.h"
#include "window/typing_limit.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

template <typename T, typename... Args>
T* named(const char* name, Args&&... args)
{
    T* object = new T(std::forward<Args>(args)...);
    object->setObjectName(QLatin1String(name));
    return object;
}

QFrame* separatorLine(const char* name, QWidget* parent)
{
    auto* line = named<QFrame>(name, parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPushButton* settingsButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = named<QPushButton>(name, caption, parent);
    button->setCheckable(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

}  // namespace

void Tfrm_main::Create_controls()
{
    setObjectName(QStringLiteral("frm_main"));
    setWindowTitle(QStringLiteral("Kovinta"));
    setWindowIcon(appIcon());
    resize(548, 333);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("frm_main_client"));
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(central);

    // Page control over the log, with the splitter between them.
    spl_hor = named<QSplitter>("spl_hor", Qt::Vertical, central);
    spl_hor->setOpaqueResize(false);  // a line is drawn while dragging
    spl_hor->setChildrenCollapsible(false);
    spl_hor->setHandleWidth(3);
    centralLayout->addWidget(spl_hor);

    pgc = named<QTabWidget>("pgc", spl_hor);
    ts_link_download = named<QWidget>("ts_link_download");
    ts_settings = named<QWidget>("ts_settings");
    ts_queue = named<QWidget>("ts_queue");
    pgc->addTab(ts_link_download, QStringLiteral("Link"));
    pgc->addTab(ts_settings, QStringLiteral("Settings"));
    pgc->addTab(ts_queue, QStringLiteral("Queue"));

    m_log = named<QPlainTextEdit>("m_log", spl_hor);
    m_log->setReadOnly(true);
    m_log->setFrameShape(QFrame::NoFrame);
    m_log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_log->setMinimumHeight(40);  // its width follows the pages
    m_log->setContextMenuPolicy(Qt::CustomContextMenu);
    spl_hor->addWidget(pgc);
    spl_hor->addWidget(m_log);
    spl_hor->setStretchFactor(0, 0);
    spl_hor->setStretchFactor(1, 1);
    spl_hor->setSizes({185, 100});

    // Status bar: the gauge in the first panel, two text panels after it.
    advbar = named<QStatusBar>("advbar", this);
    advbar->setSizeGripEnabled(true);
    setStatusBar(advbar);
    const int panelWidths[3] = {140, 90, 100};
    for (int i = 0; i < 3; ++i) {
        advbar_panel[i] = new QLabel(advbar);
        advbar_panel[i]->setObjectName(QStringLiteral("advbar_panel%1").arg(i));
        advbar_panel[i]->setFixedWidth(panelWidths[i]);
        advbar_panel[i]->setFrameShape(QFrame::Panel);
        advbar_panel[i]->setFrameShadow(QFrame::Sunken);
        advbar->addWidget(advbar_panel[i]);
    }
    advbar_panel[1]->setAlignment(Qt::AlignCenter);
    gprg = named<QProgressBar>("gprg", advbar_panel[0]);
    gprg->setRange(0, 100);
    gprg->setValue(0);
    gprg->setTextVisible(false);
    gprg->setFixedSize(138, 14);
    // Green on the button face; a palette, since a style sheet costs start-up time.
    QPalette gauge = gprg->palette();
    gauge.setColor(QPalette::Highlight, QColor(0x00, 0xa0, 0x00));
    gauge.setColor(QPalette::Base, gauge.color(QPalette::Button));
    gprg->setPalette(gauge);
    auto* gaugeLayout = new QHBoxLayout(advbar_panel[0]);
    gaugeLayout->setContentsMargins(1, 1, 1, 1);
    gaugeLayout->addWidget(gprg);

    // Page "Link".
    auto* linkLayout = new QVBoxLayout(ts_link_download);
    grp_rtmp = named<QGroupBox>("grp_rtmp", ts_link_download);
    linkLayout->addWidget(grp_rtmp);
    auto* grid = new QGridLayout(grp_rtmp);

    edt_ads_label = named<QLabel>("edt_ads_label", QStringLiteral("Link:"), grp_rtmp);
    edt_ads = named<QLineEdit>("edt_ads", grp_rtmp);
    edt_ads->setMaxLength(200);
    edt_ads_label->setBuddy(edt_ads);
    grid->addWidget(edt_ads_label, 0, 0, 1, 6);
    grid->addWidget(edt_ads, 1, 0, 1, 5);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    lblFileName = named<QLabel>("lblFileName", QStringLiteral("Filename        ["), grp_rtmp);
    // A link made of a label: a tab stop that Space and Enter press, and a link
    // with a press action for screen readers (made before its text is set, which
    // is when accessibility first looks at it).
    lbl_get_name = named<QLabel>("lbl_get_name", grp_rtmp);
    makeKeyboardLink(lbl_get_name);
    lbl_get_name->setText(QStringLiteral("get name"));
    QFont linkFont = lbl_get_name->font();
    linkFont.setUnderline(true);
    lbl_get_name->setFont(linkFont);
    lbl_get_name->setCursor(Qt::PointingHandCursor);
    QPalette linkColour = lbl_get_name->palette();
    linkColour.setColor(QPalette::WindowText, linkColour.color(QPalette::Link));
    lbl_get_name->setPalette(linkColour);
    lbl_get_name_brace = named<QLabel>("lbl_get_name_brace", QStringLiteral("] :"), grp_rtmp);
    nameRow->addWidget(lblFileName);
    nameRow->addWidget(lbl_get_name);
    nameRow->addWidget(lbl_get_name_brace);
    nameRow->addStretch(1);
    grid->addLayout(nameRow, 2, 0, 1, 6);

    edt_savename = named<QComboBox>("edt_savename", grp_rtmp);
    edt_savename->setEditable(true);
    edt_savename->setInsertPolicy(QComboBox::NoInsert);
    edt_savename->setMaxVisibleItems(10);
    edt_savename->lineEdit()->setValidator(new TypingLimit(255, edt_savename));
    lblFileName->setBuddy(edt_savename);
    edt_savename->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btn_browse = named<QPushButton>("btn_browse", QStringLiteral("..."), grp_rtmp);
    btn_browse->setFixedWidth(btn_browse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    btn_browse->setToolTip(QStringLiteral("Left click: save as... / right click: folder"));
    grid->addWidget(edt_savename, 3, 0, 1, 5);
    grid->addWidget(btn_browse, 3, 5);

    auto* buttonRow = new QHBoxLayout;
    btn_download = named<QPushButton>("btn_download", QStringLiteral("Download"), grp_rtmp);
    btn_download->setDefault(true);
    btn_download->setAutoDefault(true);
    btn_stop = named<QPushButton>("btn_stop", QStringLiteral("Stop"), grp_rtmp);
    btn_stop->setEnabled(false);
    btn_stop->setShortcut(QKeySequence(Qt::Key_Escape));  // the cancel button
    bvl_main = separatorLine("bvl_main", grp_rtmp);
    bvl_main2 = separatorLine("bvl_main2", grp_rtmp);
    chk_topmost = named<QCheckBox>("chk_topmost", QStringLiteral("Always on top"), grp_rtmp);
    buttonRow->addWidget(btn_download);
    buttonRow->addWidget(btn_stop);
    buttonRow->addWidget(bvl_main);
    buttonRow->addWidget(chk_topmost);
    buttonRow->addWidget(bvl_main2);
    buttonRow->addStretch(1);
    grid->addLayout(buttonRow, 4, 0, 1, 6);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(5, 1);
    // The page control keeps what the Link page needs, and never less than 100:
    // held at 100 only, the splitter or a small window squeezed the page until
    // the Download and Stop buttons went out of sight. The window's minimum
    // size follows from it.
    const int linkPageHeight = pgc->tabBar()->sizeHint().height() + ts_link_download->minimumSizeHint().height() +
                               2 * pgc->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pgc);
    pgc->setMinimumHeight(std::max(100, linkPageHeight));

    // Page "Settings": a column of buttons and a page per button, tabs hidden.
    // Margins kept small: the pages must fit the window's default size.
    auto* settingsLayout = new QHBoxLayout(ts_settings);
    settingsLayout->setContentsMargins(6, 4, 6, 4);
    btngrp_panel = named<QWidget>("btngrp_panel", ts_settings);
    auto* buttonColumn = new QVBoxLayout(btngrp_panel);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    btngrp = named<QButtonGroup>("btngrp", btngrp_panel);
    btngrp->setExclusive(true);
    const QString captions[] = {QStringLiteral("Main"), QStringLiteral("HTTP"), QStringLiteral("RTMP"),
                                QStringLiteral("Proxy"), QStringLiteral("About")};
    const char* buttonNames[] = {"btngrp_main", "btngrp_http", "btngrp_rtmp", "btngrp_proxy", "btngrp_about"};
    for (int i = 0; i < 5; ++i) {
        auto* button = settingsButton(buttonNames[i], captions[i], btngrp_panel);
        btngrp->addButton(button, i);
        buttonColumn->addWidget(button);
    }
    btngrp->button(0)->setChecked(true);
    buttonColumn->addStretch(1);
    // At least 90 wide, wider when a language's captions need it (a minimum width
    // would let a tight window squeeze the captions back to 90).
    buttonColumn->addStrut(90);
    btngrp_panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    settingsLayout->addWidget(btngrp_panel);

    // The pages scroll where the window is narrower than a page: a tiling
    // desktop sizes the window whatever its minimum says, and the Link page
    // must not be cut because a settings page is wide.
    auto* settingsScroll = named<QScrollArea>("scr_settings", ts_settings);
    settingsScroll->setFrameShape(QFrame::NoFrame);
    settingsScroll->setWidgetResizable(true);
    pgc_settings = named<QStackedWidget>("pgc_settings", settingsScroll);
    settingsScroll->setWidget(pgc_settings);
    settingsLayout->addWidget(settingsScroll, 1);
    ts_main = named<QWidget>("ts_main");
    ts_http = named<QWidget>("ts_http");
    ts_rtmp = named<QWidget>("ts_rtmp");
    ts_proxy = named<QWidget>("ts_proxy");
    ts_about = named<QWidget>("ts_about");
    const QString pageTitles[] = {QStringLiteral("Main"), QStringLiteral("Http"), QStringLiteral("Rtmp"),
                                  QStringLiteral("Proxy"), QStringLiteral("About")};
    QWidget* pages[] = {ts_main, ts_http, ts_rtmp, ts_proxy, ts_about};
    for (int i = 0; i < 5; ++i) {
        pages[i]->setWindowTitle(pageTitles[i]);  // the page's caption
        pgc_settings->addWidget(pages[i]);
    }

    // Main.
    auto* mainGrid = new QGridLayout(ts_main);
    mainGrid->setContentsMargins(6, 0, 0, 0);
    mainGrid->setVerticalSpacing(1);
    mainGrid->setHorizontalSpacing(12);
    lbl_clp = named<QLabel>("lbl_clp", QStringLiteral("Monitor clipboard for:"), ts_main);
    chk_sniff_rutube = named<QCheckBox>("chk_sniff_rutube", QStringLiteral("Track's address"), ts_main);
    chk_sniff_xml =
        named<QCheckBox>("chk_sniff_xml", QStringLiteral("File extensions (*.xml, *.flv, *.mp4)"), ts_main);
    chk_sniff_http = named<QCheckBox>("chk_sniff_http", QStringLiteral("HTTP link"), ts_main);
    chk_sniff_rtmp = named<QCheckBox>("chk_sniff_rtmp", QStringLiteral("RTMP link"), ts_main);
    chk_sniff_rutube_video = named<QCheckBox>("chk_sniff_rutube_video", QStringLiteral("Video (HLS)"), ts_main);
    chk_sniff_rutube_list = named<QCheckBox>("chk_sniff_rutube_list", QStringLiteral("Video lists"), ts_main);
    lbl_link_action = named<QLabel>("lbl_link_action", QStringLiteral("When link is found:"), ts_main);
    chk_popup_on_link = named<QCheckBox>("chk_popup_on_link", QStringLiteral("Popup main window"), ts_main);
    chk_name_detect = named<QCheckBox>("chk_name_detect", QStringLiteral("Detect filename"), ts_main);
    chk_autodownload = named<QCheckBox>("chk_autodownload", QStringLiteral("Start downloading"), ts_main);
    chk_queue_links = named<QCheckBox>("chk_queue_links", QStringLiteral("Queue"), ts_main);
    // How many entries of the queue download at once; beside "Queue", named by
    // its accessible name (a label would not fit the row).
    se_queue_parallel = named<QSpinBox>("se_queue_parallel", ts_main);
    se_queue_parallel->setRange(1, 4);
    cb_lng = named<QComboBox>("cb_lng", ts_main);
    cb_lng->setEditable(false);
    chk_sysload = named<QCheckBox>("chk_sysload", QStringLiteral("Run on system startup"), ts_main);
    chk_debug_mode = named<QCheckBox>("chk_debug_mode", QStringLiteral("Debug mode"), ts_main);
    lbl_download_timeout = named<QLabel>("lbl_download_timeout", QStringLiteral("Timeout: "), ts_main);
    se_timeout = named<QSpinBox>("se_timeout", ts_main);
    se_timeout->setRange(0, 255);  // the field is one byte
    lbl_download_timeout->setBuddy(se_timeout);
    lbl_timeout_sec = named<QLabel>("lbl_timeout_sec", QStringLiteral("sec."), ts_main);
    lbl_download_tries = named<QLabel>("lbl_download_tries", QStringLiteral("Count of tries:"), ts_main);
    se_download_tries = named<QSpinBox>("se_download_tries", ts_main);
    se_download_tries->setRange(0, 255);  // the field is one byte; Qt's default stops at 99
    lbl_download_tries->setBuddy(se_download_tries);
    lbl_hls_connections = named<QLabel>("lbl_hls_connections", QStringLiteral("HLS connections:"), ts_main);
    se_hls_connections = named<QSpinBox>("se_hls_connections", ts_main);
    se_hls_connections->setRange(1, 16);
    lbl_hls_connections->setBuddy(se_hls_connections);
    lbl_video_quality = named<QLabel>("lbl_video_quality", QStringLiteral("Video:"), ts_main);
    cmb_video_quality = named<QComboBox>("cmb_video_quality", ts_main);
    cmb_video_quality->setEditable(false);
    cmb_video_quality->setToolTip(QStringLiteral("Video quality: the tallest picture an HLS download takes"));
    // Each item holds the setting's value; the first ("Best", 0) is worded by
    // the language file.
    cmb_video_quality->addItem(QStringLiteral("Best"), 0);
    for (const int height : {1080, 720, 480, 360})
        cmb_video_quality->addItem(QString::number(height), height);
    lbl_video_quality->setBuddy(cmb_video_quality);
    chk_save_subtitles = named<QCheckBox>("chk_save_subtitles", QStringLiteral("Subtitles"), ts_main);
    chk_save_subtitles->setToolTip(QStringLiteral("Save the subtitles of a video beside it"));
    chk_write_metadata = named<QCheckBox>("chk_write_metadata", QStringLiteral("Title and cover"), ts_main);
    chk_write_metadata->setToolTip(
        QStringLiteral("Write the title and cover into the file: title, author, date, description and cover picture"));
    for (QWidget* hidden : {static_cast<QWidget*>(lbl_download_tries), static_cast<QWidget*>(se_download_tries)}) {
        hidden->setVisible(false);
        hidden->setEnabled(false);
    }
    // Two columns: the clipboard kinds, and what happens with a link found; below
    // them the language, start-up, debug mode and time-out. Three columns do not
    // fit the window's default width.
    mainGrid->addWidget(lbl_clp, 0, 0);
    mainGrid->addWidget(chk_sniff_rutube, 1, 0);
    mainGrid->addWidget(chk_sniff_xml, 2, 0);
    // Lists of videos share the HTTP row, for the same lack of height.
    auto* httpRow = new QHBoxLayout;
    httpRow->addWidget(chk_sniff_http);
    httpRow->addWidget(chk_sniff_rutube_list);
    httpRow->addStretch(1);
    mainGrid->addLayout(httpRow, 3, 0);
    // Today's video links share the RTMP row: one more row does not fit the
    // window's default height.
    auto* rtmpRow = new QHBoxLayout;
    rtmpRow->addWidget(chk_sniff_rtmp);
    rtmpRow->addWidget(chk_sniff_rutube_video);
    rtmpRow->addStretch(1);
    mainGrid->addLayout(rtmpRow, 4, 0);
    mainGrid->addWidget(lbl_link_action, 0, 1);
    mainGrid->addWidget(chk_popup_on_link, 1, 1);
    mainGrid->addWidget(chk_name_detect, 2, 1);
    mainGrid->addWidget(chk_autodownload, 3, 1);
    // Beside the language: one more row does not fit the window's default
    // height, and the right column has no room.
    auto* languageRow = new QHBoxLayout;
    languageRow->setSpacing(0);  // the check box keeps a margin of its own
    languageRow->addWidget(cb_lng);
    languageRow->addWidget(chk_queue_links);
    languageRow->addWidget(se_queue_parallel);
    languageRow->addStretch(1);
    mainGrid->addLayout(languageRow, 5, 0);
    mainGrid->addWidget(chk_sysload, 5, 1);
    // Subtitles and the file's tags share the debug mode's row: one more row does not fit the
    // window's default height.
    auto* debugRow = new QHBoxLayout;
    debugRow->setSpacing(0);  // the check boxes keep margins of their own
    debugRow->addWidget(chk_debug_mode);
    debugRow->addWidget(chk_save_subtitles);
    debugRow->addWidget(chk_write_metadata);
    debugRow->addStretch(1);
    mainGrid->addLayout(debugRow, 6, 1);
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(lbl_download_timeout);
    timeoutRow->addWidget(se_timeout);
    timeoutRow->addWidget(lbl_timeout_sec);
    // "sec." ends one setting and "Video:" begins the next: a gap wider than
    // the one between a label and its box tells them apart.
    timeoutRow->addSpacing(6);
    timeoutRow->addWidget(lbl_download_tries);
    timeoutRow->addWidget(se_download_tries);
    // The video quality shares the time-out's row: one more row does not fit
    // the window's default height, and no other row has room for it.
    timeoutRow->addWidget(lbl_video_quality);
    timeoutRow->addWidget(cmb_video_quality);
    timeoutRow->addStretch(1);
    mainGrid->addLayout(timeoutRow, 6, 0);
    // Under the link actions, where the right column has room: one more row
    // does not fit the window's default height.
    auto* connectionsRow = new QHBoxLayout;
    connectionsRow->addWidget(lbl_hls_connections);
    connectionsRow->addWidget(se_hls_connections);
    connectionsRow->addStretch(1);
    mainGrid->addLayout(connectionsRow, 4, 1);
    mainGrid->setColumnStretch(1, 1);
    mainGrid->setRowStretch(7, 1);

    // Page "Queue": the downloads in order, and what can be done with them.
    auto* queueLayout = new QHBoxLayout(ts_queue);
    tbl_queue = named<QTableView>("tbl_queue", ts_queue);
    m_queueModel = new QueueTableModel(tbl_queue);
    tbl_queue->setModel(m_queueModel);
    tbl_queue->setItemDelegateForColumn(int(QueueColumn::Progress), new QueueProgressDelegate(tbl_queue));
    tbl_queue->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbl_queue->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tbl_queue->setContextMenuPolicy(Qt::ActionsContextMenu);
    tbl_queue->setShowGrid(false);
    tbl_queue->setWordWrap(false);
    tbl_queue->setTextElideMode(Qt::ElideMiddle);  // a file's name shows its start and its type
    // Fixed sizes: a column or row sized to its contents would read every entry
    // of a long queue at each change.
    tbl_queue->verticalHeader()->hide();
    tbl_queue->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tbl_queue->verticalHeader()->setDefaultSectionSize(tbl_queue->fontMetrics().height() + 6);
    tbl_queue->horizontalHeader()->setHighlightSections(false);
    tbl_queue->horizontalHeader()->setStretchLastSection(true);
    const int em = tbl_queue->fontMetrics().averageCharWidth();
    const std::pair<QueueColumn, int> widths[] = {{QueueColumn::Name, 28}, {QueueColumn::State, 16},
                                                  {QueueColumn::Progress, 10}, {QueueColumn::Size, 20},
                                                  {QueueColumn::Speed, 11}, {QueueColumn::TimeLeft, 9}};
    for (const auto& [column, chars] : widths)
        tbl_queue->setColumnWidth(int(column), chars * em);
    // Rows are dragged within the table to reorder the queue.
    tbl_queue->setDragEnabled(true);
    tbl_queue->setAcceptDrops(true);
    tbl_queue->setDragDropMode(QAbstractItemView::InternalMove);
    tbl_queue->setDefaultDropAction(Qt::MoveAction);
    tbl_queue->setDropIndicatorShown(true);
    tbl_queue->setDragDropOverwriteMode(false);
    queueLayout->addWidget(tbl_queue, 1);
    // Two columns: one of ten buttons would make the page, and so the window,
    // taller than its default height.
    auto* queueButtons = new QVBoxLayout;
    auto* queueButtonGrid = new QGridLayout;
    btn_queue_up = named<QPushButton>("btn_queue_up", QStringLiteral("Up"), ts_queue);
    btn_queue_down = named<QPushButton>("btn_queue_down", QStringLiteral("Down"), ts_queue);
    btn_queue_top = named<QPushButton>("btn_queue_top", QStringLiteral("Move to top"), ts_queue);
    btn_queue_bottom = named<QPushButton>("btn_queue_bottom", QStringLiteral("Move to bottom"), ts_queue);
    btn_queue_remove = named<QPushButton>("btn_queue_remove", QStringLiteral("Remove"), ts_queue);
    btn_queue_retry = named<QPushButton>("btn_queue_retry", QStringLiteral("Retry"), ts_queue);
    btn_queue_clear = named<QPushButton>("btn_queue_clear", QStringLiteral("Clear done"), ts_queue);
    btn_queue_folder = named<QPushButton>("btn_queue_folder", QStringLiteral("Open folder"), ts_queue);
    btn_queue_add = named<QPushButton>("btn_queue_add", QStringLiteral("Add links..."), ts_queue);
    btn_queue_copy = named<QPushButton>("btn_queue_copy", QStringLiteral("Copy links"), ts_queue);
    // Its caption says what it does next: pause, or start again.
    btn_queue_pause = named<QPushButton>("btn_queue_pause", QStringLiteral("Pause queue"), ts_queue);
    btn_queue_pause_now = named<QPushButton>("btn_queue_pause_now", QStringLiteral("Pause now"), ts_queue);
    btn_queue_stop = named<QPushButton>("btn_queue_stop", QStringLiteral("Stop selected"), ts_queue);
    QPushButton* const buttonGrid[][2] = {{btn_queue_up, btn_queue_top},
                                          {btn_queue_down, btn_queue_bottom},
                                          {btn_queue_remove, btn_queue_retry},
                                          {btn_queue_clear, btn_queue_folder},
                                          {btn_queue_add, btn_queue_copy},
                                          {btn_queue_pause, btn_queue_pause_now},
                                          {btn_queue_stop, nullptr}};
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 2; ++column) {
            if (buttonGrid[row][column])
                queueButtonGrid->addWidget(buttonGrid[row][column], row, column);
        }
    }
    queueButtons->addLayout(queueButtonGrid);
    queueButtons->addStretch(1);
    queueLayout->addLayout(queueButtons);

    // Http.
    auto* httpGrid = new QGridLayout(ts_http);
    httpGrid->setContentsMargins(6, 0, 0, 0);
    chk_wget_speed_limit = named<QCheckBox>("chk_wget_speed_limit", QStringLiteral("Limit download speed:"), ts_http);
    se_limit = named<QSpinBox>("se_limit", ts_http);
    se_limit->setRange(30, 1000);
    se_limit->setSingleStep(5);
    se_limit->setValue(200);
    lbl_speed = named<QLabel>("lbl_speed", QStringLiteral("KBytes/sec"), ts_http);
    lbl_speed->setBuddy(se_limit);
    httpGrid->addWidget(chk_wget_speed_limit, 0, 0);
    httpGrid->addWidget(se_limit, 0, 1);
    httpGrid->addWidget(lbl_speed, 0, 2);
    httpGrid->setColumnStretch(3, 1);
    httpGrid->setRowStretch(1, 1);

    // Rtmp.
    auto* rtmpGrid = new QGridLayout(ts_rtmp);
    rtmpGrid->setContentsMargins(6, 0, 0, 0);
    lbledt_flash_label = named<QLabel>("lbledt_flash_label", QStringLiteral("Flash version:"), ts_rtmp);
    lbledt_flash = named<QLineEdit>("lbledt_flash", QStringLiteral("WIN 10,1,102,64"), ts_rtmp);
    lbledt_flash_label->setBuddy(lbledt_flash);
    lbledt_player_label = named<QLabel>("lbledt_player_label", QStringLiteral("Path to player"), ts_rtmp);
    lbledt_player = named<QLineEdit>("lbledt_player", QStringLiteral("http://rutube.ru/player.swf"), ts_rtmp);
    lbledt_player_label->setBuddy(lbledt_player);
    rtmpGrid->addWidget(lbledt_flash_label, 0, 0);
    rtmpGrid->addWidget(lbledt_flash, 1, 0);
    rtmpGrid->addWidget(lbledt_player_label, 2, 0);
    rtmpGrid->addWidget(lbledt_player, 3, 0);
    rtmpGrid->setRowStretch(4, 1);

    // Proxy.
    auto* proxyGrid = new QGridLayout(ts_proxy);
    proxyGrid->setContentsMargins(6, 0, 0, 0);
    chk_proxy = named<QCheckBox>("chk_proxy", QStringLiteral("Use proxy:"), ts_proxy);
    lblProxyType = named<QLabel>("lblProxyType", QStringLiteral("Type:"), ts_proxy);
    cbProxyType = named<QComboBox>("cbProxyType", ts_proxy);
    cbProxyType->addItems({QStringLiteral("HTTP"), QStringLiteral("SOCKS4")});
    lblProxyAddress = named<QLabel>("lblProxyAddress", QStringLiteral("Address:"), ts_proxy);
    edtProxyAddress = named<QLineEdit>("edtProxyAddress", ts_proxy);
    lblProxyPort = named<QLabel>("lblProxyPort", QStringLiteral("Port:"), ts_proxy);
    medtproxyport = named<QLineEdit>("medtproxyport", QStringLiteral("0"), ts_proxy);
    medtproxyport->setMaxLength(5);
    lblProxyUsername = named<QLabel>("lblProxyUsername", QStringLiteral("Username:"), ts_proxy);
    edtProxyUsername = named<QLineEdit>("edtProxyUsername", ts_proxy);
    lblProxyPassword = named<QLabel>("lblProxyPassword", QStringLiteral("Password:"), ts_proxy);
    edtProxyPassword = named<QLineEdit>("edtProxyPassword", ts_proxy);
    edtProxyPassword->setEchoMode(QLineEdit::Password);
    for (QWidget* off : {static_cast<QWidget*>(lblProxyUsername), static_cast<QWidget*>(edtProxyUsername),
                         static_cast<QWidget*>(lblProxyPassword), static_cast<QWidget*>(edtProxyPassword)})
        off->setEnabled(false);
    lblProxyType->setBuddy(cbProxyType);
    lblProxyAddress->setBuddy(edtProxyAddress);
    lblProxyPort->setBuddy(medtproxyport);
    lblProxyUsername->setBuddy(edtProxyUsername);
    lblProxyPassword->setBuddy(edtProxyPassword);
    proxyGrid->addWidget(chk_proxy, 0, 0, 1, 2);
    proxyGrid->addWidget(lblProxyType, 1, 0);
    proxyGrid->addWidget(cbProxyType, 1, 1);
    proxyGrid->addWidget(lblProxyAddress, 2, 0);
    proxyGrid->addWidget(edtProxyAddress, 2, 1);
    proxyGrid->addWidget(lblProxyPort, 3, 0);
    proxyGrid->addWidget(medtproxyport, 3, 1);
    proxyGrid->addWidget(lblProxyUsername, 1, 2);
    proxyGrid->addWidget(edtProxyUsername, 1, 3);
    proxyGrid->addWidget(lblProxyPassword, 2, 2);
    proxyGrid->addWidget(edtProxyPassword, 2, 3);
    proxyGrid->setColumnStretch(1, 1);
    proxyGrid->setColumnStretch(3, 1);
    proxyGrid->setRowStretch(4, 1);

    // About.
    auto* aboutLayout = new QVBoxLayout(ts_about);
    aboutLayout->setContentsMargins(6, 0, 0, 0);
    lbl_about = named<QLabel>("lbl_about", ts_about);
    QFont bold = lbl_about->font();
    bold.setBold(true);
    lbl_about->setFont(bold);
    lbl_lnk_desc = named<QLabel>("lbl_lnk_desc",
                                 QStringLiteral("GUI-frontend for downloading RuTube videos: video pages and lists of "
                                                "videos (HLS), HTTP and RTMP links. Thanks to everyone who tests it and reports what breaks."),
                                 ts_about);
    lbl_lnk_desc->setWordWrap(true);
    mmo_about = named<QPlainTextEdit>("mmo_about", ts_about);
    mmo_about->setReadOnly(true);
    mmo_about->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette white = mmo_about->palette();
    white.setColor(QPalette::Base, Qt::white);
    mmo_about->setPalette(white);
    mmo_about->setPlainText(QStringLiteral(
        "Icons: drawn for Kovinta.\n"
        "rtmpdump 2.4: GNU GPL version 2.\n"
        "GNU Wget 1.21: GNU GPL version 3 or later.\n"
        "FFmpeg 5.1: GNU GPL version 2 or later (as Debian builds it)."));
    aboutLayout->addWidget(lbl_about);
    aboutLayout->addWidget(lbl_lnk_desc);
    aboutLayout->addWidget(mmo_about, 1);

    // Non-visual objects.
    engine = named<DownloadEngine>("engine", this);
    engine->setProgramDir(Local_dir());
    doscom = engine->runner();
    hls_fetch = engine->segmentDownloader();
    resolver = engine->resolver();

    il_tray = named<ImageList>("il_tray", this);
    for (int frame = 0; frame < kAppIconFrames; ++frame)
        il_tray->add(appIcon(frame));
    il_pm_tray = named<ImageList>("il_pm_tray", this);
    il_pm_tray->add(appIcon());

    pm_tray = named<QMenu>("pm_tray", this);
    pm_showhide = named<QAction>("pm_showhide", QStringLiteral("Show"), pm_tray);
    pm_showhide->setIcon(il_pm_tray->icon(0));
    pm_settings = named<QAction>("pm_settings", QStringLiteral("Settings"), pm_tray);
    Exit1 = named<QAction>("Exit1", QStringLiteral("Exit"), pm_tray);
    pm_tray->addAction(pm_showhide);
    pm_tray->setDefaultAction(pm_showhide);
    pm_tray->addAction(pm_settings);
    pm_tray->addSeparator();
    pm_tray->addAction(Exit1);

    tray_main = named<QSystemTrayIcon>("tray_main", this);
    tray_main->setIcon(il_tray->icon(0));
    tray_main->setContextMenu(pm_tray);

    pm_log = named<QMenu>("pm_log", this);
    Copy1 = named<QAction>("Copy1", QStringLiteral("Copy selected"), pm_log);
    Saveas1 = named<QMenu>("Saveas1", QStringLiteral("Save log"), pm_log);
    Clipboard1 = named<QAction>("Clipboard1", QStringLiteral("Clipboard"), Saveas1);
    File2 = named<QAction>("File2", QStringLiteral("File"), Saveas1);
    Clear1 = named<QAction>("Clear1", QStringLiteral("Clear"), pm_log);
    Saveas1->addAction(Clipboard1);
    Saveas1->addAction(File2);
    pm_log->addSeparator();
    pm_log->addAction(Copy1);
    pm_log->addMenu(Saveas1);
    pm_log->addAction(Clear1);
    pm_log->addSeparator();

    app_events1 = named<QObject>("app_events1", this);
    tmr_autoname = named<QTimer>("tmr_autoname", this);
    tmr_autoname->setInterval(1000);

    Set_tab_order();
}

void Tfrm_main::Set_tab_order()
{
    // The Link page in reading order, then the log.
    QWidget* const chain[] = {edt_ads, lbl_get_name, edt_savename, btn_browse, btn_download, btn_stop, chk_topmost, m_log};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

QFileDialog* Tfrm_main::Save_dialog()
{
    if (!dlg_savefile) {
        dlg_savefile = named<QFileDialog>("dlg_savefile", this);
        dlg_savefile->setAcceptMode(QFileDialog::AcceptSave);
        dlg_savefile->setFileMode(QFileDialog::AnyFile);
        dlg_savefile->setDefaultSuffix(QStringLiteral("flv"));
        dlg_savefile->setNameFilters({QStringLiteral("FLV (*.flv *.iflv)"), QStringLiteral("All files (*)")});
        dlg_savefile->setOption(QFileDialog::DontConfirmOverwrite, false);
    }
    return dlg_savefile;
}
