#pragma once

#include <QWidget>
#include <memory>

class QLabel;

namespace quillion::shared {
class CardWithoutElevation;
class SharedAxisSwitcher;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class HomeController;
class HomeContext;

// The 5-pixel strip right of the side bar: a divider with the resize cursor;
// dragging it reports the horizontal distance moved.
class SideBarResizeHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int handleWidth = 5;
    explicit SideBarResizeHandle(QWidget *parent = nullptr);

Q_SIGNALS:
    void dragged(double dx);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_dragging = false;
    double m_lastX = 0;
};

// The selected destination's view under its title. Both switch with the
// vertical shared-axis transition; the switch runs downwards when the new
// destination lies above the old one.
class HomeViewSideBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double initialWidth = 300;
    static constexpr int minimumWidth = 200;

    HomeViewSideBar(HomeContext &registry, std::shared_ptr<HomeController> home, QWidget *parent = nullptr);

    // The width asked for by dragging, never clamped.
    double storedWidth() const { return m_storedWidth; }
    void setStoredWidth(double width);
    // What is shown of the stored width in a window this wide (handle excluded).
    static int shownWidth(double storedWidth, int windowWidth);

    void setResizable(bool resizable);
    bool isResizable() const;
    void setTitleBarHeight(int height);

    QString title() const;
    QWidget *destinationView() const;
    SideBarResizeHandle *handle() const { return m_handle; }

Q_SIGNALS:
    void storedWidthChanged(double width);

private:
    void sync();

    HomeContext &m_registry;
    std::shared_ptr<HomeController> m_home;
    int m_destination = -1;
    double m_storedWidth = initialWidth;
    CardWithoutElevation *m_titleBar;
    SharedAxisSwitcher *m_title;
    SharedAxisSwitcher *m_content;
    SideBarResizeHandle *m_handle;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
