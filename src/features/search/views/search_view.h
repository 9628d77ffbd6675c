/*
 * A widget that keeps a pointer to its list and hands it to callers through an accessor.
 */
#pragma once

#include <QWidget>

namespace quillion::features {
class FindingContext;
class SearchList;

// The "Search" destination.
class SearchView : public QWidget {
    Q_OBJECT
public:
    explicit SearchView(FindingContext &registry, QWidget *parent = nullptr);
    SearchList *list() const { return m_list; }

private:
    // Has no default value, so the constructor must set it before list() is called.
    SearchList *m_list;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
