#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QPrintDialog;

namespace quillion::shared {
class ProgressRing;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class TopicContext;
class TopicController;

namespace TopicGlyphs {
inline constexpr char32_t print = U'\uF02F';
inline constexpr char32_t notes = U'\uF27A'; // regular: outlined speech bubble
inline constexpr char32_t menu = U'\uF078';  // chevron down
}

// One toolbar button: a glyph with its label as tooltip; disabled without an
// action. A crossed-out glyph says the action is not possible.
class TopicToolbarItem : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 35;
    TopicToolbarItem(char32_t glyph, bool solid, const QString &label, QWidget *parent = nullptr);

    void setAction(std::function<void()> action);
    void setCrossedOut(bool crossed);
    void setGlyphSize(int pixels);
    // A short text beside the glyph (the chosen language's code); the item
    // widens to hold it. Empty: the glyph alone.
    void setCaption(const QString &caption);
    const QString &caption() const { return m_caption; }
    bool isCrossedOut() const { return m_crossed; }
    char32_t glyph() const { return m_glyph; }

    QSize sizeHint() const override { return {width(), side}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    char32_t m_glyph;
    bool m_solid;
    bool m_crossed = false;
    bool m_hovered = false;
    int m_glyphSize = 16;
    QString m_caption;
    std::function<void()> m_action;
};

// The floating toolbar of a topic page: print (spinner while the server
// starts, crossed out when printing is not possible), the items features add
// (bookmark, translate), notes; in a flat card 35 high with thin dividers.
class TopicToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int toolbarHeight = 35; // also the page's spacer

    TopicToolbar(TopicContext &context, std::shared_ptr<TopicController> controller, QWidget *parent = nullptr);

    // The print position: a spinner, or the item.
    ProgressRing *printSpinner() const { return m_spinner; }
    TopicToolbarItem *printItem() const { return m_print; }
    // Beside print: a menu of "Print" (the browser), "Save as PDF…" and
    // "Print…" (the system's print dialog).
    TopicToolbarItem *printMenuItem() const { return m_printMenu; }
    QMenu *printMenu() const { return m_menu; }
    // Asks where to save and writes the PDF there.
    void saveAsPdf();
    // Where the PDF goes: given the page and a suggested file name, a path or
    // nothing. A file dialog unless replaced (tests).
    using PdfPathChooser = std::function<QString(QWidget *parent, const QString &suggestedName)>;
    static void setPdfPathChooser(PdfPathChooser chooser);
    // The item another feature added under key, or null.
    QWidget *item(const QString &key) const;
    // Opens the system's print dialog for the print document; what the
    // reader accepts there is printed.
    void printWithDialog();
    // Called with every print dialog once it is open (tests answer it).
    using PrintDialogWatcher = std::function<void(QPrintDialog *dialog)>;
    static void setPrintDialogWatcher(PrintDialogWatcher watcher);
    TopicToolbarItem *notesItem() const { return m_notes; }

Q_SIGNALS:
    // An item widened or narrowed: the page places the toolbar again.
    void sizeChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void sync();

    std::shared_ptr<TopicController> m_controller;
    QWidget *m_spinnerBox;
    ProgressRing *m_spinner;
    TopicToolbarItem *m_print;
    TopicToolbarItem *m_printMenu;
    QMenu *m_menu;
    QAction *m_printAction;
    QAction *m_pdfAction;
    QAction *m_dialogAction;
    std::vector<std::pair<QString, QWidget *>> m_items;
    TopicToolbarItem *m_notes;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
