#pragma once

#include <QGraphicsEffect>

// Draws its widget clipped to a rounded rectangle with smooth (anti-aliased)
// corners, at an opacity; plain drawing when neither applies.
class RoundedClipEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit RoundedClipEffect(qreal radius, QObject *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_radius;
    qreal m_opacity = 1;
};
