/*
 * Shows a title and an optional message as centred, wrapping labels. Both come from
 * centredLabel(), and the stretches above and below hold them in the middle of the height. The
 * text is fixed at construction; only the colours are set again, through setTextColor(), when the
 * theme changes.
 */
#include "shared/widgets/app_exception_indicator.h"

#include "shared/widgets/gap.h"
#include "utils/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillion::shared {

namespace {
void setTextColor(QLabel *label, const QColor &color)
{
    // Works on a copy of the label's palette, so the other colour roles are kept.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

QLabel *centredLabel(const QString &text, TextStyle style, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(AppTheme::font(style));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Shows markup in a text literally instead of letting QLabel detect it as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(label, color);
    return label;
}
} // namespace

AppExceptionIndicator::AppExceptionIndicator(const QString &title, const QString &message, QWidget *parent)
    : QWidget(parent)
{
    const ColorScheme &c = AppTheme::scheme();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 32, 16, 32);
    layout->setSpacing(0);
    layout->addStretch();
    m_title = centredLabel(title.isEmpty() ? defaultTitle() : title, TextStyle::headlineSmall, c.onBackground, this);
    layout->addWidget(m_title);
    if (!message.isEmpty()) {
        layout->addWidget(new Gap(16, this), 0, Qt::AlignHCenter);
        m_message = centredLabel(message, TextStyle::bodyMedium, withOpacity(c.onBackground, 0.75), this);
        layout->addWidget(m_message);
    }
    // Passing this as context makes Qt drop the connection along with the widget, whose members
    // the lambda uses.
    connect(&AppTheme::notifier(), &ThemeNotifier::changed, this, [this] {
        const ColorScheme &s = AppTheme::scheme();
        setTextColor(m_title, s.onBackground);
        if (m_message)
            setTextColor(m_message, withOpacity(s.onBackground, 0.75));
    });
    layout->addStretch();
}

QString AppExceptionIndicator::title() const { return m_title->text(); }
QString AppExceptionIndicator::message() const { return m_message ? m_message->text() : QString(); }

} // namespace quillion::shared
