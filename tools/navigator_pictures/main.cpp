// Renders the ten navigator pictures from the anatomogram drawings and writes
// the hot-spot table beside them. Usage:
//   navigator_pictures <svg folder> <assets/navigator_images> <generated .cpp>
// The output depends only on the input drawings, this file and the theme.
#include "utils/theme.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QLinearGradient>
#include <QSvgRenderer>
#include <QTextStream>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

const double kMid = 53.0; // the body's axis in drawing units

struct Spot {
    QString term;
    QPointF anchor; // drawing units; ignored for the overview
    int side = 0;   // -1 label left of the body, +1 right
    std::optional<int> id;
    QPolygonF quad; // overview: the given vertex list
};

QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t), float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t), float(a.alphaF() * (1 - t) + b.alphaF() * t));
}

struct Colors {
    QColor outline, organ, organDark, organLine, faint, faintLine, vein, veinLine, nerve, label, pill, pillBorder, leader;
};

Colors colors()
{
    const ColorScheme &c = AppTheme::scheme();
    Colors k;
    k.outline = mix(c.outline, c.surface, 0.25);
    k.organ = mix(c.primary, c.inversePrimary, 0.45);
    k.organDark = c.primary;
    k.organLine = c.primary.darker(140);
    k.faint = mix(c.surfaceVariant, c.surface, 0.2);
    k.faintLine = c.outlineVariant;
    k.vein = mix(c.tertiary, c.tertiaryContainer, 0.3);
    k.veinLine = c.tertiary.darker(130);
    k.nerve = c.secondary;
    k.label = c.onSurface;
    k.pill = c.surface;
    k.pillBorder = c.outlineVariant;
    k.leader = c.onSurfaceVariant;
    return k;
}

// ------------------------------------------------------------------ drawings

struct Drawing {
    QDomDocument doc;
    QRectF viewBox;
};

void collectShapes(const QDomElement &parent, std::map<QString, QDomElement> &out)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString id = e.attribute(QStringLiteral("id"));
        if (id.startsWith(QLatin1String("UBERON")) || id.startsWith(QLatin1String("CL_")))
            out[id] = e;
        else
            collectShapes(e, out);
    }
}

void removeLinks(QDomElement parent)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull();) {
        QDomElement next = e.nextSiblingElement();
        if (e.tagName() == QLatin1String("a"))
            parent.removeChild(e);
        else
            removeLinks(e);
        e = next;
    }
}

Drawing load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    Drawing d;
    if (!d.doc.setContent(f.readAll()))
        qFatal("cannot parse %s", qPrintable(path));
    removeLinks(d.doc.documentElement());
    const QStringList vb = d.doc.documentElement().attribute(QStringLiteral("viewBox")).split(QLatin1Char(' '));
    d.viewBox = QRectF(vb[0].toDouble(), vb[1].toDouble(), vb[2].toDouble(), vb[3].toDouble());
    return d;
}

struct Paint {
    QColor fill, stroke;
    double width = 0.15;
};

// The drawing with the outline in the theme's colour and the named shapes filled.
QByteArray styled(const Drawing &d, const std::map<QString, Paint> &fills, const Colors &k)
{
    QDomDocument doc = d.doc.cloneNode(true).toDocument();
    QString text = doc.toString(-1);
    text.replace(QStringLiteral("fill:#a0a1a2"), QStringLiteral("fill:") + k.outline.name());
    doc.setContent(text);
    std::map<QString, QDomElement> shapes;
    collectShapes(doc.documentElement(), shapes);
    for (const auto &[id, paint] : fills) {
        auto it = shapes.find(id);
        if (it == shapes.end())
            qFatal("no shape %s", qPrintable(id));
        it->second.setAttribute(QStringLiteral("style"),
                                QStringLiteral("fill:%1;fill-opacity:%2;stroke:%3;stroke-width:%4;stroke-opacity:%5")
                                    .arg(paint.fill.name())
                                    .arg(paint.fill.alphaF())
                                    .arg(paint.stroke.name())
                                    .arg(paint.width)
                                    .arg(paint.stroke.alphaF()));
    }
    return doc.toByteArray(-1);
}

// ------------------------------------------------------------ own structures

QPainterPath bone(QPointF a, QPointF b, double w)
{
    // A shaft with a knob at each end.
    QPainterPath p;
    const QLineF l(a, b);
    QLineF n = l.normalVector();
    n.setLength(w * 0.42);
    const QPointF off = n.p2() - n.p1();
    QPolygonF shaft;
    shaft << a + off << b + off << b - off << a - off;
    p.addPolygon(shaft);
    p.closeSubpath();
    for (const QPointF &end : {a, b}) {
        p.addEllipse(end + off * 0.85, w * 0.5, w * 0.5);
        p.addEllipse(end - off * 0.85, w * 0.5, w * 0.5);
    }
    return p.simplified();
}

QPainterPath ellipse(QPointF c, double rx, double ry, double angleDeg)
{
    QPainterPath p;
    p.addEllipse(QPointF(0, 0), rx, ry);
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(angleDeg);
    return t.map(p);
}

QPainterPath mirrored(const QPainterPath &p)
{
    QTransform t(-1, 0, 0, 1, 2 * kMid, 0);
    return t.map(p);
}

QPainterPath both(const QPainterPath &p)
{
    QPainterPath r = p;
    r.addPath(mirrored(p));
    return r;
}

QPainterPath polyline(std::initializer_list<QPointF> pts)
{
    QPainterPath p;
    auto it = pts.begin();
    p.moveTo(*it++);
    for (; it != pts.end(); ++it)
        p.lineTo(*it);
    return p;
}

void fillShape(QPainter &p, const QPainterPath &path, const QColor &fill, const QColor &line, double w = 0.18)
{
    p.setPen(QPen(line, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path);
}

void strokeShape(QPainter &p, const QPainterPath &path, const QColor &color, double w, const QColor &edge)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(edge, w + 0.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void drawSkeleton(QPainter &p, const Colors &k)
{
    const QColor boneFill = mix(k.organ, Qt::white, 0.45);
    const QColor boneLine = k.organLine;
    // Scapulae behind the ribs.
    QPainterPath scap;
    scap.addPolygon(QPolygonF({QPointF(38.2, 37.0), QPointF(45.6, 37.6), QPointF(42.5, 50.5)}));
    scap.closeSubpath();
    fillShape(p, both(scap), mix(k.organ, Qt::white, 0.2), boneLine);
    // Spine.
    QPainterPath spine;
    for (double y = 24.5; y < 89; y += 2.15) {
        const double w = y < 31 ? 2.4 : (y < 66 ? 2.8 : 3.6);
        spine.addRoundedRect(QRectF(kMid - w / 2, y, w, 1.6), 0.5, 0.5);
    }
    fillShape(p, spine, boneFill, boneLine);
    // Ribs: arcs from the spine round to the front.
    QPainterPath ribs;
    for (int i = 0; i < 10; ++i) {
        const double y = 38.5 + i * 2.55;
        const double reach = 8.2 + 5.0 * std::sin(std::min(1.0, 0.25 + i / 7.0) * M_PI / 2);
        QPainterPath r;
        r.moveTo(kMid - 1.3, y);
        r.cubicTo(kMid - reach * 0.7, y - 2.0, kMid - reach - 1.2, y + 1.2, kMid - reach + 0.8, y + 4.2);
        r.quadTo(kMid - reach * 0.55, y + 6.0 + i * 0.15, kMid - 1.2, y + 2.6 + i * 0.35);
        ribs.addPath(r);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(boneLine, 1.05, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(both(ribs));
    p.setPen(QPen(boneFill, 0.65, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(both(ribs));
    QPainterPath sternum;
    sternum.addRoundedRect(QRectF(kMid - 1.0, 36.5, 2.0, 17.5), 0.9, 0.9);
    fillShape(p, sternum, boneFill, boneLine);
    // Clavicles, arms.
    QPainterPath limbs = bone(QPointF(51.2, 33.6), QPointF(39.2, 35.6), 1.5);
    limbs.addPath(bone(QPointF(37.4, 39.8), QPointF(28.6, 64.8), 2.6)); // humerus
    limbs.addPath(bone(QPointF(28.8, 66.8), QPointF(17.4, 88.8), 1.5)); // radius
    limbs.addPath(bone(QPointF(27.0, 66.4), QPointF(15.0, 87.4), 1.3)); // ulna
    limbs.addPath(bone(QPointF(44.6, 91.5), QPointF(42.2, 137.5), 3.0)); // femur
    limbs.addPath(bone(QPointF(42.9, 143.5), QPointF(43.9, 182.5), 2.4)); // tibia
    limbs.addPath(bone(QPointF(39.6, 145.0), QPointF(40.6, 181.5), 1.1)); // fibula
    fillShape(p, both(limbs.simplified()), boneFill, boneLine);
    fillShape(p, both(ellipse(QPointF(42.3, 140.6), 1.6, 1.9, 0)), boneFill, boneLine); // patella
    // Pelvis: two hip bones joined at the sacrum, with the obturator holes.
    QPainterPath hip;
    hip.moveTo(kMid - 1.6, 80.5);
    hip.cubicTo(kMid - 5, 74.5, kMid - 12.5, 73.5, kMid - 13.6, 77.2);
    hip.cubicTo(kMid - 13.8, 81.5, kMid - 10.5, 84.5, kMid - 9.6, 88.5);
    hip.cubicTo(kMid - 8.8, 92.5, kMid - 4.5, 94.0, kMid - 0.8, 92.2);
    hip.lineTo(kMid - 1.6, 80.5);
    QPainterPath hole = ellipse(QPointF(kMid - 5.0, 89.6), 1.7, 1.3, -20);
    QPainterPath pelvis = both(hip.subtracted(hole));
    fillShape(p, pelvis, boneFill, boneLine);
    QPainterPath sacrum;
    sacrum.addPolygon(QPolygonF({QPointF(kMid - 2.4, 80.0), QPointF(kMid + 2.4, 80.0), QPointF(kMid + 0.9, 88.6),
                                 QPointF(kMid - 0.9, 88.6)}));
    sacrum.closeSubpath();
    fillShape(p, sacrum, boneFill, boneLine);
    QPainterPath coccyx;
    coccyx.addPolygon(QPolygonF({QPointF(kMid - 0.8, 89.0), QPointF(kMid + 0.8, 89.0), QPointF(kMid, 91.6)}));
    coccyx.closeSubpath();
    fillShape(p, coccyx, k.organ, boneLine);
    // Cranium and jaw.
    QPainterPath skull = ellipse(QPointF(kMid, 8.6), 6.2, 7.2, 0);
    QPainterPath jaw;
    jaw.moveTo(kMid - 4.6, 13.5);
    jaw.quadTo(kMid - 4.2, 21.8, kMid, 22.6);
    jaw.quadTo(kMid + 4.2, 21.8, kMid + 4.6, 13.5);
    jaw.closeSubpath();
    skull = skull.united(jaw);
    skull = skull.subtracted(both(ellipse(QPointF(kMid - 2.3, 12.3), 1.45, 1.2, 0)));
    skull = skull.subtracted(ellipse(QPointF(kMid, 15.4), 0.7, 1.1, 0));
    fillShape(p, skull, boneFill, boneLine);
    // Hands and feet as small bones.
    QPainterPath small;
    for (int i = 0; i < 4; ++i) {
        small.addPath(bone(QPointF(15.8 - i * 0.9, 90.5 + i * 0.2), QPointF(13.2 - i * 1.8, 97.5 - i * 0.2), 0.6));
        small.addPath(bone(QPointF(42.0 + i * 1.1, 185.5), QPointF(39.2 + i * 1.6, 192.0), 0.7));
    }
    fillShape(p, both(small), boneFill, boneLine, 0.12);
}

struct Muscles {
    QPainterPath neck, shoulder, chest, abs, biceps, forearm, thigh, calf, other;
};

Muscles muscles()
{
    Muscles m;
    QPainterPath scm = polyline({{48.2, 21.6}, {50.2, 21.4}, {52.6, 31.2}, {51.2, 31.6}});
    scm.closeSubpath();
    m.neck = both(scm);
    m.shoulder = both(ellipse(QPointF(37.2, 40.0), 3.2, 5.6, 22));
    QPainterPath pec;
    pec.moveTo(kMid - 0.6, 35.2);
    pec.cubicTo(kMid - 6, 34.0, kMid - 11.5, 36.0, kMid - 13.2, 40.0);
    pec.cubicTo(kMid - 11.5, 46.0, kMid - 6.0, 48.6, kMid - 0.6, 47.0);
    pec.closeSubpath();
    m.chest = both(pec);
    for (int row = 0; row < 4; ++row) {
        for (int side : {-1, 1}) {
            const double h = row == 3 ? 4.8 : 4.2;
            QRectF r(side < 0 ? kMid - 3.5 : kMid + 0.3, 50.0 + row * 4.7, 3.2, h);
            m.abs.addRoundedRect(r, 1.1, 1.1);
        }
    }
    m.biceps = both(ellipse(QPointF(32.6, 53.0), 2.0, 6.6, 22));
    m.forearm = both(ellipse(QPointF(23.0, 75.0), 2.5, 8.6, 30));
    QPainterPath quad = ellipse(QPointF(44.4, 113.5), 4.6, 17.0, -4);
    m.thigh = both(quad);
    m.calf = both(ellipse(QPointF(40.2, 157.0), 2.6, 9.5, -3)).united(both(ellipse(QPointF(44.6, 156.0), 2.0, 8.5, 0)));
    m.other = both(ellipse(QPointF(40.8, 55.0), 2.4, 8.5, 8)); // serratus and flank
    return m;
}

void drawMuscles(QPainter &p, const Colors &k)
{
    const Muscles m = muscles();
    const QColor light = mix(k.organ, Qt::white, 0.3);
    fillShape(p, m.other, mix(k.organ, Qt::white, 0.55), k.organLine);
    for (const QPainterPath *path : {&m.neck, &m.chest, &m.abs, &m.thigh, &m.calf})
        fillShape(p, *path, k.organ, k.organLine);
    for (const QPainterPath *path : {&m.shoulder, &m.biceps, &m.forearm})
        fillShape(p, *path, light, k.organLine);
    // Fibre lines give the muscles their texture.
    p.setPen(QPen(withOpacity(k.organLine, 0.45), 0.12));
    p.setBrush(Qt::NoBrush);
    for (const QPainterPath *path : {&m.chest, &m.thigh, &m.calf, &m.biceps, &m.forearm, &m.shoulder}) {
        const QRectF b = path->boundingRect();
        p.save();
        p.setClipPath(*path);
        for (double x = b.left() - b.height(); x < b.right(); x += 1.1)
            p.drawLine(QPointF(x, b.top()), QPointF(x + b.height() * 0.35, b.bottom()));
        p.restore();
    }
}

// ------------------------------------------------------------------ pictures

struct Picture {
    QString member, name;
    int id;
    QSize size;
    const Drawing *drawing;
    std::map<QString, Paint> fills;
    QRectF crop;        // drawing units shown
    int fontPx;
    int column;         // width reserved for each label column
    bool oneColumn = false;
    std::function<void(QPainter &)> extra; // own structures, in drawing units
    QStringList onTop;  // shapes drawn again over everything else
    std::vector<Spot> spots;
};

struct Placed {
    QRect pill;
    QPointF anchor; // picture pixels
};

QFont labelFont(int px)
{
    QFont f(QStringLiteral("Poppins Medium"));
    f.setFamilies({QStringLiteral("Poppins Medium"), QStringLiteral("Poppins")});
    f.setPixelSize(px);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Stacks the labels of one column near their anchors without overlaps.
void stack(std::vector<Placed *> &col, int top, int bottom, int gap)
{
    std::sort(col.begin(), col.end(), [](Placed *a, Placed *b) { return a->anchor.y() < b->anchor.y(); });
    int y = top;
    for (Placed *p : col) {
        int want = int(std::lround(p->anchor.y() - p->pill.height() / 2.0));
        want = std::max(want, y);
        p->pill.moveTop(want);
        y = want + p->pill.height() + gap;
    }
    int limit = bottom;
    for (auto it = col.rbegin(); it != col.rend(); ++it) {
        if ((*it)->pill.bottom() + 1 > limit)
            (*it)->pill.moveBottom(limit - 1);
        limit = (*it)->pill.top() - gap;
    }
    if (!col.empty() && col.front()->pill.top() < top)
        qFatal("labels do not fit in their column");
}

void drawPill(QPainter &p, const QRectF &r, const QString &text, const QFont &font, const Colors &k)
{
    p.setPen(QPen(k.pillBorder, 1.5));
    p.setBrush(withOpacity(k.pill, 0.94));
    p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), r.height() / 2, r.height() / 2);
    p.setFont(font);
    p.setPen(k.label);
    p.drawText(r, Qt::AlignCenter, text);
}

void drawLeader(QPainter &p, QPointF from, QPointF to, const Colors &k)
{
    p.setPen(QPen(withOpacity(Qt::white, 0.85), 3.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    p.setPen(QPen(k.leader, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(k.organDark);
    p.drawEllipse(to, 4.0, 4.0);
}

// Renders one picture; returns its hot spots' vertex lists in list order.
std::vector<QPolygon> render(const Picture &pic, const Colors &k, const QString &outFile)
{
    QImage img(pic.size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const int margin = 8;
    const double availW = pic.size.width() - (pic.oneColumn ? pic.column : 2 * pic.column) - 2 * margin;
    const double availH = pic.size.height() - 2 * margin;
    const double s = std::min(availW / pic.crop.width(), availH / pic.crop.height());
    const double bodyW = pic.crop.width() * s, bodyH = pic.crop.height() * s;
    const double left = pic.oneColumn ? margin + (availW - bodyW) / 2 : (pic.size.width() - bodyW) / 2;
    const double top = (pic.size.height() - bodyH) / 2;
    QTransform toPicture;
    toPicture.translate(left, top);
    toPicture.scale(s, s);
    toPicture.translate(-pic.crop.left(), -pic.crop.top());

    {
        // The body on a layer of its own, faded out where the crop cuts through it.
        QImage layer(pic.size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter b(&layer);
        b.setRenderHint(QPainter::Antialiasing);
        b.setTransform(toPicture);
        b.setClipRect(pic.crop);
        QSvgRenderer svg(styled(*pic.drawing, pic.fills, k));
        svg.render(&b, pic.drawing->viewBox);
        if (pic.extra)
            pic.extra(b);
        for (const QString &id : pic.onTop)
            svg.render(&b, id, svg.transformForElement(id).mapRect(svg.boundsOnElement(id)));
        b.resetTransform();
        b.setClipping(false);
        b.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        const QRectF body(left, top, bodyW, bodyH);
        const double fade = 0.06 * std::min(bodyW, bodyH);
        const QRectF vb = pic.drawing->viewBox;
        auto cut = [&](bool cuts, QPointF from, QPointF to, QRectF band) {
            if (!cuts)
                return;
            QLinearGradient g(from, to);
            g.setColorAt(0, Qt::transparent);
            g.setColorAt(1, Qt::black);
            b.fillRect(band, g);
        };
        cut(pic.crop.left() > vb.left() + 0.5, body.topLeft(), body.topLeft() + QPointF(fade, 0),
            QRectF(body.left(), body.top(), fade, bodyH));
        cut(pic.crop.right() < vb.right() - 0.5, body.topRight(), body.topRight() - QPointF(fade, 0),
            QRectF(body.right() - fade, body.top(), fade, bodyH));
        cut(pic.crop.top() > vb.top() + 0.5, body.topLeft(), body.topLeft() + QPointF(0, fade),
            QRectF(body.left(), body.top(), bodyW, fade));
        cut(pic.crop.bottom() < vb.bottom() - 0.5, body.bottomLeft(), body.bottomLeft() - QPointF(0, fade),
            QRectF(body.left(), body.bottom() - fade, bodyW, fade));
        b.end();
        p.drawImage(0, 0, layer);
    }

    const QFont font = labelFont(pic.fontPx);
    const QFontMetricsF fm(font);
    std::vector<Placed> placed(pic.spots.size());
    std::vector<QPolygon> quads;
    if (pic.id == 0) {
        for (size_t i = 0; i < pic.spots.size(); ++i) {
            const Spot &spot = pic.spots[i];
            // The word centred in its given quadrilateral, one size for all nine.
            const QRectF box = spot.quad.boundingRect();
            const double h = std::min(box.height() - 4, pic.fontPx * 1.55);
            const double w = std::min(box.width() - 4, fm.horizontalAdvance(spot.term) + pic.fontPx * 1.0);
            placed[i].pill = QRectF(box.center().x() - w / 2, box.center().y() - h / 2, w, h).toRect();
            placed[i].anchor = toPicture.map(spot.anchor);
            quads.push_back(spot.quad.toPolygon());
        }
    } else {
        const int h = int(std::ceil(pic.fontPx * 1.55));
        std::vector<Placed *> leftCol, rightCol;
        for (size_t i = 0; i < pic.spots.size(); ++i) {
            const Spot &spot = pic.spots[i];
            const int w = int(std::ceil(fm.horizontalAdvance(spot.term) + pic.fontPx * 1.1));
            placed[i].anchor = toPicture.map(spot.anchor);
            const bool right = pic.oneColumn || spot.side > 0;
            QRect r(0, 0, w, h);
            if (right)
                r.moveLeft(std::min(int(pic.size.width() - pic.column + 4), pic.size.width() - margin - w));
            else
                r.moveRight(std::max(int(pic.column - 4), margin + w));
            placed[i].pill = r;
            (right ? rightCol : leftCol).push_back(&placed[i]);
        }
        const int gap = std::max(3, pic.fontPx / 3);
        stack(leftCol, margin, pic.size.height() - margin, gap);
        stack(rightCol, margin, pic.size.height() - margin, gap);
        for (const Placed &pl : placed) {
            // Some room round the printed word; top left, bottom left, bottom right, top right.
            const QRect r = pl.pill.adjusted(-2, -2, 2, 2);
            quads.push_back(QPolygon({r.topLeft(), QPoint(r.left(), r.bottom() + 1),
                                      QPoint(r.right() + 1, r.bottom() + 1), QPoint(r.right() + 1, r.top())}));
        }
    }
    for (size_t i = 0; i < placed.size(); ++i) {
        const QRectF r = placed[i].pill;
        const QPointF a = placed[i].anchor;
        QPointF from;
        if (a.x() >= r.right())
            from = QPointF(r.right(), r.center().y());
        else if (a.x() <= r.left())
            from = QPointF(r.left(), r.center().y());
        else
            from = QPointF(a.x(), a.y() < r.top() ? r.top() : r.bottom());
        if (!r.contains(a))
            drawLeader(p, from, a, k);
    }
    for (size_t i = 0; i < placed.size(); ++i) {
        drawPill(p, placed[i].pill, pic.spots[i].term, font, k);
    }
    p.end();
    for (const QPolygon &q : quads) {
        for (const QPoint &v : q)
            if (v.x() < 0 || v.y() < 0 || v.x() > pic.size.width() || v.y() > pic.size.height())
                qFatal("a hot spot of %s leaves the picture", qPrintable(pic.name));
    }
    // Fixed metadata keeps the bytes the same from run to run.
    img.setText(QStringLiteral("Software"), QStringLiteral("tools/navigator_pictures"));
    if (!img.save(outFile, "PNG"))
        qFatal("cannot write %s", qPrintable(outFile));
    return quads;
}

QString cppString(const QString &s)
{
    return QStringLiteral("QStringLiteral(\"%1\")").arg(s);
}

} // namespace

std::vector<Picture> pictures(const Drawing &male, const Drawing &female, const Colors &k);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4)
        qFatal("usage: navigator_pictures <svg folder> <output folder> <generated source>");
    const QString svgDir = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QString source = QString::fromLocal8Bit(argv[3]);
    const QDir fonts(QString::fromUtf8(QUILLION_ROOT "/assets/fonts"));
    for (const QString &file : fonts.entryList({QStringLiteral("poppins_*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));

    const Drawing male = load(svgDir + QStringLiteral("/homo_sapiens.male.svg"));
    const Drawing female = load(svgDir + QStringLiteral("/homo_sapiens.female.svg"));
    const Colors k = colors();
    QDir().mkpath(outDir);

    QString out;
    QTextStream ts(&out);
    ts << "// Generated by tools/navigator_pictures from the anatomogram drawings; do not edit.\n"
          "// Every vertex lies around the label printed on the picture.\n"
          "#include \"features/navigator/navigator_view_image.h\"\n\n"
          "namespace quillion::features {\n";
    for (const Picture &pic : pictures(male, female, k)) {
        const std::vector<QPolygon> quads =
            render(pic, k, outDir + QLatin1Char('/') + pic.name.toLower() + QStringLiteral(".png"));
        ts << "\nconst NavigatorViewImage &NavigatorViewImage::" << pic.member << "()\n{\n"
           << "    static const NavigatorViewImage image = create(" << pic.id << ", " << cppString(pic.name)
           << ", QSizeF(" << pic.size.width() << ", " << pic.size.height() << "), {\n";
        for (size_t i = 0; i < quads.size(); ++i) {
            ts << "        NavigatorViewImagePoint({";
            for (int v = 0; v < quads[i].size(); ++v)
                ts << (v ? ", " : "") << quads[i][v].x() << ", " << quads[i][v].y();
            ts << "}, ";
            if (pic.spots[i].id)
                ts << *pic.spots[i].id;
            else
                ts << "std::nullopt";
            ts << ", " << cppString(pic.spots[i].term) << "),\n";
        }
        ts << "    });\n    return image;\n}\n";
    }
    ts << "\n} // namespace quillion::features\n";
    ts.flush();
    QFile f(source);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(source));
    f.write(out.toUtf8());
    return 0;
}

// ------------------------------------------------------------ the ten pictures

namespace {

std::vector<Spot> side(std::initializer_list<std::tuple<const char *, double, double, int>> rows)
{
    std::vector<Spot> out;
    for (const auto &[term, x, y, s] : rows) {
        Spot spot;
        spot.term = QString::fromUtf8(term);
        spot.anchor = QPointF(x, y);
        spot.side = s;
        out.push_back(spot);
    }
    return out;
}

QPolygonF quad(std::initializer_list<double> v)
{
    QPolygonF q;
    for (auto it = v.begin(); it != v.end(); it += 2)
        q << QPointF(*it, *(it + 1));
    return q;
}

} // namespace

std::vector<Picture> pictures(const Drawing &male, const Drawing &female, const Colors &k)
{
    const Paint organ{k.organ, k.organLine, 0.15};
    const Paint dark{k.organDark, k.organLine, 0.15};
    const Paint faint{k.faint, k.faintLine, 0.12};
    const Paint vessel{withOpacity(k.organ, 0.9), k.organLine, 0.08};
    const Paint nerve{k.organ, k.organLine, 0.06};
    const QString HEART = "UBERON_0000948", AORTA = "UBERON_0000947", VESSELS = "CL_0000738", LUNG = "UBERON_0002048",
                  TRACHEA = "UBERON_0003126", BRONCHUS = "UBERON_0002185", THROAT = "UBERON_0000341",
                  NASOPHARYNX = "UBERON_0001728", NOSE = "UBERON_0000004", ESOPHAGUS = "UBERON_0001043",
                  STOMACH = "UBERON_0000945", LIVER = "UBERON_0002107", GALL = "UBERON_0002110",
                  PANCREAS = "UBERON_0001264", DUODENUM = "UBERON_0002114", COLON = "UBERON_0001155",
                  SMALL = "UBERON_0002108", CAECUM = "UBERON_0001153", APPENDIX = "UBERON_0001154",
                  RECTUM = "UBERON_0001052", MOUTH = "UBERON_0000167", SPLEEN = "UBERON_0002106",
                  TONSIL = "UBERON_0002372", LYMPH = "UBERON_0000029", MARROW = "UBERON_0002371",
                  KIDNEY = "UBERON_0002113", BLADDER = "UBERON_0001255", PROSTATE = "UBERON_0002367",
                  PENIS = "UBERON_0000989", BRAIN = "UBERON_0000955", CEREBELLUM = "UBERON_0002037",
                  CORD = "UBERON_0002240", NERVE = "UBERON_0001021", MUSCLE = "UBERON_0001134",
                  BONE = "UBERON_00024818", CARTILAGE = "UBERON_0007844", DIAPHRAGM = "UBERON_0001103",
                  OVARY = "UBERON_0000992", TUBE = "UBERON_0003889", UTERUS = "UBERON_0000995",
                  CERVIX = "UBERON_0000002", VAGINA = "UBERON_0000996", THYMUS_NEAR = "UBERON_0002046";
    std::vector<Picture> all;

    // Overview: every system in one body, the labels where the table puts them.
    {
        Picture p{"daVinci", "da_vince", 0, QSize(1279, 965), &male, {}, QRectF(0, 0, 106.0, 195.4), 19, 0};
        p.fills = {{VESSELS, Paint{withOpacity(k.vein, 0.55), k.veinLine, 0.05}}, {LYMPH, dark},
                   {BRAIN, organ}, {LUNG, Paint{mix(k.organ, Qt::white, 0.5), k.organLine, 0.12}}, {HEART, dark}, {LIVER, organ}, {STOMACH, organ}, {COLON, organ},
                   {SMALL, organ}, {KIDNEY, dark}, {BLADDER, organ}, {SPLEEN, dark}, {MUSCLE, organ},
                   {MARROW, organ}, {BONE, organ}, {CARTILAGE, dark}, {PROSTATE, dark}, {TRACHEA, organ}};
        struct Row { const char *term; int id; QPolygonF q; QPointF anchor; };
        const std::vector<Row> rows = {
            {"Muscular", 2, quad({84, 57, 81, 113, 289, 113, 276, 55}), {32.8, 52.5}},
            {"Skeletal", 1, quad({228, 2, 411, 1, 413, 38, 227, 43}), {45.0, 34.9}},
            {"Nervous System", 7, quad({806, 2, 809, 31, 998, 30, 994, 0}), {56.5, 5.0}},
            {"Digestive System", 5, quad({6, 421, 189, 435, 191, 493, 4, 493}), {44.0, 76.0}},
            {"Respiratory System", 3, quad({829, 56, 824, 110, 1072, 127, 1058, 62}), {63.0, 42.0}},
            {"Reproductive", 6, quad({1047, 430, 1048, 500, 1273, 505, 1277, 431}), {54.5, 93.0}},
            {"Immune System", 8, quad({221, 915, 421, 908, 421, 963, 218, 961}), {42.6, 143.6}},
            {"Urinary System", 9, quad({804, 919, 802, 965, 987, 960, 984, 917}), {61.0, 63.0}},
            {"Cardiovascular System", 4, quad({489, 252, 487, 306, 719, 315, 717, 256}), {53.5, 44.5}},
        };
        for (const Row &r : rows) {
            Spot s;
            s.term = QString::fromUtf8(r.term);
            s.id = r.id;
            s.quad = r.q;
            s.anchor = r.anchor;
            p.spots.push_back(s);
        }
        p.extra = [k](QPainter &painter) {
            const Muscles m = muscles();
            QPainterPath arms = m.shoulder;
            arms.addPath(m.biceps);
            arms.addPath(m.forearm);
            fillShape(painter, arms, mix(k.organ, Qt::white, 0.3), k.organLine);
            fillShape(painter, both(bone(QPointF(51.2, 33.6), QPointF(39.2, 35.6), 1.5)),
                      mix(k.organ, Qt::white, 0.45), k.organLine);
        };
        p.onTop = {HEART};
        all.push_back(p);
    }
    {
        Picture p{"digestive", "digestive", 5, QSize(860, 1146), &male, {}, QRectF(35.5, 9.5, 35.0, 92.0), 30, 220};
        p.fills = {{MOUTH, faint}, {ESOPHAGUS, organ}, {LIVER, faint}, {STOMACH, organ}, {PANCREAS, faint},
                   {DUODENUM, organ}, {COLON, dark}, {SMALL, organ}, {CAECUM, organ}, {APPENDIX, organ},
                   {RECTUM, dark}, {GALL, dark}};
        p.spots = side({{"Esophagus", 53.9, 40.0, 1}, {"Stomach", 60.0, 65.0, 1}, {"Large Intestine", 40.2, 76.0, -1},
                        {"Anus", 53.4, 97.4, 1}, {"Rectum", 52.3, 94.0, -1}, {"Small Intestine", 57.0, 82.0, 1},
                        {"Gallbladder", 50.6, 68.0, -1}});
        all.push_back(p);
    }
    {
        Picture p{"muscular", "Muscular", 2, QSize(733, 1149), &male, {}, QRectF(0.0, 0.0, 106.0, 195.4), 22, 118};
        p.extra = [k](QPainter &painter) { drawMuscles(painter, k); };
        p.spots = side({{"Shoulder", 36.4, 38.5, -1}, {"Forearm", 84.0, 77.0, 1}, {"Thigh", 44.0, 112.0, -1},
                        {"Calf", 65.8, 157.0, 1}, {"Chest", 60.0, 41.5, 1}, {"Abs", 51.4, 60.0, -1},
                        {"Biceps", 73.4, 53.0, 1}, {"Neck", 51.0, 27.0, -1}});
        all.push_back(p);
    }
    {
        Picture p{"skeletal", "Skeletal", 1, QSize(754, 1160), &male, {}, QRectF(0.0, 0.0, 106.0, 195.4), 22, 122};
        p.extra = [k](QPainter &painter) { drawSkeleton(painter, k); };
        p.spots = side({{"Vertebrae", 53.0, 70.0, 1}, {"Scapula", 41.0, 45.5, -1}, {"Coccyx", 53.0, 90.4, 1},
                        {"Patella", 63.7, 140.6, 1}, {"Tibia", 43.4, 165.0, -1}, {"Fibula", 65.9, 163.0, 1},
                        {"Femur", 43.4, 115.0, -1}, {"Pelvis", 42.0, 79.0, -1}, {"Radius", 84.0, 80.0, 1},
                        {"Rib Cage", 63.0, 50.0, 1}, {"Cranium", 50.0, 5.0, -1}});
        all.push_back(p);
    }
    {
        Picture p{"nervous", "nervous", 7, QSize(749, 599), &male, {}, QRectF(0.0, 0.0, 106.0, 195.4), 14, 214};
        p.fills = {{NERVE, nerve}, {BRAIN, organ}, {CEREBELLUM, dark}, {CORD, dark}};
        p.spots = side({{"Intercostal Nerve", 42.5, 50.0, -1}, {"Subcostal Nerve", 43.5, 63.0, -1},
                        {"Lumbar Plexus", 58.0, 70.0, 1}, {"Sacral Plexus", 57.2, 87.0, 1},
                        {"Sciatic Nerve", 41.5, 108.0, -1}, {"Pudendal Nerve", 54.6, 93.0, 1},
                        {"Femoral Nerve", 60.5, 112.0, 1}, {"Saphenous Nerve", 59.0, 152.0, 1},
                        {"Tibial Nerve", 62.5, 145.0, 1}, {"Superficial Peroneal Nerve", 39.5, 166.0, -1},
                        {"Deep Peroneal Nerve", 63.2, 172.0, 1}, {"Common Peroneal Nerve", 38.5, 147.0, -1},
                        {"Ulnar Nerve", 83.0, 80.0, 1}, {"Obturator Nerve", 61.5, 126.0, 1},
                        {"Genitofemoral Nerve", 47.6, 83.0, -1}, {"Iliohypogastric Nerve", 45.2, 72.0, -1},
                        {"Median Nerve", 24.5, 75.0, -1}, {"Radial Nerve", 78.0, 57.0, 1},
                        {"Musculocutaneous Nerve", 32.0, 50.0, -1}, {"Brachial Plexus", 46.5, 35.5, -1},
                        {"Muscular Branches", 37.2, 108.0, -1}, {"Brain", 49.0, 5.0, -1},
                        {"Cerebellum", 55.5, 10.5, 1}, {"Spinal Cord", 53.4, 55.0, 1}});
        all.push_back(p);
    }
    {
        Picture p{"respiratory", "respiratory", 3, QSize(342, 595), &male, {}, QRectF(38.8, 3.0, 29.0, 60.0), 16, 118};
        p.oneColumn = true;
        p.fills = {{LUNG, organ}, {BRONCHUS, dark}, {TRACHEA, dark}, {THROAT, dark}, {NASOPHARYNX, organ},
                   {NOSE, dark}, {ESOPHAGUS, faint}};
        p.onTop = {TRACHEA, THROAT};
        p.extra = [k](QPainter &painter) {
            QPainterPath sinuses = both(ellipse(QPointF(51.6, 10.2), 0.9, 0.7, 0));
            sinuses.addPath(both(ellipse(QPointF(50.3, 15.6), 1.1, 1.2, 0)));
            fillShape(painter, sinuses, k.organ, k.organLine, 0.12);
        };
        p.spots = side({{"Pharynx", 53.8, 19.0, 1}, {"Sinuses", 55.6, 15.6, 1}, {"Lungs", 63.5, 48.0, 1},
                        {"Bronchi", 57.5, 40.5, 1}, {"Esophagus", 55.4, 31.0, 1}, {"Nose", 53.4, 12.7, 1},
                        {"Larynx", 54.6, 29.0, 1}, {"Trachea", 53.6, 35.0, 1}});
        all.push_back(p);
    }
    {
        Picture p{"reproductive", "reproductive", 6, QSize(842, 595), &female, {}, QRectF(37.0, 74.0, 31.5, 28.0), 24, 180};
        p.fills = {{OVARY, dark}, {TUBE, organ}, {UTERUS, organ}, {CERVIX, dark}, {VAGINA, organ},
                   {BLADDER, faint}};
        p.spots = side({{"Ovary", 58.5, 90.6, 1}, {"Fallopian Tube", 48.5, 88.0, -1}, {"Uterus", 53.9, 90.0, 1},
                        {"Cervix", 52.2, 95.0, -1}, {"Vagina", 53.2, 96.9, 1}});
        all.push_back(p);
    }
    {
        Picture p{"uniary", "urinary", 9, QSize(375, 350), &male, {}, QRectF(39.0, 51.0, 28.5, 53.0), 15, 92};
        p.fills = {{KIDNEY, organ}, {BLADDER, organ}, {PROSTATE, dark}, {PENIS, faint}};
        p.extra = [k](QPainter &painter) {
            QPainterPath ureters = both(polyline({{47.6, 64.2}, {48.3, 72.0}, {48.8, 80.0}, {50.2, 87.2}}));
            strokeShape(painter, ureters, k.organ, 0.55, k.organLine);
            strokeShape(painter, polyline({{kMid + 0.1, 95.0}, {kMid + 0.1, 102.4}}), k.organ, 0.7, k.organLine);
        };
        p.spots = side({{"Bladder", 57.0, 89.0, 1}, {"Urethra", 53.1, 100.0, -1}, {"Ureter", 48.5, 76.0, -1},
                        {"Prostate", 54.6, 93.6, 1}, {"Kidney", 60.5, 62.0, 1}});
        all.push_back(p);
    }
    {
        Picture p{"immune", "immune", 8, QSize(375, 429), &male, {}, QRectF(37.0, 14.0, 32.0, 60.0), 17, 86};
        p.fills = {{LIVER, organ}, {SPLEEN, dark}, {TONSIL, dark}, {LYMPH, organ}, {HEART, faint}, {LUNG, faint}};
        p.extra = [k](QPainter &painter) {
            QPainterPath thymus = ellipse(QPointF(52.2, 38.0), 1.4, 3.0, 10);
            thymus.addPath(ellipse(QPointF(54.2, 38.2), 1.4, 3.1, -10));
            fillShape(painter, thymus.simplified(), k.organDark, k.organLine, 0.12);
        };
        p.spots = side({{"Liver", 46.0, 62.0, -1}, {"Spleen", 64.6, 64.0, 1}, {"Thymus", 54.0, 38.5, 1},
                        {"Tonsils", 52.0, 21.3, -1}});
        all.push_back(p);
    }
    {
        Picture p{"circulatory", "cardiovascular", 4, QSize(771, 1146), &male, {}, QRectF(28.0, 0.0, 50.0, 126.0), 26, 192};
        p.fills = {{VESSELS, vessel}, {LUNG, faint}, {HEART, dark}, {AORTA, organ}};
        p.onTop = {HEART};
        p.extra = [k](QPainter &painter) {
            strokeShape(painter, polyline({{50.3, 33.5}, {50.5, 43.0}}), k.vein, 0.9, k.veinLine);
            strokeShape(painter, polyline({{51.6, 50.5}, {51.4, 70.0}, {51.2, 88.0}}), k.vein, 0.9, k.veinLine);
            QPainterPath pulmonary = polyline({{52.8, 43.0}, {49.0, 42.4}, {45.0, 44.0}});
            pulmonary.addPath(polyline({{53.2, 43.0}, {57.5, 42.4}, {61.5, 44.0}}));
            strokeShape(painter, pulmonary, k.vein, 0.65, k.veinLine);
        };
        p.spots = side({{"Arch of Aorta", 54.6, 39.2, 1}, {"Abdominal Aorta", 53.4, 74.0, 1},
                        {"Pulmonary Circuit", 46.0, 43.6, -1}, {"Superior Vena Cava", 50.4, 36.5, -1},
                        {"Inferior Vena Cava", 51.4, 66.0, -1}, {"Heart", 55.0, 48.0, 1}});
        all.push_back(p);
    }
    return all;
}
