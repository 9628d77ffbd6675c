#pragma once

#include "features/home/home_state.h"
#include "utils/provider.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFrame>
#include <QList>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace quillion::features {
class HomeController;
class TopicToolbarItem;
class TranslationContext;

// One language of the menu; the chosen one sits on light blue.
class TranslationsMenuItem : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int itemHeight = 40;
    TranslationsMenuItem(const Translation &translation, bool current, QWidget *parent = nullptr);

    const Translation &translation() const { return m_translation; }
    bool isCurrent() const { return m_current; }
    static QColor currentColor() { return QColor(0x21, 0x96, 0xF3, 51); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Translation m_translation;
    bool m_current;
    bool m_hovered = false;
};

// The languages of the language list as a popup menu, at most 300 high and
// scrolling beyond that. Until the list is there: a spinner while it loads,
// or the failure's text as the one item. Choosing a language makes it the
// home state's translation and closes the menu.
class TranslationsMenu : public QFrame {
    Q_OBJECT
public:
    static constexpr int maxMenuHeight = 300;
    static constexpr int menuWidth = 220;

    TranslationsMenu(std::shared_ptr<AsyncProvider<QList<Translation>>> translations,
                     std::shared_ptr<HomeController> home, QWidget *parent = nullptr);

    // Opens below anchor, kept inside anchor's screen.
    void open(QWidget *anchor);
    QList<TranslationsMenuItem *> items() const { return m_items; }
    // The item shown instead of languages (spinner or failure), or null.
    QWidget *placeholder() const { return m_placeholder; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // The item that has the keyboard focus, or null.
    TranslationsMenuItem *focusedItem() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    // Home, End, the arrows and typed letters move among the items; true when handled.
    bool moveByKey(QKeyEvent *event);
    void focusItem(qsizetype index);

    std::shared_ptr<AsyncProvider<QList<Translation>>> m_translations;
    std::shared_ptr<HomeController> m_home;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_column;
    QList<TranslationsMenuItem *> m_items;
    QWidget *m_placeholder = nullptr;
    std::optional<Translation> m_builtFor;
    // Letters typed in quick succession name one language ("po": Polish).
    QString m_typed;
    QElapsedTimer m_sinceTyped;
};

inline constexpr char32_t translateGlyph = U'\uF1AB';

// The toolbar's "Translate" item: opens the translations menu under itself.
class TranslateToolbarButton : public QWidget {
    Q_OBJECT
public:
    TranslateToolbarButton(TranslationContext &context, QWidget *parent = nullptr);
    TopicToolbarItem *item() const { return m_item; }
    // The chosen language's code beside the glyph, empty while it is English.
    QString shownCode() const;
    // Null until the menu is first opened.
    TranslationsMenu *menu() const { return m_menu; }
    void openMenu();

private:
    void showChosenCode();

    // Held from the start so the language list loads with the page.
    std::shared_ptr<AsyncProvider<QList<Translation>>> m_translations;
    std::shared_ptr<HomeController> m_home;
    TopicToolbarItem *m_item;
    TranslationsMenu *m_menu = nullptr;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
