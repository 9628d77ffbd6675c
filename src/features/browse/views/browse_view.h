#pragma once

#include <QTreeView>
#include <QWidget>

class QKeyEvent;
class QTimer;

namespace quillion::features {
class BrowseTreeModel;
class FindingContext;

// The tree on Qt's item view: no branch lines of its own; every row draws a
// leading box (chevron, small spinner or nothing) and the title.
class BrowseTree : public QTreeView {
    Q_OBJECT
public:
    static constexpr int rowHeight = 36;
    static constexpr int leadingBox = 30;

    explicit BrowseTree(QWidget *parent = nullptr) : QTreeView(parent) {}
    // The leading box of the row at index, in viewport coordinates.
    QRect leadingRect(const QModelIndex &index) const;

protected:
    void drawBranches(QPainter *, const QRect &, const QModelIndex &) const override {}
};

// The "Browse topics" destination: the five top-level topics, expanding lazily.
class BrowseView : public QWidget {
    Q_OBJECT
public:
    explicit BrowseView(FindingContext &registry, QWidget *parent = nullptr);

    BrowseTree *tree() const { return m_tree; }
    BrowseTreeModel *model() const { return m_model; }
    // Toggles like the chevron does; no-op for rows without children.
    void toggle(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Arrows open, close and move through the tree; Enter opens the topic
    // (Control+Enter on a new tab).
    bool handleKey(QKeyEvent *event);

    FindingContext &m_registry;
    BrowseTree *m_tree;
    BrowseTreeModel *m_model;
    QTimer *m_spin;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
