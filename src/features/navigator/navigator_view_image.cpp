/*
 * Builds the picture and hot spot values and maps picture ids to carousel pages and titles. The
 * list in navigatorViewImages() defines the page order, and navigatorPageOf() searches that same
 * list, so a page number is an index into it.
 */
#include "features/navigator/navigator_view_image.h"

#include <QCoreApplication>
#include <QStringList>

namespace quillion::features {

NavigatorViewImagePoint::NavigatorViewImagePoint(std::vector<double> coordinates, std::optional<int> id,
                                                 QString searchTerm)
    : m_coordinates(std::move(coordinates)), m_id(id), m_searchTerm(std::move(searchTerm))
{
}

QList<QPointF> NavigatorViewImagePoint::points() const
{
    QList<QPointF> out;
    // The i + 1 test skips an unpaired last number and copes with an empty list: five numbers give
    // two points.
    for (size_t i = 0; i + 1 < m_coordinates.size(); i += 2)
        out << QPointF(m_coordinates[i], m_coordinates[i + 1]);
    return out;
}

QString NavigatorViewImagePoint::toString() const
{
    QStringList pts;
    for (const QPointF &p : points())
        pts << QStringLiteral("Offset(%1, %2)").arg(p.x(), 0, 'f', 1).arg(p.y(), 0, 'f', 1);
    // The three-string form of arg() fills all places in one pass, so a "%1" inside a search term
    // stays as it is.
    return QStringLiteral("NavigatorViewImagePoint(points: [%1], id: %2, searchTerm: %3)")
        .arg(pts.join(QStringLiteral(", ")), m_id ? QString::number(*m_id) : QStringLiteral("null"), m_searchTerm);
}

NavigatorViewImage NavigatorViewImage::create(int id, QString name, QSizeF size,
                                              std::vector<NavigatorViewImagePoint> points)
{
    NavigatorViewImage image;
    image.m_id = id;
    // Has to come before the move of name below. "Skeletal" gives
    // assets/navigator_images/skeletal.png.
    image.m_image = QStringLiteral("assets/navigator_images/") + name.toLower() + QStringLiteral(".png");
    image.m_name = std::move(name);
    image.m_size = size;
    image.m_points = std::move(points);
    return image;
}

const std::vector<const NavigatorViewImage *> &navigatorViewImages()
{
    // Filled on the first call and then kept; it holds pointers only, so the pictures themselves
    // must stay alive.
    static const std::vector<const NavigatorViewImage *> images = {
        &NavigatorViewImage::daVinci(),      &NavigatorViewImage::digestive(), &NavigatorViewImage::muscular(),
        &NavigatorViewImage::skeletal(),     &NavigatorViewImage::nervous(),   &NavigatorViewImage::respiratory(),
        &NavigatorViewImage::reproductive(), &NavigatorViewImage::uniary(),    &NavigatorViewImage::immune(),
        &NavigatorViewImage::circulatory(),
    };
    return images;
}

std::optional<int> navigatorPageOf(int imageId)
{
    const auto &images = navigatorViewImages();
    for (size_t i = 0; i < images.size(); ++i) {
        if (images[i]->id() == imageId)
            return int(i);
    }
    return std::nullopt;
}

QString navigatorPageTitle(const NavigatorViewImage &image)
{
    if (image.id() == 0 || image.name().isEmpty())
        return {};
    // Only the first letter changes; the rest of the name keeps its case.
    const QString name = image.name().left(1).toUpper() + image.name().mid(1);
    return QCoreApplication::translate("NavigatorView", "%1 System").arg(name);
}

} // namespace quillion::features
