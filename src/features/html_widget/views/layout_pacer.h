#pragma once

#include <QObject>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>

class QTextDocument;

namespace quillion::features {

// Lays out a long document a few milliseconds per turn of the event loop.
// Qt lays out lazily by itself, but from a timer whose steps double up to
// 200000 characters, which holds the window for a good part of a second on
// a long page (after it is set, resized or its font changes). The pacer takes
// those timer events from the document's layout while it is incomplete and
// advances it instead by as much text as fits in its budget, measured on the
// turn before.
class LayoutPacer : public QObject {
    Q_OBJECT
public:
    explicit LayoutPacer(QObject *parent = nullptr);

    // Paces this document from now on (null: none).
    void watch(QTextDocument *document);
    QTextDocument *document() const { return m_document; }
    // Laid out to the end.
    bool isComplete() const;
    // The last block laid out, in the prefix Qt lays out from the top.
    QTextBlock frontier() const;
    static bool isLaidOut(const QTextBlock &block);
    // Milliseconds of layout per turn and the characters of the first step.
    void setBudgetForTests(qint64 milliseconds, int characters);

Q_SIGNALS:
    // The layout went further (the scroll range follows).
    void advanced();
    // It reached the end.
    void completed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step();

    QPointer<QTextDocument> m_document;
    QPointer<QObject> m_layout;
    QTimer m_timer;
    int m_characters = 2000;
    qint64 m_budgetMs = 12;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
