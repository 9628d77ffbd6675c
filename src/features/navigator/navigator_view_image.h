#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

namespace quillion::features {

// One hot spot of a navigator picture: a polygon round a printed label.
class NavigatorViewImagePoint {
public:
    NavigatorViewImagePoint(std::vector<double> coordinates, std::optional<int> id, QString searchTerm);

    // Flat vertex list x0, y0, x1, y1, ... in the picture's coordinates.
    const std::vector<double> &coordinates() const { return m_coordinates; }
    // The picture to turn to; set only on the overview's hot spots.
    std::optional<int> id() const { return m_id; }
    const QString &searchTerm() const { return m_searchTerm; }

    QList<QPointF> points() const;
    QString toString() const;

private:
    std::vector<double> m_coordinates;
    std::optional<int> m_id;
    QString m_searchTerm;
};

// One picture of the navigator; the ten live for the whole run.
class NavigatorViewImage {
public:
    static NavigatorViewImage create(int id, QString name, QSizeF size, std::vector<NavigatorViewImagePoint> points);

    int id() const { return m_id; }
    const QString &name() const { return m_name; }
    const QString &image() const { return m_image; } // asset path
    QSizeF size() const { return m_size; }
    const std::vector<NavigatorViewImagePoint> &points() const { return m_points; }

    // The tables of the pictures are generated with them (navigator_hot_spots.cpp).
    static const NavigatorViewImage &daVinci();
    static const NavigatorViewImage &digestive();
    static const NavigatorViewImage &muscular();
    static const NavigatorViewImage &skeletal();
    static const NavigatorViewImage &nervous();
    static const NavigatorViewImage &respiratory();
    static const NavigatorViewImage &reproductive();
    static const NavigatorViewImage &uniary();
    static const NavigatorViewImage &immune();
    static const NavigatorViewImage &circulatory();

private:
    NavigatorViewImage() = default;
    int m_id = 0;
    QString m_name;
    QString m_image;
    QSizeF m_size;
    std::vector<NavigatorViewImagePoint> m_points;
};

// The ten pictures in carousel order (not the order of their ids).
const std::vector<const NavigatorViewImage *> &navigatorViewImages();

// The carousel page that shows the picture with this id, if any.
std::optional<int> navigatorPageOf(int imageId);

// "Skeletal" -> "Skeletal System"; the overview (id 0) has no title.
QString navigatorPageTitle(const NavigatorViewImage &image);

} // namespace quillion::features
