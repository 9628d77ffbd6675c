#pragma once

#include <QFrame>
#include <QList>
#include <functional>

class QAbstractButton;

namespace quillion::features {

// One entry of the selection menu: plain text, then text in bold (weight 700),
// then an optional note in a quieter colour (what the entry acts on).
struct SelectionMenuEntry {
    QString text;
    QString boldText;
    std::function<void()> action;
    bool enabled = true;
    QString note = {};    // quieter text after the label
    QString toolTip = {};

    QString label() const { return text + boldText; }
};

// A passage shortened for a menu: at most about maxChars characters, cut at a
// word where one is near, in quotation marks, "…" when cut.
QString menuExcerpt(const QString &passage, int maxChars = 28);

// The selection menu: a popup column of entries that closes on a pick or a
// click elsewhere. Shown without a nested event loop.
class SelectionMenu : public QFrame {
    Q_OBJECT
public:
    static SelectionMenu *popup(const QList<SelectionMenuEntry> &entries, const QPoint &globalPos,
                                QWidget *parent = nullptr);

    QList<QAbstractButton *> buttons() const { return m_buttons; }
    QAbstractButton *button(const QString &label) const;
    // The buttons with this label, in menu order.
    QList<QAbstractButton *> buttonsLabelled(const QString &label) const;
    QStringList labels() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SelectionMenu(const QList<SelectionMenuEntry> &entries, QWidget *parent);
    QList<QAbstractButton *> m_buttons;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
