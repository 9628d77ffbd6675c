/*
 * Shows the updates page: a download button, how many updates wait, and what the last download did
 * to the topics. The view keeps no update state of its own. A press starts the controller's
 * download, and the controller's statusChanged signal brings the view back to refresh, which reads
 * the last check and the last report and rewrites the page from them. The lists of topics are
 * built anew each time, while the other labels are created once and only change text and
 * visibility.
 */
#include "features/updates/views/updates_view.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillion::features {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("UpdatesView", text); }

QString when(const QDateTime &at) { return QLocale().toString(at, QLocale::ShortFormat); }

QLabel *textLabel(QWidget *parent, const QString &name, TextStyle style)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(AppTheme::font(style));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Changes a copy of the label's palette, so only the text colour differs and the other colours
// stay.
void setColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The failure is tested first because a failed check has no count either and would otherwise read
// as "not confirmed". The count is read only after both tests.
QString countText(const UpdatesCheck &check)
{
    if (!check.failure.isEmpty())
        return tr("How many updates wait is not known.");
    if (!check.count)
        return tr("The publisher did not confirm how many updates wait.");
    if (*check.count == 0)
        return tr("No updates are waiting: the content is up to date.");
    if (*check.count == 1)
        return tr("1 update is waiting.");
    return tr("%1 updates are waiting.").arg(*check.count);
}

// Builds the report line by line. With applied 2, failedUpdate 3 and some topics changed it gives
// "2 updates were applied.", "Update 3 failed: ..." and "What was applied before it is kept."
QString reportText(const DownloadReport &report)
{
    QStringList lines;
    if (report.nothingWaiting)
        lines << tr("Nothing was waiting: the content was already up to date.");
    else if (report.applied == 1)
        lines << tr("1 update was applied.");
    else if (report.applied > 1)
        lines << tr("%1 updates were applied.").arg(report.applied);
    // This wording is for a run that got nowhere. If the connection drops after a batch was
    // applied, the numbered message below is used instead, since something was downloaded.
    if (report.failedUpdate > 0 && report.applied == 0 && report.unreachable) {
        lines << tr("Nothing was downloaded: the publisher cannot be reached (%1).").arg(report.failure);
    } else if (report.failedUpdate > 0) {
        // The failure text goes in last, so a percent sign followed by a digit inside it is not
        // taken for a placeholder.
        lines << tr("Update %1 failed: %2").arg(report.failedUpdate).arg(report.failure);
        lines << (report.applied > 0 ? tr("What was applied before it is kept.") : tr("Nothing was changed."));
    }
    // Said only after an applied batch; in the other cases the lines above already tell that
    // nothing changed.
    if (report.applied > 0 && report.changes.isEmpty())
        lines << tr("No topic was added, changed or removed.");
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Builds the widgets once and fills them at the end. The controller is kept by reference and must
// outlive the view.
UpdatesView::UpdatesView(UpdatesController &controller, TopicOpener openTopic, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_openTopic(std::move(openTopic))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the width of the viewport, so long labels wrap; this matters because the
    // horizontal scroll bar is switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("updatesPage"));
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns background filling on for the page.
    page->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    m_download = new QPushButton(tr("Download Updates"), page);
    m_download->setObjectName(QStringLiteral("downloadUpdates"));
    m_download->setProperty("kind", QStringLiteral("filled"));
    m_download->setCursor(Qt::PointingHandCursor);
    m_download->setFont(AppTheme::font(TextStyle::labelLarge));
    column->addWidget(m_download);
    column->addSpacing(10);

    m_count = textLabel(page, QStringLiteral("updatesCount"), TextStyle::titleMedium);
    m_checked = textLabel(page, QStringLiteral("updatesChecked"), TextStyle::bodyMedium);
    m_offline = textLabel(page, QStringLiteral("updatesOffline"), TextStyle::bodyMedium);
    column->addWidget(m_count);
    column->addWidget(m_checked);
    column->addWidget(m_offline);
    column->addSpacing(14);

    m_reportHeading = textLabel(page, QStringLiteral("lastDownloadHeading"), TextStyle::titleMedium);
    m_report = textLabel(page, QStringLiteral("lastDownload"), TextStyle::bodyMedium);
    column->addWidget(m_reportHeading);
    column->addWidget(m_report);
    // The topic lists get a widget and layout of their own, so refresh can empty them without
    // touching the rest of the page.
    m_changes = new QWidget(page);
    m_changesColumn = new QVBoxLayout(m_changes);
    m_changesColumn->setContentsMargins(0, 4, 0, 0);
    m_changesColumn->setSpacing(0);
    column->addWidget(m_changes);
    column->addStretch(1);

    AppTheme::follow(this, [this] {
        const ColorScheme &c = AppTheme::scheme();
        setColor(m_checked, c.onSurfaceVariant);
        setColor(m_offline, c.error);
        // Matches the property that fillList sets on its buttons, so buttons made later get this
        // look without a style sheet of their own.
        setStyleSheet(QStringLiteral("QPushButton[topicLink=\"true\"] { text-align: left; padding: 3px 8px; "
                                     "border-radius: 4px; font-weight: 400; }"));
    });

    // The click handler captures only the controller, so the download it starts does not need this
    // widget to stay alive.
    UpdatesController *c = &controller;
    // Not awaited: the overlay shows the progress, snack bars the outcome.
    connect(m_download, &QPushButton::clicked, this, [c] { runDetached(c->downloadUpdates()); });
    connect(&controller, &UpdatesController::statusChanged, this, &UpdatesView::refresh);
    // Needs all the labels and the changes column to exist, and shows what the controller already
    // knows without waiting for a signal.
    refresh();
}

// Finds the buttons by the "list" property set in fillList. Removed topics are labels, so asking
// for "removed" gives an empty list.
QList<QPushButton *> UpdatesView::topicButtons(const QString &list) const
{
    QList<QPushButton *> buttons;
    for (QPushButton *b : m_changes->findChildren<QPushButton *>()) {
        if (b->property("list").toString() == list)
            buttons << b;
    }
    return buttons;
}

// Appends one titled list to the column. An empty list adds nothing, not even its heading.
void UpdatesView::fillList(QVBoxLayout *column, const QString &list, const QString &heading,
                           const QList<TopicChange> &topics, bool canOpen)
{
    if (topics.isEmpty())
        return;
    QLabel *title = textLabel(m_changes, list + QStringLiteral("Heading"), TextStyle::titleSmall);
    // The heading gives the full number of topics, even when fewer titles are shown.
    title->setText(heading.arg(topics.size()));
    column->addSpacing(8);
    column->addWidget(title);
    // With 5 topics more than maxTitlesShown, the loop stops at the limit and the last line reads
    // "and 5 more".
    const qsizetype shown = std::min<qsizetype>(topics.size(), maxTitlesShown);
    for (qsizetype i = 0; i < shown; ++i) {
        const TopicChange &topic = topics.at(i);
        // Without an opener the titles are shown as plain labels, so there is no button whose
        // click would call an empty function.
        if (canOpen && m_openTopic) {
            auto *button = new QPushButton(topic.title, m_changes);
            // Set before the button is first shown: Qt matches property selectors when it polishes
            // a widget and does not look again by itself when the property changes.
            button->setProperty("topicLink", true);
            button->setProperty("list", list);
            button->setCursor(Qt::PointingHandCursor);
            button->setFont(AppTheme::font(TextStyle::bodyMedium));
            button->setToolTip(tr("Open %1").arg(topic.title));
            // Copied, because the list belongs to the controller's report, which a later download
            // can replace before the click comes.
            const int id = topic.id;
            connect(button, &QPushButton::clicked, this, [this, id] { m_openTopic(id); });
            column->addWidget(button, 0, Qt::AlignLeft);
        } else {
            // Gone from the content: named, not opened.
            QLabel *gone = textLabel(m_changes, QStringLiteral("removedTopic"), TextStyle::bodyMedium);
            gone->setProperty("list", list);
            gone->setContentsMargins(8, 3, 8, 3);
            gone->setText(topic.title);
            column->addWidget(gone);
        }
    }
    if (topics.size() > shown) {
        QLabel *more = textLabel(m_changes, list + QStringLiteral("More"), TextStyle::bodySmall);
        more->setContentsMargins(8, 3, 8, 3);
        more->setText(tr("and %1 more").arg(topics.size() - shown));
        column->addWidget(more);
    }
}

// Can be called at any time, as it relies on nothing from an earlier call. Parts that have no data
// are hidden.
void UpdatesView::refresh()
{
    const std::optional<UpdatesCheck> &check = m_controller.lastCheck();
    // A running download hides the last count, which is going out of date; the time of that check
    // stays visible below.
    if (m_controller.isDownloading()) {
        m_count->setText(tr("Downloading updates..."));
    } else if (check) {
        m_count->setText(countText(*check));
    } else {
        m_count->setText(tr("Checking for updates..."));
    }
    m_checked->setText(check ? tr("Last checked: %1").arg(when(check->at)) : QString());
    m_checked->setVisible(check.has_value());
    QString offline;
    if (check && !check->failure.isEmpty()) {
        // Only an unreachable publisher brings the advice to check the connection; another failure
        // is just quoted.
        offline = check->unreachable
                      ? tr("%1 \u2014 the publisher cannot be reached. Check the internet connection, then press "
                           "\"Download Updates\" to try again.")
                            .arg(check->failure)
                      : tr("Asking how many updates wait failed: %1").arg(check->failure);
    }
    m_offline->setText(offline);
    m_offline->setVisible(!offline.isEmpty());

    // Without this the new lists would be added below the old ones. takeAt hands over the layout
    // item but not its widget, so each is deleted separately; spacing items have no widget.
    // deleteLater lets a button finish its click if the refresh was caused by it.
    while (QLayoutItem *item = m_changesColumn->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const std::optional<DownloadReport> &report = m_controller.lastReport();
    m_reportHeading->setVisible(report.has_value());
    m_report->setVisible(report.has_value());
    m_changes->setVisible(report.has_value());
    // The heading, report and lists are already hidden here, so their old texts do not matter.
    if (!report)
        return;
    m_reportHeading->setText(tr("Last download: %1").arg(when(report->at)));
    m_report->setText(reportText(*report));
    fillList(m_changesColumn, QStringLiteral("added"), tr("Added (%1)"), report->changes.added, true);
    fillList(m_changesColumn, QStringLiteral("changed"), tr("Changed (%1)"), report->changes.changed, true);
    // Comes last because fillList appends, so the order of these calls is the order on the page.
    fillList(m_changesColumn, QStringLiteral("removed"), tr("Removed (%1)"), report->changes.removed, false);
}

} // namespace quillion::features
