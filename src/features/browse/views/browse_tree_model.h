#pragma once

#include "utils/provider.h"
#include "shared/models/topic.h"

#include <QAbstractItemModel>
#include <memory>
#include <vector>

namespace quillion::features {
class FindingContext;

// The browse tree as an item model that loads lazily: each shown topic watches
// whether it has children; an expanded topic watches its child list and shows
// one spinner row until it arrives. Collapsing drops the children again.
class BrowseTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class Leading { none, spinner, chevron };
    enum Role { TopicIdRole = Qt::UserRole + 1, LeadingRole, ExpandedRole, PlaceholderRole };

    static const QList<Topic> &rootTopics();

    explicit BrowseTreeModel(FindingContext &registry, QObject *parent = nullptr);
    ~BrowseTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex & = {}) const override { return 1; }
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setExpanded(const QModelIndex &index, bool expanded);
    QModelIndex indexOfTopic(int topicId) const;
    bool anyLoading() const;

Q_SIGNALS:
    // The node can no longer be expanded (its answer turned to no children).
    void collapseRequested(const QModelIndex &index);

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(Node *node) const;
    std::unique_ptr<Node> makeTopicNode(const Topic &topic, Node *parent);
    void watchChildren(Node *node);
    void showChildren(Node *node);
    void replaceChildren(Node *node, std::vector<std::unique_ptr<Node>> children);

    FindingContext &m_registry;
    std::vector<std::unique_ptr<Node>> m_roots;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
