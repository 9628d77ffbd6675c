/*
 * Lays out and fills the loading card from a shared progress state. Each change of the state runs
 * sync, which copies progress and message into the child widgets, places them again and then emits
 * contentChanged. The preferred size comes from the message alone, while the children are placed
 * from the size the card really has, so whoever sizes the card may give it steps in between.
 * Colours are set apart from the content, in the callback handed to AppTheme::follow.
 */
#include "shared/widgets/loading_progress.h"

#include "shared/widgets/app_loading_indicator.h"
#include "shared/widgets/elided_label.h"
#include "utils/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace quillion::shared {

namespace {
constexpr int gap = 8;
// The width left for the message in a card of full width: 400 - 16 - 80 - 8 = 296.
int textWidthLimit() { return LoadingProgress::maxWidth - 2 * LoadingProgress::padding - LoadingProgress::ringSize - gap; }
} // namespace

LoadingProgress::LoadingProgress(std::shared_ptr<LoadingProgressState> state, QWidget *parent)
    : QWidget(parent), m_state(std::move(state)), m_ring(new ProgressRing(ringSize, 2, this)),
      m_percent(new QLabel(m_ring)), m_message(new ElidedLabel({}, this))
{
    m_percent->setFont(AppTheme::font(TextStyle::titleSmall));
    m_percent->setAlignment(Qt::AlignCenter);
    // The label is a child of the ring, so these are the ring's own coordinates and the label
    // moves along with it.
    m_percent->setGeometry(m_ring->rect());
    m_message->setFont(AppTheme::font(TextStyle::bodyLarge));
    AppTheme::follow(this, [this] {
        const ColorScheme &c = AppTheme::scheme();
        m_ring->setTrackColor(withOpacity(c.primary, 0.12));
        QPalette pal = m_percent->palette();
        pal.setColor(QPalette::WindowText, c.onSurface);
        m_percent->setPalette(pal);
        m_message->setColor(c.onSurface);
    });
    m_message->setMaxLines(2);
    if (m_state)
        connect(m_state.get(), &LoadingProgressState::changed, this, &LoadingProgress::sync);
    sync();
}

QString LoadingProgress::percentText(std::optional<double> progress)
{
    if (!progress)
        return {};
    // Truncating keeps "100%" back until the progress reaches 1: 0.999 still gives "99%".
    return QString::number(static_cast<long long>(std::trunc(*progress * 100))) + QLatin1Char('%');
}

// isHidden tells of the explicit hiding in sync, so this also works before the card itself is on
// screen.
QString LoadingProgress::shownPercent() const { return m_percent->isHidden() ? QString() : m_percent->text(); }
QString LoadingProgress::shownMessage() const { return m_message->text(); }

QColor LoadingProgress::cardColor()
{
    const ColorScheme &c = AppTheme::scheme();
    return tintColor(c.surface, 0.08, c.surfaceTint);
}

void LoadingProgress::sync()
{
    const std::optional<double> progress = m_state ? m_state->progress() : std::nullopt;
    const std::optional<QString> message = m_state ? m_state->message() : std::nullopt;
    m_ring->setValue(progress);
    m_percent->setText(percentText(progress));
    m_percent->setHidden(!progress);
    m_message->setText(message ? *message : defaultMessage());
    updateGeometry();
    // New text needs a new layout even when the card keeps its size, and Qt sends no resize event
    // then. The handler ignores its argument, so null will do.
    resizeEvent(nullptr);
    Q_EMIT contentChanged();
}

QSize LoadingProgress::sizeHint() const
{
    // A message 120 wide gives a card of 8 + 80 + 8 + 120 + 8 = 224 by 96, as long as the text is
    // no taller than the ring.
    const int textWidth = std::min(textWidthLimit(), m_message->naturalWidth());
    const int textHeight = m_message->sizeForWidth(textWidthLimit()).height();
    const int w = padding + ringSize + gap + std::max(textWidth, 1) + padding;
    const int h = padding + std::max(ringSize, textHeight) + padding;
    return QSize(w, h).boundedTo({maxWidth, maxHeight});
}

void LoadingProgress::resizeEvent(QResizeEvent *)
{
    const int inner = height() - 2 * padding;
    // Centres the ring in the inner height: a card 100 high has 84 inside, which puts the ring at
    // 8 + 2 = 10.
    m_ring->move(padding, padding + (inner - ringSize) / 2);
    const int textX = padding + ringSize + gap;
    m_message->setGeometry(textX, padding, std::max(0, width() - textX - padding), inner);
}

void LoadingProgress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(card, cardColor());
}

} // namespace quillion::shared
