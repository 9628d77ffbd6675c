#pragma once

#include <QWidget>

namespace quillion::features {
class FindingContext;
class SearchList;

// The "Index" destination: the shared list in its grouped configuration.
class IndexView : public QWidget {
    Q_OBJECT
public:
    explicit IndexView(FindingContext &registry, QWidget *parent = nullptr);
    SearchList *list() const { return m_list; }

private:
    SearchList *m_list;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
