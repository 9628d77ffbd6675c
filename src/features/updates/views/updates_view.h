#pragma once

#include "features/updates/updates_controller.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillion::features {

// The "Updates" destination: the "Download Updates" button, how many
// updates wait and when that was last asked, whether the publisher can be
// reached, and what the last download did: the topics it added, changed and
// removed, by title, each opening its topic.
class UpdatesView : public QWidget {
    Q_OBJECT
public:
    using TopicOpener = std::function<void(int topicId)>;
    // At most this many titles per list; the rest are counted.
    static constexpr int maxTitlesShown = 50;

    explicit UpdatesView(UpdatesController &controller, TopicOpener openTopic = {}, QWidget *parent = nullptr);
    QPushButton *downloadButton() const { return m_download; }
    QLabel *countLabel() const { return m_count; }
    QLabel *checkedLabel() const { return m_checked; }
    QLabel *offlineLabel() const { return m_offline; }
    QLabel *reportLabel() const { return m_report; }
    // The title buttons of one list ("added", "changed", "removed").
    QList<QPushButton *> topicButtons(const QString &list) const;

private:
    void refresh();
    void fillList(QVBoxLayout *column, const QString &list, const QString &heading, const QList<TopicChange> &topics,
                  bool canOpen);

    UpdatesController &m_controller;
    TopicOpener m_openTopic;
    QPushButton *m_download;
    QLabel *m_count;
    QLabel *m_checked;
    QLabel *m_offline;
    QLabel *m_reportHeading;
    QLabel *m_report;
    QWidget *m_changes;
    QVBoxLayout *m_changesColumn;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
