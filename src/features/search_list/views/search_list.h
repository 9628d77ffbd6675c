#pragma once

#include "features/search_list/search_list_models.h"
#include "utils/event_bus.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QListView;
class QProgressBar;
class QStackedWidget;
class QVariantAnimation;

namespace quillion::utils {
class EventBus;
}
namespace quillion { using namespace utils; }

namespace quillion::shared {
class AppTextField;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class HomeController;
class FindingContext;
class RowGestures;
class SearchListController;
class SearchListControllerProvider;

// Rows of the result list: topics, and in the index overview letter headers
// and "See more" rows.
class SearchResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { header, topic, seeMore };
    enum Role { KindRole = Qt::UserRole + 1, TopicIdRole, GroupRole, OpenedRole };
    struct Row {
        Kind kind = Kind::topic;
        QString text;
        int topicId = 0;
        int group = -1;
    };

    explicit SearchResultsModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    void setRows(QList<Row> rows, bool highlightOpened);
    const QList<Row> &rows() const { return m_rows; }
    void setOpenedTest(std::function<bool(int)> isOpened) { m_isOpened = std::move(isOpened); }
    void refreshOpened();

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Row> m_rows;
    bool m_highlight = true;
    std::function<bool(int)> m_isOpened;
};

// The list of a search or of the index: a pinned header with the field and a
// thin progress bar, then, by state, a message, a spinner or the results.
class SearchList : public QWidget {
    Q_OBJECT
public:
    using FieldWrapper = std::function<QWidget *(QWidget *field)>;
    enum class Shown { initial, searching, error, empty, results };

    SearchList(FindingContext &registry, SearchListControllerProvider &provider, FieldWrapper wrapField = {},
               QWidget *parent = nullptr);
    ~SearchList() override;

    Shown shown() const;
    QString messageText() const;
    AppTextField *field() const { return m_field; }
    QProgressBar *progressBar() const { return m_progress; }
    QListView *list() const { return m_list; }
    SearchResultsModel *model() const { return m_model; }
    QWidget *letterBar() const { return m_letterBar; }
    // "All" first, then the letters as shown.
    QStringList letterBarLabels() const;
    void tapLetter(const QString &label);
    bool isScrollingToTop() const;
    // "238 topics" above the results of a search; hidden otherwise.
    QLabel *countLabel() const { return m_count; }

    static QString displayLetter(const QString &letter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader(const FieldWrapper &wrapField);
    void moveIntoResults();
    // Enter in the field: the first result once the field's query has one.
    void openFirstWhenReady();
    QWidget *buildResultsPage();
    void connectInput(EventBus &bus);
    void bind();
    void render();
    void renderLetterBar(const SearchListState &state);
    void syncField(const SearchListState &state);
    void onTapped(const QModelIndex &index);
    void onOpenOnNewTab(const QModelIndex &index);
    void scrollToTop();

    FindingContext &m_registry;
    SearchListControllerProvider &m_provider;
    std::shared_ptr<SearchListController> m_controller;
    std::shared_ptr<HomeController> m_home;
    QMetaObject::Connection m_stateConnection;
    EventSubscription m_railTaps;

    AppTextField *m_field;
    QProgressBar *m_progress;
    QLabel *m_count;
    QStackedWidget *m_stack;
    QLabel *m_message;
    QWidget *m_spinner;
    QWidget *m_resultsPage;
    QListView *m_list;
    SearchResultsModel *m_model;
    QWidget *m_letterBar;
    QStringList m_letterBarLetters;
    QVariantAnimation *m_scroll;
    RowGestures *m_gestures;
    bool m_fullGroupMode = false;
    bool m_focusedOnce = false;
    std::optional<bool> m_openFirstWanted; // on a new tab when true
    std::optional<SearchListState> m_rendered;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
