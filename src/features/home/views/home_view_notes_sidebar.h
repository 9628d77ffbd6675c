#pragma once

#include <QWidget>
#include <memory>

namespace quillion::shared {
class FadeSlideTransition;
class RunAnimation;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class HomeController;
class HomeContext;

// The layer of the notes panel. The panel fades in while sliding from 40 % of
// its width to the left while the home state's notes sidebar is open, and
// back out when it closes; closed, the layer lets every click through.
class HomeViewNotesSidebar : public QWidget {
    Q_OBJECT
public:
    static QColor panelColor() { return QColor::fromRgba(0xE4201F1D); }

    HomeViewNotesSidebar(HomeContext &registry, std::shared_ptr<HomeController> home, QWidget *parent = nullptr);
    bool isOpen() const { return m_open; }
    QWidget *content() const { return m_content; }
    RunAnimation *animation() const { return m_run; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void followProgress(double value);

    std::shared_ptr<HomeController> m_home;
    QWidget *m_panel;
    QWidget *m_content;
    FadeSlideTransition *m_transition;
    RunAnimation *m_run;
    bool m_open = false;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
