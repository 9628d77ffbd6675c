#include "features/html_widget/views/layout_pacer.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QEvent>
#include <QTextDocument>
#include <QTextLayout>

namespace quillion::features {

LayoutPacer::LayoutPacer(QObject *parent) : QObject(parent)
{
    // A zero timer: input and paint get their turn between two steps.
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &LayoutPacer::step);
}

void LayoutPacer::watch(QTextDocument *document)
{
    if (m_layout)
        m_layout->removeEventFilter(this);
    m_document = document;
    m_layout = document ? document->documentLayout() : nullptr;
    if (m_layout)
        m_layout->installEventFilter(this);
    if (m_document)
        m_timer.start();
}

void LayoutPacer::setBudgetForTests(qint64 milliseconds, int characters)
{
    m_budgetMs = milliseconds;
    m_characters = characters;
}

bool LayoutPacer::isLaidOut(const QTextBlock &block)
{
    // Qt clears a block's lines when it must lay it out again.
    return block.isValid() && block.layout() && block.layout()->lineCount() > 0;
}

QTextBlock LayoutPacer::frontier() const
{
    if (!m_document)
        return {};
    // Laid out from the top: a prefix of the blocks has lines.
    int low = 0;
    int high = m_document->blockCount() - 1;
    if (!isLaidOut(m_document->firstBlock()))
        return {};
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (isLaidOut(m_document->findBlockByNumber(middle)))
            low = middle;
        else
            high = middle - 1;
    }
    return m_document->findBlockByNumber(low);
}

bool LayoutPacer::isComplete() const { return m_document && isLaidOut(m_document->lastBlock()); }

bool LayoutPacer::eventFilter(QObject *watched, QEvent *event)
{
    // Qt's own steps, and its size report, which the pacer sends itself. Once
    // the layout is complete both timers stop as they fire: let them.
    if (watched == m_layout && event->type() == QEvent::Timer && !isComplete()) {
        if (!m_timer.isActive())
            m_timer.start();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void LayoutPacer::step()
{
    if (!m_document)
        return;
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    if (!isComplete()) {
        QElapsedTimer clock;
        clock.start();
        const QTextBlock from = frontier();
        const int position = from.isValid() ? from.position() + from.length() : 0;
        const QTextBlock target = m_document->findBlock(std::min(position + m_characters, m_document->characterCount() - 1));
        // Lays out everything up to the end of the target block.
        layout->blockBoundingRect(target.isValid() ? target : m_document->lastBlock());
        const qint64 took = std::max<qint64>(1, clock.elapsed());
        if (took > m_budgetMs)
            m_characters = std::max(500, int(m_characters * m_budgetMs / took));
        else if (took < m_budgetMs / 2)
            m_characters = std::min(400000, m_characters * 3 / 2);
    }
    // The scroll range follows what is laid out (the editor reads the size itself).
    Q_EMIT layout->documentSizeChanged(QSizeF());
    if (isComplete()) {
        Q_EMIT advanced();
        Q_EMIT completed();
        return;
    }
    Q_EMIT advanced();
    m_timer.start();
}

} // namespace quillion::features
