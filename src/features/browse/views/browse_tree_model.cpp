/*
 * Holds browse topics as a tree of heap nodes and reports them to Qt views, with each index
 * carrying a raw pointer to its node. Every topic node listens to a provider telling whether it
 * has children. Expanding one also attaches it to a child list provider, whose changes flow
 * through showChildren into replaceChildren, where the row signals are sent. The expanded flag
 * lives in the nodes and is set before a list is watched, because showChildren ignores nodes that
 * are not expanded.
 */
#include "features/browse/views/browse_tree_model.h"
#include "features/search_list/finding_context.h"
#include "features/home/home_controller.h"
#include "utils/event_bus.h"

namespace quillion::features {

// One row and the owner of its subtree. The parent pointer does not own. Nodes sit behind
// unique_ptr, so their addresses hold while the vector around them moves, which the indexes and
// the provider callbacks rely on.
struct BrowseTreeModel::Node {
    Node *parent = nullptr;
    Topic topic;
    bool placeholder = false;
    bool expanded = false;
    std::vector<std::unique_ptr<Node>> children;
    std::shared_ptr<AsyncProvider<bool>> haveChildren;
    std::shared_ptr<AsyncProvider<QList<Topic>>> childList;
    QMetaObject::Connection haveChildrenChanged;
    QMetaObject::Connection childListChanged;

    // The callbacks capture this node's raw address, while the shared providers may live longer.
    // Cutting both connections here keeps a later change from reaching a deleted node.
    ~Node()
    {
        QObject::disconnect(haveChildrenChanged);
        QObject::disconnect(childListChanged);
    }
    Leading leading() const
    {
        // Spinner rows have no provider, so this test also guards the dereference below.
        if (placeholder || !haveChildren)
            return Leading::none;
        const auto &v = haveChildren->value();
        // Loading is tested before data, so a value that reports both shows the spinner and cannot
        // be expanded meanwhile.
        if (v.isLoading())
            return Leading::spinner;
        return v.hasData() && v.value() ? Leading::chevron : Leading::none;
    }
};

const QList<Topic> &BrowseTreeModel::rootTopics()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. Just
    // id and title are filled in.
    static const QList<Topic> roots = [] {
        const std::pair<int, const char *> rows[] = {{830, "Nutrients & other Substances"},
                                                     {6, "Plant Foods"},
                                                     {3245, "The Human Body and its Ailments"},
                                                     {5229, "Toxins"},
                                                     {6309, "Biochemical Pathways"}};
        QList<Topic> list;
        for (const auto &[id, title] : rows) {
            Topic t;
            t.id = id;
            t.title = QString::fromUtf8(title);
            list << t;
        }
        return list;
    }();
    return roots;
}

BrowseTreeModel::BrowseTreeModel(FindingContext &registry, QObject *parent) : QAbstractItemModel(parent), m_registry(registry)
{
    for (const Topic &t : rootTopics())
        m_roots.push_back(makeTopicNode(t, nullptr));
}

// Defaulted here rather than in the header because destroying the unique_ptrs needs the full Node
// type, which the header merely declares.
BrowseTreeModel::~BrowseTreeModel() = default;

std::unique_ptr<BrowseTreeModel::Node> BrowseTreeModel::makeTopicNode(const Topic &topic, Node *parent)
{
    auto node = std::make_unique<Node>();
    node->parent = parent;
    node->topic = topic;
    node->haveChildren = m_registry.topicHaveChildren(topic.id);
    Node *raw = node.get();
    node->haveChildrenChanged = connect(node->haveChildren.get(), &ProviderBase::changed, this, [this, raw] {
        // Taken before the children go. It stays usable for both signals, since replaceChildren
        // changes the rows below this node and not its own row.
        const QModelIndex index = indexOf(raw);
        // An open node closes on any answer but a chevron, which includes a provider that goes
        // back to loading. The flag is cleared first, so a view reading the model during the row
        // removal already sees the node as closed.
        if (raw->expanded && raw->leading() != Leading::chevron) {
            raw->expanded = false;
            replaceChildren(raw, {});
            Q_EMIT collapseRequested(index);
        }
        Q_EMIT dataChanged(index, index);
    });
    return node;
}

BrowseTreeModel::Node *BrowseTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : nullptr;
}

// Nodes do not store their row, so it is found by scanning the siblings. That costs time in
// proportion to their number, but no row numbers need updating when lists are replaced. A null
// node gives the invalid index, which stands for the root.
QModelIndex BrowseTreeModel::indexOf(Node *node) const
{
    if (!node)
        return {};
    const auto &siblings = node->parent ? node->parent->children : m_roots;
    for (int row = 0; row < int(siblings.size()); ++row)
        if (siblings[row].get() == node)
            return createIndex(row, 0, node);
    return {};
}

QModelIndex BrowseTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const Node *p = nodeOf(parent);
    const auto &list = p ? p->children : m_roots;
    return row < int(list.size()) ? createIndex(row, 0, list[row].get()) : QModelIndex();
}

QModelIndex BrowseTreeModel::parent(const QModelIndex &child) const
{
    const Node *n = nodeOf(child);
    return n ? indexOf(n->parent) : QModelIndex();
}

int BrowseTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const Node *p = nodeOf(parent);
    return int(p ? p->children.size() : m_roots.size());
}

bool BrowseTreeModel::hasChildren(const QModelIndex &parent) const
{
    const Node *p = nodeOf(parent);
    if (!p)
        return !m_roots.empty();
    // Answers from the provider instead of the child vector: a collapsed topic holds no rows, yet
    // must count as a parent for the view. So hasChildren can be true while rowCount is 0.
    return p->leading() == Leading::chevron;
}

QVariant BrowseTreeModel::data(const QModelIndex &index, int role) const
{
    const Node *n = nodeOf(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return n->placeholder ? QVariant() : QVariant(n->topic.title);
    case TopicIdRole: return n->placeholder ? QVariant() : QVariant(n->topic.id);
    case LeadingRole: return int(n->leading());
    case ExpandedRole: return n->expanded;
    case PlaceholderRole: return n->placeholder;
    default: return {};
    }
}

// Changes the model's side alone; the view has to be expanded or collapsed by the caller. Repeated
// requests and spinner rows are ignored, and a topic can be opened just while it shows a chevron.
void BrowseTreeModel::setExpanded(const QModelIndex &index, bool expanded)
{
    Node *n = nodeOf(index);
    if (!n || n->placeholder || n->expanded == expanded)
        return;
    if (expanded && n->leading() != Leading::chevron)
        return;
    n->expanded = expanded;
    Q_EMIT dataChanged(index, index, {ExpandedRole});
    if (expanded) {
        watchChildren(n);
    } else {
        // Collapsed children are not kept: the list is read again next time.
        QObject::disconnect(n->childListChanged);
        n->childList.reset();
        replaceChildren(n, {});
    }
}

void BrowseTreeModel::watchChildren(Node *node)
{
    node->childList = m_registry.topicsByParent(node->topic.id);
    node->childListChanged = connect(node->childList.get(), &ProviderBase::changed, this, [this, node] { showChildren(node); });
    // The signal reports later changes, so a list that is already there has to be shown by this
    // direct call.
    showChildren(node);
}

void BrowseTreeModel::showChildren(Node *node)
{
    // A change can still arrive after the node was closed; it must not put rows under a collapsed
    // topic.
    if (!node->expanded || !node->childList)
        return;
    const auto &value = node->childList->value();
    std::vector<std::unique_ptr<Node>> children;
    // Data wins over loading here, so a value with both shows its topics. A value with neither,
    // such as a failed load, leaves no rows. The nodes are new each time, so anything expanded
    // below this one starts closed again.
    if (value.hasData()) {
        for (const Topic &t : value.value())
            children.push_back(makeTopicNode(t, node));
    } else if (value.isLoading()) {
        auto spinner = std::make_unique<Node>();
        spinner->parent = node;
        spinner->placeholder = true;
        children.push_back(std::move(spinner));
    }
    replaceChildren(node, std::move(children));
}

// Swaps all rows in two announced steps, since Qt needs every change enclosed by its begin and end
// calls. Row ranges include the last row: three children are 0 to 2. Empty lists are skipped
// because they would announce the range 0 to -1.
void BrowseTreeModel::replaceChildren(Node *node, std::vector<std::unique_ptr<Node>> children)
{
    const QModelIndex parent = indexOf(node);
    if (!node->children.empty()) {
        beginRemoveRows(parent, 0, int(node->children.size()) - 1);
        node->children.clear();
        endRemoveRows();
    }
    if (!children.empty()) {
        beginInsertRows(parent, 0, int(children.size()) - 1);
        node->children = std::move(children);
        endInsertRows();
    }
}

// Searches the nodes loaded so far, so a topic below a collapsed one gives an invalid index. The
// stack takes the last entry first: root 6309 and its subtree are visited before 5229. If an id
// occurs twice, the first one met in that order is returned.
QModelIndex BrowseTreeModel::indexOfTopic(int topicId) const
{
    std::vector<Node *> stack;
    for (const auto &r : m_roots)
        stack.push_back(r.get());
    while (!stack.empty()) {
        Node *n = stack.back();
        stack.pop_back();
        if (!n->placeholder && n->topic.id == topicId)
            return indexOf(n);
        for (const auto &c : n->children)
            stack.push_back(c.get());
    }
    return {};
}

bool BrowseTreeModel::anyLoading() const
{
    std::vector<const Node *> stack;
    for (const auto &r : m_roots)
        stack.push_back(r.get());
    while (!stack.empty()) {
        const Node *n = stack.back();
        stack.pop_back();
        // The placeholder needs its own test, as its leading value is none although it stands for
        // a list being loaded.
        if (n->placeholder || n->leading() == Leading::spinner)
            return true;
        for (const auto &c : n->children)
            stack.push_back(c.get());
    }
    return false;
}

} // namespace quillion::features
