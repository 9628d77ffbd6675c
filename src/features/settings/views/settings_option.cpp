/*
 * Builds a titled settings block: a word-wrapping title above the caller's widget, which sits in a
 * frame that paints its own outline. The frame's layout takes that widget over as a Qt child, so
 * the block keeps only a plain pointer to it. The outline colour is read at each paint, so a
 * changed scheme shows at the next repaint.
 */
#include "features/settings/views/settings_option.h"
#include "utils/theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillion::features {

namespace {
// The child's frame: the outline of an outlined text field.
class OptionFrame : public QWidget {
public:
    explicit OptionFrame(QWidget *child, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(SettingsOption::padding, SettingsOption::padding, SettingsOption::padding,
                                   SettingsOption::padding);
        layout->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppTheme::scheme().outline, 1));
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the 1-wide pen inside the widget: at width 100 the outline
        // runs from 0.5 to 99.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), SettingsOption::radius, SettingsOption::radius);
    }
};
}

SettingsOption::SettingsOption(const QString &title, QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    // Maximum keeps the block from growing past its size hint when the parent has spare height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("settingsOptionTitle"));
    m_title->setFont(AppTheme::font(TextStyle::titleLarge));
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(new OptionFrame(child, this));
}

QString SettingsOption::title() const { return m_title->text(); }

} // namespace quillion::features
