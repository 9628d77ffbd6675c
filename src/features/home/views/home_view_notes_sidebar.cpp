#include "features/home/views/home_view_notes_sidebar.h"
#include "features/home/home_controller.h"
#include "features/home/views/home_placeholders.h"
#include "shared/widgets/fade_slide_transition.h"
#include "shared/widgets/run_animation.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillion::features {

namespace {
class NotesPanel : public QWidget {
public:
    explicit NotesPanel(QWidget *content)
    {
        setObjectName(QStringLiteral("notesPanel"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), HomeViewNotesSidebar::panelColor()); }
};
}

HomeViewNotesSidebar::HomeViewNotesSidebar(HomeContext &registry, std::shared_ptr<HomeController> home, QWidget *parent)
    : QWidget(parent), m_home(std::move(home))
{
    setObjectName(QStringLiteral("notesSidebar"));
    m_content = makeNotesSidebarContent(registry);
    m_panel = new NotesPanel(m_content);
    m_transition = new FadeSlideTransition(m_panel, QPointF(-0.4, 0), QPointF(0, 0), this);
    m_open = m_home->state().notesSidebarOpen;
    m_run = new RunAnimation(m_open, this);
    connect(m_run, &RunAnimation::valueChanged, this, &HomeViewNotesSidebar::followProgress);
    connect(m_home.get(), &HomeController::stateChanged, this, &HomeViewNotesSidebar::sync);
    followProgress(m_run->value());
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_open);
}

void HomeViewNotesSidebar::resizeEvent(QResizeEvent *) { m_transition->setGeometry(rect()); }

void HomeViewNotesSidebar::sync()
{
    const bool open = m_home->state().notesSidebarOpen;
    if (open == m_open)
        return;
    m_open = open;
    setAttribute(Qt::WA_TransparentForMouseEvents, !open);
    if (open)
        m_transition->show();
    m_run->setRun(open);
}

void HomeViewNotesSidebar::followProgress(double value)
{
    m_transition->setProgress(value);
    // Nothing to draw once fully closed.
    m_transition->setVisible(value > 0 || m_open);
}

} // namespace quillion::features
