#pragma once

#include <QWidget>

namespace quillion::shared {

// Plain text wrapped onto at most maxLines lines, the last one cut with an
// ellipsis when the text does not fit.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int lines);
    void setColor(const QColor &color);
    void setAlignment(Qt::Alignment alignment);

    // The lines as drawn at width; the last one carries the ellipsis when cut.
    QStringList visibleLines(int width) const;
    bool isElided(int width) const;
    // Width of the text on one unbroken line.
    int naturalWidth() const;
    QSize sizeForWidth(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    int m_maxLines = 2;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
