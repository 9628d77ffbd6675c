#pragma once

#include <QObject>

namespace quillion::features {

// The navigator's page position. Pages wrap round at both ends; jumps are
// immediate, next/previous are animated by the view.
class CarouselController : public QObject {
    Q_OBJECT
public:
    explicit CarouselController(int pageCount, QObject *parent = nullptr);

    int page() const { return m_page; }
    int pageCount() const { return m_count; }

    void jumpToPage(int page);
    void nextPage();
    void previousPage();

Q_SIGNALS:
    // direction: +1 slides the new page in from the right, -1 from the left, 0 jumps.
    void pageChanged(int page, int direction);

private:
    void move(int page, int direction);
    int m_count;
    int m_page = 0;
};

} // namespace quillion::features
