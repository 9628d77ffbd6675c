#pragma once

#include <QWidget>

namespace quillion::features {

// One key's label on a small raised card, in Source Sans Pro 13 bold.
class KeyCap : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 3;
    static constexpr int radius = 5;
    static constexpr int elevation = 3;

    explicit KeyCap(const QString &label, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    static QFont capFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};

// The bindings of the shortcut table, one entry per binding in table order:
// a bullet, the intent's name and a key cap per key.
class HotKeysHelp : public QWidget {
    Q_OBJECT
public:
    explicit HotKeysHelp(QWidget *parent = nullptr);
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
