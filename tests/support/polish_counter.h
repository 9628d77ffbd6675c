#pragma once

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <functional>

// Counts, while alive, the widgets polished for the first time (each fills
// the style sheet's rule caches) and the polished widgets whose style changed
// (a style sheet set on a widget repolishes it and every widget below it;
// the change each widget gets as it joins its parent, before its first
// polish, does not count). With a class name or a test, only the widgets of
// that class or passing the test count.
class PolishCounter : public QObject {
public:
    explicit PolishCounter(const char *className = nullptr)
        : PolishCounter([className](const QWidget *w) { return !className || w->inherits(className); })
    {
    }
    explicit PolishCounter(std::function<bool(const QWidget *)> counts) : m_counts(std::move(counts))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PolishCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    int polished() const { return m_polished; }
    int restyled() const { return m_restyled; }
    void reset() { m_polished = m_restyled = 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType() || !m_counts(static_cast<QWidget *>(watched)))
            return false;
        if (event->type() == QEvent::Polish)
            ++m_polished;
        else if (event->type() == QEvent::StyleChange
                 && static_cast<QWidget *>(watched)->testAttribute(Qt::WA_WState_Polished))
            ++m_restyled;
        return false;
    }

private:
    std::function<bool(const QWidget *)> m_counts;
    int m_polished = 0;
    int m_restyled = 0;
};
