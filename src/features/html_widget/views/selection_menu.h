#pragma once

#include <QFrame>
#include <QList>
#include <functional>

class QAbstractButton;

namespace quillion::features {

// One entry of the selection menu: plain text, then text in bold (weight 700).
struct SelectionMenuEntry {
    QString text;
    QString boldText;
    std::function<void()> action;
    bool enabled = true;

    QString label() const { return text + boldText; }
};

// The selection menu: a popup column of entries that closes on a pick or a
// click elsewhere. Shown without a nested event loop.
class SelectionMenu : public QFrame {
    Q_OBJECT
public:
    static SelectionMenu *popup(const QList<SelectionMenuEntry> &entries, const QPoint &globalPos,
                                QWidget *parent = nullptr);

    QList<QAbstractButton *> buttons() const { return m_buttons; }
    QAbstractButton *button(const QString &label) const;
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
