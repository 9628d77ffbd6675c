/*
 * Shows the notes panel as an animated layer that follows the controller's notesSidebarOpen flag.
 * The close button and Escape don't hide the panel themselves: they ask the controller, and its
 * stateChanged signal leads to sync, which starts the animation whose values followProgress
 * applies. m_open holds the flag as last seen; it decides whether the layer takes clicks and
 * whether it stays visible at progress 0.
 */
#include "features/home/views/home_view_notes_sidebar.h"
#include "features/home/home_controller.h"
#include "features/home/views/home_placeholders.h"
#include "shared/widgets/fade_slide_transition.h"
#include "shared/widgets/glyph_button.h"
#include "shared/widgets/run_animation.h"
#include "utils/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillion::features {

namespace {
class PanelDivider : public QWidget {
public:
    explicit PanelDivider(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("notesPanelDivider"));
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), HomeViewNotesSidebar::dividerColor()); }
};

class NotesPanel : public QWidget {
public:
    // Both widgets arrive without a parent. Adding them to the layout makes them children of the
    // panel, which then owns them.
    NotesPanel(QWidget *header, QWidget *content)
    {
        setObjectName(QStringLiteral("notesPanel"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(header);
        layout->addWidget(new PanelDivider(this));
        layout->addWidget(content, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // An opaque ground first: the translucent panel colour must not let
        // the side bar's own text show through under the panel's content.
        p.fillRect(rect(), AppTheme::scheme().background);
        // The panel colour has alpha 0xE4, 228 of 255, so about 11 % of the ground beneath still
        // mixes in.
        p.fillRect(rect(), HomeViewNotesSidebar::panelColor());
    }
};
}

NotesSidebarHeader::NotesSidebarHeader(std::shared_ptr<HomeController> home, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("notesSidebarHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    auto *title = new QLabel(QCoreApplication::translate("HomeViewNotesSidebar", "Notes"), this);
    title->setObjectName(QStringLiteral("notesSidebarTitle"));
    title->setFont(AppTheme::font(TextStyle::titleLarge));
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(pal);
    row->addWidget(title, 1);
    m_close = new GlyphButton(Glyphs::xmark, 18, 8, this);
    m_close->setObjectName(QStringLiteral("closeNotesSidebar"));
    m_close->setToolTip(QCoreApplication::translate("HomeViewNotesSidebar", "Close"));
    m_close->setAccessibleName(QCoreApplication::translate("HomeViewNotesSidebar", "Close notes"));
    m_close->setColor(Qt::white);
    m_close->setCursor(Qt::PointingHandCursor);
    // A weak pointer, so the connection does not keep the controller alive; if it is gone, a click
    // does nothing.
    std::weak_ptr<HomeController> weak = home;
    connect(m_close, &QAbstractButton::clicked, this, [weak] {
        if (auto h = weak.lock())
            h->toogleNotesSidebar(false);
    });
    row->addWidget(m_close);
}

HomeViewNotesSidebar::HomeViewNotesSidebar(HomeContext &registry, std::shared_ptr<HomeController> home, QWidget *parent)
    : QWidget(parent), m_home(std::move(home))
{
    setObjectName(QStringLiteral("notesSidebar"));
    m_header = new NotesSidebarHeader(m_home);
    m_content = makeNotesSidebarContent(registry);
    m_panel = new NotesPanel(m_header, m_content);
    m_transition = new FadeSlideTransition(m_panel, QPointF(-0.4, 0), QPointF(0, 0), this);
    // Read before the first followProgress call, which uses it, and kept as the value sync
    // compares with.
    m_open = m_home->state().notesSidebarOpen;
    m_run = new RunAnimation(m_open, this);
    connect(m_run, &RunAnimation::valueChanged, this, &HomeViewNotesSidebar::followProgress);
    connect(m_home.get(), &HomeController::stateChanged, this, &HomeViewNotesSidebar::sync);
    // Sees the key presses that reach the window: those no focused widget
    // (a dialog over the page, an editor) has taken for itself.
    qApp->installEventFilter(this);
    // Puts the transition in its starting state, as no value has been signalled since the
    // connection was made.
    followProgress(m_run->value());
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_open);
}

HomeViewNotesSidebar::~HomeViewNotesSidebar()
{
    // qApp is null once the application object is gone.
    if (qApp)
        qApp->removeEventFilter(this);
}

void HomeViewNotesSidebar::resizeEvent(QResizeEvent *) { m_transition->setGeometry(rect()); }

bool HomeViewNotesSidebar::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed on the application, so events of all its objects pass through here.
    // Only key presses delivered to this panel's own window count, and only while the panel is
    // open.
    if (event->type() == QEvent::KeyPress && m_open && watched == window()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Escape with a modifier, such as Shift, is left for others. Returning true ends the event
        // here, so the window does not act on it as well.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            m_home->toogleNotesSidebar(false);
            return true;
        }
    }
    return false;
}

void HomeViewNotesSidebar::sync()
{
    const bool open = m_home->state().notesSidebarOpen;
    // stateChanged also reports changes that have nothing to do with the notes; those must not
    // touch the animation.
    if (open == m_open)
        return;
    // Set before the animation starts, because followProgress reads it. With the old value, a
    // first frame at 0 would hide the layer that is just opening.
    m_open = open;
    setAttribute(Qt::WA_TransparentForMouseEvents, !open);
    if (open)
        m_transition->show();
    m_run->setRun(open);
}

void HomeViewNotesSidebar::followProgress(double value)
{
    // While closing, m_open is already false, so the value alone keeps the layer up: at 0.3 it is
    // still shown, at 0 it is hidden.
    m_transition->setProgress(value);
    // Nothing to draw once fully closed.
    m_transition->setVisible(value > 0 || m_open);
}

} // namespace quillion::features
