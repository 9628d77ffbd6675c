/*
 * Shows the navigator as a scrollable view around a 16:9 carousel of picture pages with two arrow
 * buttons. Arrows, the Left and Right keys, hot spots and the tab event all act on the
 * CarouselController, whose pageChanged signal leads to showPage(). That method picks the arriving
 * and leaving pages, then either cuts or starts the slide, and each animation value goes to
 * place(), which positions the pages. Page widgets are built on first use and kept for later
 * turns.
 */
#include "features/navigator/views/navigator_view.h"
#include "features/navigator/navigator_tap.h"
#include "utils/assets.h"
#include "utils/theme.h"
#include "features/home/home_events.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVariantAnimation>

namespace quillion::features {

namespace {
// Pixels between the title and the picture box below it.
constexpr int kTitleGap = 8;
// Pixels between an arrow button and the carousel's side edge.
constexpr int kArrowInset = 10;

QEasingCurve easeInOut()
{
    // The usual ease-in-out: cubic Bézier (0.42, 0) (0.58, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment starts at (0, 0) implicitly; its end point has to be (1, 1) so that the slide
    // finishes at full progress.
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}
} // namespace

// ------------------------------------------------------------------ buttons

NavigatorArrowButton::NavigatorArrowButton(bool forward, QWidget *parent) : QAbstractButton(parent), m_forward(forward)
{
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus); // Left and Right turn the pages from the keyboard
    setAccessibleName(forward ? QCoreApplication::translate("NavigatorView", "Next picture")
                              : QCoreApplication::translate("NavigatorView", "Previous picture"));
}

void NavigatorArrowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = surfaceTintColor();
    // Pressed is tested before hover because a pressed button is usually under the mouse too, and
    // the hover tint would otherwise win.
    if (isDown())
        fill = tintColor(fill, 0.16, AppTheme::scheme().onSurface);
    else if (underMouse())
        fill = tintColor(fill, 0.08, AppTheme::scheme().onSurface);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(rect());
    // Icon padded by 8 on every side.
    p.setPen(AppTheme::scheme().onSurface);
    p.setFont(AppTheme::iconFont(22));
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter,
               m_forward ? QString(QChar(0xf061)) : QString(QChar(0xf060)));
}

// -------------------------------------------------------------------- pages

NavigatorPage::NavigatorPage(const NavigatorViewImage &image, CarouselController &carousel, NavigatorContext &context,
                             const std::shared_ptr<HomeController> &home, QWidget *parent)
    : QWidget(parent), m_image(image)
{
    const QString title = navigatorPageTitle(image);
    // Without a title no label is made and m_title stays null, which resizeEvent() checks.
    if (!title.isEmpty()) {
        m_title = new QLabel(title, this);
        m_title->setObjectName(QStringLiteral("navigatorTitle"));
        m_title->setFont(AppTheme::font(TextStyle::titleLarge));
        m_title->setAlignment(Qt::AlignCenter);
    }
    QList<QPainterPath> regions;
    QList<QColor> colors;
    // One region and one colour per spot, in the order of points(): the tap handler uses the
    // region's index to look up the spot in that list.
    for (const NavigatorViewImagePoint &spot : image.points()) {
        regions << shared::ImageMap::regionFrom(spot.points());
        // Alpha 0, so the region's colour is fully transparent.
        colors << QColor(0, 0, 0, 0);
    }
    const NavigatorViewImage *shown = &image;
    CarouselController *controller = &carousel;
    // The callback holds the home controller weakly, so the map does not keep it alive; once it is
    // gone, lock() gives null and a tap does nothing.
    std::weak_ptr<HomeController> weakHome = home;
    m_map = new shared::ImageMap(context.assets().pathOf(image.image()), image.size(), regions, colors,
                                 [shown, controller, weakHome](int index) {
                                     if (auto h = weakHome.lock())
                                         onNavigatorHotSpotTap(*shown, index, *controller, *h);
                                 },
                                 this);
}

void NavigatorPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    int top = 0;
    if (m_title) {
        // A title 28 high puts the top of the picture box at 28 + 8 = 36; without a title it
        // starts at 0.
        const int h = m_title->sizeHint().height();
        m_title->setGeometry(0, 0, width(), h);
        top = h + kTitleGap;
    }
    // The picture box takes the rest; the map sits centred in it.
    const QRect box(0, top, width(), std::max(0, height() - top));
    // While the map reports an empty natural size, the size from the picture's table supplies the
    // proportions.
    const QSize size = shared::ImageMap::fittedSize(m_map->naturalSize().isEmpty() ? image().size().toSize()
                                                                                     : m_map->naturalSize(),
                                                    box.size());
    // Half of the spare room goes on each side: a map 600 wide in a box 800 wide starts at x =
    // 100.
    m_map->setGeometry(QRect(QPoint(box.left() + (box.width() - size.width()) / 2,
                                    box.top() + (box.height() - size.height()) / 2),
                             size));
}

// ----------------------------------------------------------------- carousel

NavigatorCarousel::NavigatorCarousel(CarouselController &controller, NavigatorContext &context,
                                     std::shared_ptr<HomeController> home, int slideMs, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_context(context), m_home(std::move(home)),
      m_slide(new QVariantAnimation(this)), m_back(new NavigatorArrowButton(false, this)),
      m_forward(new NavigatorArrowButton(true, this))
{
    setObjectName(QStringLiteral("navigatorCarousel"));
    setFocusPolicy(Qt::StrongFocus);
    m_slide->setDuration(slideMs);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setEasingCurve(easeInOut());
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { place(v.toDouble()); });
    // Reached only when a slide runs to its end; stop() does not emit finished, so showPage()
    // tidies up after an interrupted slide itself.
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (m_leaving >= 0 && m_leaving != m_shown)
            m_pages[m_leaving]->hide();
        // Cleared before place(), which then puts the shown page at x = 0 and leaves the old one
        // alone.
        m_leaving = -1;
        place(1.0);
    });
    connect(m_back, &QAbstractButton::clicked, &m_controller, &CarouselController::previousPage);
    connect(m_forward, &QAbstractButton::clicked, &m_controller, &CarouselController::nextPage);
    connect(&m_controller, &CarouselController::pageChanged, this, &NavigatorCarousel::showPage);
    // The controller sends no signal for its starting page, so that page is read and built here.
    // place() relies on m_shown having an entry in m_pages.
    m_shown = m_controller.page();
    page(m_shown)->show();
}

NavigatorPage *NavigatorCarousel::page(int index)
{
    auto it = m_pages.find(index);
    if (it != m_pages.end())
        return it->second;
    // The carousel is the parent and deletes the page; m_pages only keeps a pointer for reuse. An
    // index outside the picture list makes at() throw.
    auto *p = new NavigatorPage(*navigatorViewImages().at(size_t(index)), m_controller, m_context, m_home, this);
    // Stays hidden until showPage() or the constructor shows it, so building a page early does not
    // cover the current one.
    p->hide();
    p->setGeometry(rect());
    m_pages[index] = p;
    // A new child is stacked above its older siblings, so the arrows must be raised again or the
    // page would cover them.
    m_back->raise();
    m_forward->raise();
    return p;
}

bool NavigatorCarousel::isSliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

void NavigatorCarousel::showPage(int index, int direction)
{
    // A turn during a slide drops the slide at once. The page that was leaving is hidden here,
    // before next is shown, because next may be that very page when the user turns back.
    if (isSliding()) {
        m_slide->stop();
        if (m_leaving >= 0)
            m_pages[m_leaving]->hide();
    }
    NavigatorPage *next = page(index);
    // The page that was arriving becomes the leaving one; a jump has none, marked by -1.
    m_leaving = direction == 0 ? -1 : m_shown;
    // No slide follows a jump, so the finished handler will not hide the old page; it is done
    // here.
    if (direction == 0 && m_shown != index)
        m_pages[m_shown]->hide();
    m_shown = index;
    m_direction = direction;
    next->show();
    if (direction == 0) {
        place(1.0);
        return;
    }
    // Sets the starting positions first, so the new page waits just outside the edge and is not
    // painted where it last stood.
    place(0.0);
    m_slide->start();
}

// Positions both pages for progress t from 0 to 1, one full width apart. With a width of 800,
// direction 1 and t = 0.25, the leaving page is at x = -200 and the new one at x = 600; direction
// -1 mirrors this to 200 and -600.
void NavigatorCarousel::place(double t)
{
    const int w = width();
    if (m_leaving >= 0 && m_leaving != m_shown)
        m_pages[m_leaving]->setGeometry(QRect(QPoint(int(std::lround(-m_direction * t * w)), 0), size()));
    const int x = m_leaving >= 0 ? int(std::lround(m_direction * (1 - t) * w)) : 0;
    m_pages[m_shown]->setGeometry(QRect(QPoint(x, 0), size()));
}

void NavigatorCarousel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A running slide keeps its progress at the new width. Hidden pages are not resized here;
    // place() gives them the current size when they are next shown.
    place(isSliding() ? m_slide->currentValue().toDouble() : 1.0);
    const int y = (height() - m_back->height()) / 2;
    m_back->move(kArrowInset, y);
    m_forward->move(width() - kArrowInset - m_forward->width(), y);
}

void NavigatorCarousel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left) {
        m_controller.previousPage();
        event->accept();
    } else if (event->key() == Qt::Key_Right) {
        m_controller.nextPage();
        event->accept();
    } else {
        // Other keys go to the base class, which leaves them for the parent widget.
        QWidget::keyPressEvent(event);
    }
}

// --------------------------------------------------------------------- view

NavigatorView::NavigatorView(NavigatorContext &context, QWidget *parent, int slideMs)
    : QWidget(parent), m_controller(int(navigatorViewImages().size())), m_home(context.homeController()),
      m_scroll(new QScrollArea(this)), m_content(new QWidget), m_carousel(nullptr)
{
    setObjectName(QStringLiteral("navigatorView"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes ownership of the content widget here.
    m_scroll->setWidget(m_content);
    // layoutCarousel() sets the content's size itself; a resizable widget would be resized by the
    // scroll area as well.
    m_scroll->setWidgetResizable(false);
    // The viewport can change size without the view doing so, for instance when the vertical
    // scroll bar appears, so its own resize events are watched.
    m_scroll->viewport()->installEventFilter(this);
    m_carousel = new NavigatorCarousel(m_controller, context, m_home, slideMs, m_content);
    // Focus given to the view goes to the carousel, which handles the Left and Right keys.
    setFocusProxy(m_carousel);
    // Returns to the first page as a jump, without a slide; on page 0 already, nothing happens.
    m_tabTaps = context.eventBus().on<NavigatorTabTappedEvent>(
        [this](const NavigatorTabTappedEvent &) { m_controller.jumpToPage(0); });
}

NavigatorView::~NavigatorView() = default;

void NavigatorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
    layoutCarousel();
}

bool NavigatorView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        layoutCarousel();
    // The event is only observed, so the viewport still handles its resize.
    return QWidget::eventFilter(watched, event);
}

void NavigatorView::layoutCarousel()
{
    // 16:9, the full width; centred vertically, scrolled when the window is lower.
    const QSize viewport = m_scroll->viewport()->size();
    const int w = viewport.width();
    const int h = w * 9 / 16;
    // The content is never lower than the viewport, which leaves room for centring. A 1600 x 1000
    // viewport gives a 900 high carousel at y = 50; at 1600 x 700 the content is 900 high, y is 0
    // and the view scrolls.
    m_content->resize(w, std::max(h, viewport.height()));
    m_carousel->setGeometry(0, std::max(0, (viewport.height() - h) / 2), w, h);
}

} // namespace quillion::features
