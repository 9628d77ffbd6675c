/*
 * Builds the topic page's toolbar and keeps it in step with its TopicController. The constructor
 * lays out the row once, with the items of other features between print and notes; after that
 * sync() runs on each stateChanged and turns the controller's state into visible, enabled and
 * crossed-out items. Printing and saving are handed to the controller as detached coroutines, so
 * the toolbar does not wait for them. TopicToolbarItem is the icon button used here, and having an
 * action is what enables it.
 */
#include "features/topic/views/topic_toolbar.h"
#include "features/topic/topic_context.h"
#include "features/topic/topic_toolbar_plugins.h"
#include "features/home/home_controller.h"
#include "features/topic/topic_controller.h"
#include "features/topic/topic_providers.h"
#include "shared/widgets/app_loading_indicator.h"
#include "shared/widgets/card_without_elevation.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

namespace quillion::features {

namespace {
QFont captionFont()
{
    QFont font = AppTheme::font(TextStyle::labelMedium);
    font.setWeight(QFont::DemiBold);
    return font;
}

// One watcher for all toolbars, empty until setPrintDialogWatcher() fills it. pdfPathChooser()
// below works the same way.
TopicToolbar::PrintDialogWatcher &printDialogWatcher()
{
    static TopicToolbar::PrintDialogWatcher watcher;
    return watcher;
}

TopicToolbar::PdfPathChooser &pdfPathChooser()
{
    static TopicToolbar::PdfPathChooser chooser;
    return chooser;
}

// A thin vertical line in a 4 wide gap.
class ToolbarDivider : public QWidget {
public:
    explicit ToolbarDivider(QWidget *parent) : QWidget(parent) { setFixedSize(4, TopicToolbar::toolbarHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // In the 4 wide gap the line sits at x = 2, and it stops 6 short of the top and the
        // bottom.
        p.fillRect(QRect(width() / 2, 6, 1, height() - 12), AppTheme::scheme().outlineVariant);
    }
};
}

TopicToolbarItem::TopicToolbarItem(char32_t glyph, bool solid, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_glyph(glyph), m_solid(solid)
{
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(side, side);
    // Disabled until setAction() brings something to run.
    setEnabled(false);
    // Connected once: the click looks up m_action when it happens, so a later setAction() needs no
    // new connection.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void TopicToolbarItem::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    // An empty function disables the item, which is how sync() turns printing off after an error.
    setEnabled(bool(m_action));
}

void TopicToolbarItem::setCrossedOut(bool crossed)
{
    m_crossed = crossed;
    update();
}

void TopicToolbarItem::setGlyphSize(int pixels)
{
    m_glyphSize = pixels;
    update();
}

void TopicToolbarItem::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    const QFontMetrics metrics(captionFont());
    // Must use the font that paintEvent() draws with. A caption 30 wide gives side + 34:
    // paintEvent() starts the text at side - 4, gives it exactly 30 and leaves 8 free on the
    // right.
    setFixedWidth(caption.isEmpty() ? side : side - 6 + metrics.horizontalAdvance(caption) + 10);
    updateGeometry();
    update();
}

void TopicToolbarItem::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TopicToolbarItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Paints from back to front: highlight, focus ring, glyph, caption and last the slash, which has
// to cover the glyph.
void TopicToolbarItem::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = AppTheme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF round = QRectF(rect()).adjusted(2, 2, -2, -2);
    // With a caption the highlight is a pill around glyph and text.
    const qreal radius = round.height() / 2;
    if (isEnabled() && (m_hovered || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(c.onSurface, isDown() ? 0.12 : 0.08));
        p.drawRoundedRect(round, radius, radius);
    }
    if (hasFocus()) {
        p.setPen(QPen(c.primary, 2));
        p.setBrush(Qt::NoBrush);
        // A pen 2 wide is centred on its path, so moving the path in by 1 puts the ring's outer
        // edge on the edge of the highlight. The radius shrinks by the same 1 to keep the curves
        // parallel.
        p.drawRoundedRect(round.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    const QColor color = isEnabled() ? c.onSurfaceVariant : withOpacity(c.onSurface, 0.38);
    const QRect glyphBox = m_caption.isEmpty() ? rect() : QRect(2, 0, side - 6, height());
    p.setFont(AppTheme::iconFont(m_glyphSize, m_solid));
    p.setPen(color);
    // Goes through UCS-4 because a code point above 16 bits does not fit in a single QChar.
    p.drawText(glyphBox, Qt::AlignCenter, QString::fromUcs4(&m_glyph, 1));
    if (!m_caption.isEmpty()) {
        p.setFont(captionFont());
        p.setPen(c.primary);
        p.drawText(QRect(glyphBox.right() + 1, 0, width() - glyphBox.right() - 9, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   m_caption);
    }
    if (m_crossed) {
        // A slash with a gap of the card's colour on either side, like a crossed-out icon.
        const QRectF box = QRectF(rect()).adjusted(9, 9, -9, -9);
        // The wide stroke goes first and the slash on top of it, which leaves (4.5 - 1.8) / 2 =
        // 1.35 of card colour on each side.
        QPen gap(CardWithoutElevation::color(), 4.5, Qt::SolidLine, Qt::RoundCap);
        p.setPen(gap);
        p.drawLine(box.topLeft(), box.bottomRight());
        p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(box.topLeft(), box.bottomRight());
    }
}

TopicToolbar::TopicToolbar(TopicContext &registry, std::shared_ptr<TopicController> controller, QWidget *parent)
    : QWidget(parent), m_controller(std::move(controller))
{
    setObjectName(QStringLiteral("topicToolbar"));
    setFixedHeight(toolbarHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_spinnerBox = new QWidget(this);
    // As wide as the print item it stands in for while loading, so the rest of the row does not
    // move when sync() swaps the two.
    m_spinnerBox->setFixedSize(TopicToolbarItem::side, toolbarHeight);
    auto *spinnerLayout = new QHBoxLayout(m_spinnerBox);
    spinnerLayout->setContentsMargins(5, 5, 5, 5);
    m_spinner = new ProgressRing(15, 2, m_spinnerBox);
    m_spinner->setFixedSize(15, 15);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_print = new TopicToolbarItem(TopicGlyphs::print, true, QCoreApplication::translate("TopicToolbar", "Print"), this);
    m_print->setObjectName(QStringLiteral("printItem"));
    m_printMenu = new TopicToolbarItem(TopicGlyphs::menu, true, QCoreApplication::translate("TopicToolbar", "Print options"), this);
    m_printMenu->setObjectName(QStringLiteral("printMenuItem"));
    m_printMenu->setFixedWidth(18);
    m_printMenu->setGlyphSize(10);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("printMenu"));
    m_printAction = m_menu->addAction(QCoreApplication::translate("TopicToolbar", "Print"));
    m_pdfAction = m_menu->addAction(QCoreApplication::translate("TopicToolbar", "Save as PDF…"));
    m_dialogAction = m_menu->addAction(QCoreApplication::translate("TopicToolbar", "Print…"));
    connect(m_dialogAction, &QAction::triggered, this, &TopicToolbar::printWithDialog);
    connect(m_printAction, &QAction::triggered, this, [this] { runDetached(m_controller->print()); });
    connect(m_pdfAction, &QAction::triggered, this, &TopicToolbar::saveAsPdf);
    // popup() returns at once, unlike exec(). The menu opens at the lower left corner of its
    // button.
    m_printMenu->setAction([this] { m_menu->popup(m_printMenu->mapToGlobal(QPoint(0, m_printMenu->height()))); });
    // A snack bar's "Save as PDF…" reaches the page the reader is looking at.
    connect(m_controller.get(), &TopicController::pdfRequested, this, [this] {
        // isVisible() is also false when a parent is hidden, so a toolbar on a page out of view
        // ignores the request.
        if (isVisible())
            saveAsPdf();
    });

    const int topicId = m_controller->topicId();
    // The items between print and notes belong to other features.
    for (const TopicToolbarPlugins::Item &plugin : registry.topicToolbarPlugins().items()) {
        // A plugin without a factory, or whose factory returns null for this topic, is left out
        // together with its divider.
        if (QWidget *item = plugin.make ? plugin.make(topicId, this) : nullptr) {
            item->setParent(this);
            m_items.push_back({plugin.key, item});
        }
    }

    m_notes = new TopicToolbarItem(TopicGlyphs::notes, false, QCoreApplication::translate("TopicToolbar", "Notes"), this);
    m_notes->setObjectName(QStringLiteral("notesItem"));
    {
        // Fetched once, when the toolbar is made. The weak pointer does not keep the home
        // controller alive, and a click after it has gone does nothing.
        std::weak_ptr<HomeController> home = registry.homeController();
        m_notes->setAction([home] {
            if (auto h = home.lock())
                h->toogleNotesSidebar();
        });
    }

    row->addWidget(m_spinnerBox);
    row->addWidget(m_print);
    row->addWidget(m_printMenu);
    row->addWidget(new ToolbarDivider(this));
    // Each item brings the divider that follows it, so with no plugin items a single divider
    // stands between print menu and notes.
    for (const auto &item : m_items) {
        row->addWidget(item.second);
        row->addWidget(new ToolbarDivider(this));
    }
    row->addWidget(m_notes);

    connect(m_controller.get(), &TopicController::stateChanged, this, &TopicToolbar::sync);
    // The signal only reports later changes, so the state the controller already has is applied by
    // hand.
    sync();
}

// Finds only the items that came from plugins; print and notes are not in this list, and their
// names give null.
QWidget *TopicToolbar::item(const QString &key) const
{
    for (const auto &item : m_items) {
        if (item.first == key)
            return item.second;
    }
    return nullptr;
}

// Applies to every toolbar, not just one. An empty function brings back the file dialog.
void TopicToolbar::setPdfPathChooser(PdfPathChooser chooser) { pdfPathChooser() = std::move(chooser); }

void TopicToolbar::setPrintDialogWatcher(PrintDialogWatcher watcher) { printDialogWatcher() = std::move(watcher); }

void TopicToolbar::printWithDialog()
{
    // The dialog gets only a raw pointer. The copy held by the accepted handler keeps the printer
    // alive while the dialog is open, and printOn() receives its own share.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(TopicController::paperLayout());
    // Drops a four-character ending: "Urea.pdf" gives the document name "Urea".
    printer->setDocName(m_controller->suggestedPdfName().chopped(4));
    printer->setCreator(QCoreApplication::applicationName());
    // Window-modal and not waited for: the page goes on while it is open.
    auto *dialog = new QPrintDialog(printer.get(), this);
    dialog->setObjectName(QStringLiteral("printDialog"));
    dialog->setWindowTitle(QCoreApplication::translate("TopicToolbar", "Print %1").arg(printer->docName()));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
    // The open dialog does not hold on to the controller; if that has gone by the time of
    // acceptance, nothing is printed.
    const std::weak_ptr<TopicController> weak = m_controller;
    connect(dialog, &QDialog::accepted, this, [weak, printer] {
        if (auto controller = weak.lock())
            runDetached(controller->printOn(printer));
    });
    dialog->open();
    // Called after open(), so the watcher receives a dialog that is already showing.
    if (const PrintDialogWatcher &watch = printDialogWatcher())
        watch(dialog);
}

// A chooser that has been set replaces the file dialog, and its path is used exactly as returned.
// An empty path, as after cancelling, saves nothing.
void TopicToolbar::saveAsPdf()
{
    const QString suggested = m_controller->suggestedPdfName();
    QString path;
    if (const PdfPathChooser &choose = pdfPathChooser()) {
        path = choose(this, suggested);
    } else {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        path = QFileDialog::getSaveFileName(this, QCoreApplication::translate("TopicToolbar", "Save as PDF"),
                                            QDir(folder).filePath(suggested),
                                            QCoreApplication::translate("TopicToolbar", "PDF files (*.pdf)"));
        // "notes" becomes "notes.pdf", while "notes.PDF" stays as typed.
        if (!path.isEmpty() && !path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
    }
    if (!path.isEmpty())
        runDetached(m_controller->savePdf(path));
}

// Shows one of three states: loading puts the spinner in place of the print item, data enables the
// item, and an error leaves it visible but crossed out and disabled, with the reason as its
// tooltip.
void TopicToolbar::sync()
{
    const AsyncValue<QString> &print = m_controller->state().printAvaibility;
    m_printAction->setEnabled(print.hasData());
    // Saving and the print dialog need only the loaded topic, so both stay on offer when the print
    // address has failed.
    m_pdfAction->setEnabled(m_controller->state().topic.hasData());
    m_dialogAction->setEnabled(m_controller->state().topic.hasData());
    m_printMenu->setEnabled(true);
    m_spinnerBox->setVisible(print.isLoading());
    m_print->setVisible(!print.isLoading());
    if (print.hasData()) {
        m_print->setCrossedOut(false);
        m_print->setToolTip(QCoreApplication::translate("TopicToolbar", "Print"));
        std::weak_ptr<TopicController> weak = m_controller;
        m_print->setAction([weak] {
            if (auto c = weak.lock())
                runDetached(c->print());
        });
    } else if (print.hasError()) {
        m_print->setCrossedOut(true);
        m_print->setToolTip(print.errorText());
        m_print->setAction({});
    }
}

bool TopicToolbar::event(QEvent *event)
{
    // The base class goes first, so that the layout has dealt with the request before sizeHint()
    // is compared.
    const bool handled = QWidget::event(event);
    // Floating, the toolbar is in no layout: it takes its new size itself.
    if (event->type() == QEvent::LayoutRequest && sizeHint().isValid() && sizeHint() != size()) {
        adjustSize();
        // Sent after the resize, so a listener that asks for the size gets the new one.
        Q_EMIT sizeChanged();
    }
    return handled;
}

void TopicToolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The same colour as the gap beside a crossed-out item's slash, which is why that gap blends
    // into the background.
    p.fillRect(rect(), CardWithoutElevation::color());
}

} // namespace quillion::features
