#pragma once

#include <QWidget>
#include <memory>

namespace quillion::shared {
class FadeSlideTransition;
class GlyphButton;
class RunAnimation;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class HomeController;
class HomeContext;

// The header of the notes panel: the title "Notes" and, at the far end, the
// close button. It belongs to the layer, not to the plugged-in content, so
// that the panel can always be closed.
class NotesSidebarHeader : public QWidget {
    Q_OBJECT
public:
    explicit NotesSidebarHeader(std::shared_ptr<HomeController> home, QWidget *parent = nullptr);
    GlyphButton *closeButton() const { return m_close; }

private:
    GlyphButton *m_close;
};

// The layer of the notes panel. The panel fades in while sliding from 40 % of
// its width to the left while the home state's notes sidebar is open, and
// back out when it closes; closed, the layer lets every click through. From
// top to bottom: the header, a divider, and the plugged-in content. An
// Escape that nothing else in the window takes closes it.
class HomeViewNotesSidebar : public QWidget {
    Q_OBJECT
public:
    static QColor panelColor() { return QColor::fromRgba(0xE4201F1D); }
    static QColor dividerColor() { return QColor::fromRgba(0xFFD1CBB8); }

    HomeViewNotesSidebar(HomeContext &registry, std::shared_ptr<HomeController> home, QWidget *parent = nullptr);
    ~HomeViewNotesSidebar() override;
    bool isOpen() const { return m_open; }
    QWidget *panel() const { return m_panel; }
    NotesSidebarHeader *header() const { return m_header; }
    QWidget *content() const { return m_content; }
    RunAnimation *animation() const { return m_run; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void followProgress(double value);

    std::shared_ptr<HomeController> m_home;
    QWidget *m_panel;
    NotesSidebarHeader *m_header;
    QWidget *m_content;
    FadeSlideTransition *m_transition;
    RunAnimation *m_run;
    bool m_open = false;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
