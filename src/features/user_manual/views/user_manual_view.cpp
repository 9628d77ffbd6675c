/*
 * Builds the scrolling user manual page and shows it once, on the first start. The page puts a top
 * bar with a back button over a scroll area, whose list holds the title and a Manual. The Manual
 * makes its entries through the static factories of UserManualViewItem, which return them without
 * a parent, and then adopts them in display order. Leaving goes through closePage, which emits
 * closeRequested before it dismisses the dialog around the page or closes the page itself. The
 * first-start coroutine reads a stored flag, pushes the page and then sets the flag.
 */
#include "features/user_manual/views/user_manual_view.h"
#include "shared/services/local_storage.h"
#include "shared/widgets/adaptive_navigator.h"
#include "shared/widgets/glyph_button.h"
#include "shared/widgets/adaptive_dialog.h"
#include "shared/widgets/add_indicator.h"
#include "shared/widgets/gap.h"
#include "utils/assets.h"
#include "utils/theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillion::features {

namespace {
// Plain text keeps a description with "<" or "&" in it from being read as markup. Word wrap lets a
// long text grow downwards; the page cannot be scrolled sideways to reach a cut-off end.
QLabel *bodyText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("manualText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(AppTheme::font(TextStyle::bodyLarge));
    followTextColor(label, &ColorScheme::onSurface);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

// The box is returned without a parent; the layout of the UserManualViewItem that receives it
// takes ownership. The stretches above and below hold icon and label together in the middle of the
// 80 × 80 space.
QWidget *menuLeading(const MenuItem &item)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("manualMenuEntry"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The icon is a single code point with no terminator behind it, so the length 1 must be given.
    // A code point above U+FFFF becomes a surrogate pair in the string.
    auto *glyph = new QLabel(QString::fromUcs4(&item.icon, 1));
    glyph->setFont(AppTheme::iconFont(24, item.solidIcon));
    glyph->setAlignment(Qt::AlignCenter);
    followTextColor(glyph, &ColorScheme::onSecondaryContainer);
    auto *indicator = new AddIndicator(glyph, box);
    auto *label = new QLabel(item.label, box);
    label->setObjectName(QStringLiteral("manualMenuLabel"));
    label->setFont(AppTheme::font(TextStyle::labelSmall));
    label->setAlignment(Qt::AlignCenter);
    followTextColor(label, &ColorScheme::onSurface);
    column->addStretch(1);
    column->addWidget(indicator, 0, Qt::AlignHCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// A one-pixel line in the middle of a fixed height: 17 / 2 is 8, which leaves 8 pixels free above
// the line and 8 below it.
class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("manualDivider"));
        setFixedHeight(17);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &c = AppTheme::scheme();
        // A colour the scheme leaves unset is an invalid QColor, and secondary is used in its
        // place.
        QPainter(this).fillRect(QRect(0, height() / 2, width(), 1),
                                c.secondaryContainer.isValid() ? c.secondaryContainer : c.secondary);
    }
};
}

// The file is loaded right here, on the calling thread. A file that is missing or unreadable gives
// a null image: isNull() reports it, and paintEvent leaves the box blank.
UserManualPicture::UserManualPicture(const QString &path, QWidget *parent) : QWidget(parent), m_image(path)
{
    setObjectName(QStringLiteral("manualPicture"));
}

void UserManualPicture::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The largest size with the picture's proportions that fits, centred: a 200 × 100 picture in
    // an 80 × 80 box becomes 80 × 40 and starts at (0, 20). The unscaled image is drawn into that
    // rectangle, so a high-density screen gets its detail from the source pixels.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.drawImage(target, m_image);
}

UserManualViewItem::UserManualViewItem(QWidget *leading, const QString &text) : m_leading(leading), m_text(text)
{
    setObjectName(QStringLiteral("manualItem"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *box = new QWidget(this);
    // The box keeps its size even when it is empty, so the text of an entry without a leading
    // element lines up with the others.
    box->setFixedSize(leadingSize, leadingSize);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    // Adding the widget to the layout also makes box its parent, which gives the parentless
    // widgets from image() and menu() an owner.
    if (leading)
        boxLayout->addWidget(leading);
    row->addWidget(box, 0, Qt::AlignVCenter);
    row->addWidget(bodyText(text, this), 1);
}

UserManualViewItem *UserManualViewItem::text(const QString &text)
{
    return new UserManualViewItem(nullptr, text);
}

// With the root "/opt/reader" and the id "navigator" the picture is read from
// "/opt/reader/assets/user_manual/navigator.png". A wrong id still gives an entry, with its text
// beside a blank box.
UserManualViewItem *UserManualViewItem::image(const QString &assetsRoot, const QString &id, const QString &text)
{
    return new UserManualViewItem(
        new UserManualPicture(assetsRoot + QStringLiteral("/assets/user_manual/") + id + QStringLiteral(".png"), nullptr),
        text);
}

// The item's label is drawn inside the box; text() of the result gives the description.
UserManualViewItem *UserManualViewItem::menu(const MenuItem &item)
{
    return new UserManualViewItem(menuLeading(item), item.description);
}

// The side menu's entries stand between the navigator entry and the five that follow them, so
// items() holds 6 plus the number of destinations, in display order. With no destinations the
// fixed six remain.
Manual::Manual(const QString &assetsRoot, const QList<MenuItem> &destinations, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("manual"));
    m_items << UserManualViewItem::image(assetsRoot, QStringLiteral("navigator"),
                                         QCoreApplication::translate("UserManualView", "Clicking on any Body System within the Navigator window will "
                                                        "populate related topics under the Search Bar."));
    for (const MenuItem &item : destinations)
        m_items << UserManualViewItem::menu(item);
    m_items << UserManualViewItem::image(assetsRoot, QStringLiteral("toolbar"),
                                         QCoreApplication::translate("UserManualView", "This Tool Bar contains functions for, Print, Bookmarking, and "
                                                        "Notes"));
    m_items << UserManualViewItem::text(
        QCoreApplication::translate("UserManualView", "Using a Single Tap on a topic hyperlink will open the topic and create a tab for the topic on "
                       "the menu bar. This topic tab name will be replaced with topic name when using a single Tap on "
                       "a topic."));
    m_items << UserManualViewItem::image(assetsRoot, QStringLiteral("tab_next_prev"),
                                         QCoreApplication::translate("UserManualView", "Using this Arrow Tab will advance you backward and forward "
                                                        "through the list of topics."));
    m_items << UserManualViewItem::text(
        QCoreApplication::translate("UserManualView", "Using a Double Tap on a topic hyperlink will open the topic in a new menu bar tab. Additional "
                       "double Tabs on hyperlinked topics will open a new topic menu tab."));
    m_items << UserManualViewItem::image(assetsRoot, QStringLiteral("topic_tab_next_prev"),
                                         QCoreApplication::translate("UserManualView", "Using this Arrow tab will advance you backward and forward "
                                                        "through the list of double tapped topics."));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The Manual takes ownership of the entries here. std::as_const keeps the loop from detaching
    // the shared list.
    for (UserManualViewItem *item : std::as_const(m_items)) {
        item->setParent(this);
        column->addWidget(item);
        column->addWidget(new Divider(this));
    }
}

UserManualView::UserManualView(const QString &assetsRoot, const QList<MenuItem> &destinations, QWidget *parent)
    : QWidget(parent)
{
    build(assetsRoot, destinations);
}

// Runs once, from the constructor: it installs the page's layout, and Qt does not accept a second
// layout on the same widget.
void UserManualView::build(const QString &assetsRoot, const QList<MenuItem> &destinations)
{
    setObjectName(QStringLiteral("userManual"));
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *topBar = new QWidget(this);
    topBar->setObjectName(QStringLiteral("manualTopBar"));
    topBar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(topBar);
    barRow->setContentsMargins(4, 0, 4, 0);
    auto *back = new GlyphButton(Glyphs::arrowLeft, 20, 10, topBar);
    back->setObjectName(QStringLiteral("manualBack"));
    back->setToolTip(QCoreApplication::translate("UserManualView", "Back"));
    AppTheme::follow(back, [back] { back->setColor(AppTheme::scheme().onSurface); });
    connect(back, &QAbstractButton::clicked, this, &UserManualView::closePage);
    m_back = back;
    barRow->addWidget(back, 0, Qt::AlignVCenter);
    barRow->addStretch(1);
    column->addWidget(topBar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("manualScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width, which makes the labels wrap to it; only the height is
    // left to scroll.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("manualList"));
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(8, 8, 8, 8);
    listLayout->setSpacing(0);
    auto *title = new QLabel(QCoreApplication::translate("UserManualView", "Quillion User Manual"), list);
    title->setObjectName(QStringLiteral("manualTitle"));
    title->setFont(AppTheme::font(TextStyle::titleLarge));
    followTextColor(title, &ColorScheme::onSurface);
    listLayout->addWidget(title);
    listLayout->addWidget(new Gap(8, list));
    m_manual = new Manual(assetsRoot, destinations, list);
    auto *padded = new QWidget(list);
    auto *paddedLayout = new QVBoxLayout(padded);
    paddedLayout->setContentsMargins(8, 8, 8, 8);
    paddedLayout->addWidget(m_manual);
    listLayout->addWidget(padded);
    // Takes up the spare height when the viewport is taller than the manual, so the entries stay
    // at the top.
    listLayout->addStretch(1);
    // setWidget switches on the list's autoFillBackground, so the call below that switches it off
    // has to stay after this line.
    scroll->setWidget(list);
    // The dialog may stay open across a theme switch.
    AppTheme::follow(this, [this, list, viewport = scroll->viewport()] {
        // The cast gives the braced list one element type; without it the loop does not compile,
        // as this is a UserManualView pointer.
        for (QWidget *w : {static_cast<QWidget *>(this), list, viewport}) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, AppTheme::scheme().surface);
            w->setPalette(pal);
        }
    });
    scroll->viewport()->setBackgroundRole(QPalette::Window);
    scroll->viewport()->setAutoFillBackground(true);
    // An opaque list is moved by copying pixels, and in a dialog with rounded
    // corners the copy carries the corners' edge into the page: left and
    // right edges then show a trail of corner pieces. A list that does not
    // fill its own background is repainted instead; the viewport fills it.
    list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
}

// The signal is emitted first, while the page and its dialog still stand. A slot connected to it
// must not delete the page directly, because the page is still used afterwards to look for the
// dialog.
void UserManualView::closePage()
{
    Q_EMIT closeRequested();
    if (AdaptiveDialog *dialog = AdaptiveDialog::of(this))
        dialog->dismiss();
    else
        QWidget::close();
}

// The window, path and entries are taken by value because the coroutine goes on after the caller's
// arguments are gone. storage is a reference and has to outlive the task.
QCoro::Task<void> showUserManualOnFirstStart(QPointer<QWidget> window, LocalStorage &storage, QString assetsRoot,
                                             QList<MenuItem> destinations)
{
    // Calls outside the co_await expressions: GCC 12 destroys temporary
    // arguments inside one twice.
    QCoro::Task<QVariant> read = storage.get(LocalStorageKeys::sawTutorial, QVariant(false));
    const QVariant saw = co_await std::move(read);
    // The window may have been destroyed during the read, which makes the QPointer null. The flag
    // is not written then, so the manual still appears at the next start.
    if (!window || saw.toBool())
        co_return;
    // Shown before the flag is written: if the program ends between the two, the manual comes up
    // again rather than being missed.
    AdaptiveNavigator::push(window, new UserManualView(assetsRoot, destinations));
    QCoro::Task<void> write = storage.set(LocalStorageKeys::sawTutorial, QVariant(true));
    co_await std::move(write);
}

} // namespace quillion::features
