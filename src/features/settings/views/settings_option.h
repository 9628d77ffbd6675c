#pragma once

#include <QWidget>

class QLabel;

namespace quillion::features {

// A titled block of the Settings destination: the title in the large title
// style, 8 below it the child, padded by 8 inside an outline shaped like a
// text field's border; full width.
class SettingsOption : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 8;
    static constexpr int radius = 4;

    SettingsOption(const QString &title, QWidget *child, QWidget *parent = nullptr);
    QString title() const;
    QWidget *child() const { return m_child; }

private:
    QLabel *m_title;
    QWidget *m_child;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
