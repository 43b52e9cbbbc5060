/*
 * Collects the entities, layers and block definitions of a drawing as the reader library calls
 * back, then flattens them into one list. The entity callbacks check their numbers and append an
 * item to the drawing or to the block currently open; points and knots go to the polyline or
 * spline begun last. Block references and layer colours stay unresolved until Finish, so the order
 * of definitions and uses in the file does not matter. Finish refuses a read marked as out of
 * range, then Expand walks the items recursively, handing placement, colour and layer down from
 * each reference to its block.
 */
#include "geometry/DxfCreationAdapter.h"

#include "geometry/DxfEntity.h"
#include "geometry/DxfImporter.h"
#include "model/core/Exception.h"

#include <dl_extrusion.h>

#include <QCoreApplication>
#include <QDir>
#include <QVector3D>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

QString DxfAdapterTr(const char* text)
{
    return QCoreApplication::translate("ka::DxfImporter", text);
}

// Coordinates, sizes and angles beyond this are taken as damage (a die-line in micrometres on a
// sheet a kilometre wide still fits).
constexpr double kDxfValueLimit = 1e9;
// Nesting of block references deeper than this is taken as damage.
constexpr int kDxfMaxNesting = 32;

struct DxfVector
{
    double x, y, z;
};

// The order of the arguments matters: swapping them flips the sign of the result, and an axis
// built from it would mirror the entity.
DxfVector DxfCross(const DxfVector& a, const DxfVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Scales v to length 1. On a zero, NaN or infinite length it returns false and leaves v unchanged;
// the negated comparison is what catches NaN.
bool DxfNormalise(DxfVector& v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 1e-12) || !std::isfinite(length))
        return false;
    v = {v.x / length, v.y / length, v.z / length};
    return true;
}

// The extrusion direction of the current entity, (0, 0, 1) when it cannot be used.
DxfVector DxfNormal(const DL_Extrusion* extrusion)
{
    DxfVector n{0.0, 0.0, 1.0};
    if (extrusion) {
        const double* d = extrusion->getDirection();
        DxfVector given{d[0], d[1], d[2]};
        if (DxfNormalise(given))
            n = given;
    }
    return n;
}

} // namespace

DxfCreationAdapter::DxfCreationAdapter() = default;

DxfCreationAdapter::~DxfCreationAdapter() = default;

// The mark is sticky: one bad value anywhere makes Finish throw, so callers may simply drop the
// entity or point without reporting it themselves.
bool DxfCreationAdapter::InRange(std::initializer_list<double> values)
{
    for (double v : values) {
        if (!std::isfinite(v) || std::abs(v) > kDxfValueLimit) {
            m_outOfRange = true;
            return false;
        }
    }
    return true;
}

QTransform DxfCreationAdapter::Plane(double elevation) const
{
    // The arbitrary axis rule of the DXF format: the entity plane's x axis lies in the world's
    // xy plane unless the normal is close to the z axis.
    const DxfVector n = DxfNormal(extrusion);
    // For the normal (0, 0, 1) this gives x (1, 0, 0) and y (0, 1, 0), the identity. For (0, 0,
    // -1) it gives x (-1, 0, 0) and y (0, 1, 0), so the point (5, 2) lands at (-5, 2): a mirrored
    // entity.
    DxfVector ax = (std::abs(n.x) < 1.0 / 64.0 && std::abs(n.y) < 1.0 / 64.0) ? DxfCross({0.0, 1.0, 0.0}, n)
                                                                                : DxfCross({0.0, 0.0, 1.0}, n);
    if (!DxfNormalise(ax))
        return QTransform();
    DxfVector ay = DxfCross(n, ax);
    if (!DxfNormalise(ay))
        return QTransform();
    // QTransform multiplies row vectors, so the images of the x and y axes are the first two
    // pairs. The z parts are dropped, which projects a tilted plane onto the drawing plane.
    return QTransform(ax.x, ax.y, ay.x, ay.y, elevation * n.x, elevation * n.y);
}

// Takes ownership and returns a plain pointer for attaching points later. The pointer survives
// growth of the item list, since moving an Item does not move the entity on the heap, but not the
// clearing of that list.
DxfEntity* DxfCreationAdapter::Add(std::unique_ptr<DxfEntity> entity)
{
    entity->colourNumber = attributes.getColor();
    entity->colour = DxfEntity::ColourFromNumber(entity->colourNumber);
    DxfEntity* raw = entity.get();
    Item item;
    item.entity = std::move(entity);
    item.layer = QString::fromStdString(attributes.getLayer()).toUpper();
    m_target->push_back(std::move(item));
    return raw;
}

void DxfCreationAdapter::addLayer(const DL_LayerData& data)
{
    // A layer that is switched off keeps its colour as a negative number.
    const int colour = std::abs(attributes.getColor());
    // Anything outside 1 to 255 becomes 7, so a stored colour is never 0 or 256 and ResolvedColour
    // needs no second lookup. A layer switched off with -3 is stored as 3.
    m_layerColours[QString::fromStdString(data.name).toUpper()] = colour >= 1 && colour <= 255 ? colour : 7;
}

QString DxfCreationAdapter::ResolvedLayer(const QString& layer, const Inherited& inherited)
{
    // The result may itself be "0" at the top level, where there is no reference to take a layer
    // from.
    return layer == QLatin1String("0") && !inherited.layer.isEmpty() ? inherited.layer : layer;
}

// 0 takes the reference's colour, 256 looks up the layer, any other number stands. For example, an
// entity with colour 256 on layer "0", in a block inserted on layer "CUT", gets the colour of
// "CUT".
int DxfCreationAdapter::ResolvedColour(int colourNumber, const QString& layer, const Inherited& inherited) const
{
    if (colourNumber == 0)
        return inherited.colourNumber;
    if (colourNumber != 256)
        return colourNumber;
    // A layer missing from the table draws in the default colour, as CAD programs show it.
    const auto found = m_layerColours.find(ResolvedLayer(layer, inherited));
    return found == m_layerColours.end() ? 7 : found->second;
}

void DxfCreationAdapter::addLine(const DL_LineData& data)
{
    if (!InRange({data.x1, data.y1, data.x2, data.y2}))
        return;
    // Line ends are world coordinates in DXF, so the placement stays the identity even when an
    // extrusion direction is given.
    auto e = std::make_unique<DxfEntity>(DxfEntity::Line);
    e->start = QPointF(float(data.x1), float(data.y1));
    e->end = QPointF(float(data.x2), float(data.y2));
    Add(std::move(e));
}

void DxfCreationAdapter::addArc(const DL_ArcData& data)
{
    if (!InRange({data.cx, data.cy, data.cz, data.radius, data.angle1, data.angle2}))
        return;
    auto e = std::make_unique<DxfEntity>(DxfEntity::Arc);
    e->centre = QPointF(float(data.cx), float(data.cy));
    e->radius = float(data.radius);
    e->startAngle = float(data.angle1);
    e->endAngle = float(data.angle2);
    // The centre and angles stay in the entity's own plane; the placement carries them into the
    // drawing, with cz as the lift along the normal.
    e->placement = Plane(data.cz);
    Add(std::move(e));
}

void DxfCreationAdapter::addCircle(const DL_CircleData& data)
{
    if (!InRange({data.cx, data.cy, data.cz, data.radius}))
        return;
    auto e = std::make_unique<DxfEntity>(DxfEntity::Arc);
    e->centre = QPointF(float(data.cx), float(data.cy));
    e->radius = float(data.radius);
    e->startAngle = 0.0f;
    e->endAngle = 360.0f;
    e->placement = Plane(data.cz);
    Add(std::move(e));
}

void DxfCreationAdapter::addEllipse(const DL_EllipseData& data)
{
    if (!InRange({data.cx, data.cy, data.mx, data.my, data.mz, data.ratio, data.angle1, data.angle2}))
        return;
    auto e = std::make_unique<DxfEntity>(DxfEntity::Ellipse);
    // Centre and major axis are world coordinates; the minor axis turns a quarter about the normal.
    const DxfVector n = DxfNormal(extrusion);
    // With normal (0, 0, 1), major axis (10, 0, 0) and ratio 0.5 the cross product is (0, 10, 0)
    // and the minor axis becomes (0, 5). Both axes are already in world coordinates, so no
    // placement is set.
    const DxfVector minor = DxfCross(n, {data.mx, data.my, data.mz});
    e->centre = QPointF(float(data.cx), float(data.cy));
    e->majorAxis = QPointF(float(data.mx), float(data.my));
    e->minorAxis = QPointF(float(minor.x * data.ratio), float(minor.y * data.ratio));
    e->startAngle = float(data.angle1);
    e->endAngle = float(data.angle2);
    Add(std::move(e));
}

void DxfCreationAdapter::addPolyline(const DL_PolylineData& data)
{
    auto e = std::make_unique<DxfEntity>(DxfEntity::Polyline);
    e->closed = (data.flags & 1) != 0;
    // 3D polylines (flag 8) lie in world coordinates, all others in their entity plane.
    const double elevation = extrusion ? extrusion->getElevation() : 0.0;
    if (!(data.flags & 8) && InRange({elevation}))
        e->placement = Plane(elevation);
    // Stays the target of addVertex until the sequence, entity or block ends, or another polyline
    // begins.
    m_currentPolyline = Add(std::move(e));
}

void DxfCreationAdapter::addVertex(const DL_VertexData& data)
{
    if (!m_currentPolyline || !InRange({data.x, data.y, data.z, data.bulge}))
        return;
    m_currentPolyline->vertices.append({float(data.x), float(data.y), float(data.z), float(data.bulge)});
}

void DxfCreationAdapter::addSpline(const DL_SplineData& data)
{
    auto e = std::make_unique<DxfEntity>(DxfEntity::Spline);
    // A degree above 64 is stored as -1, so the entity never carries a huge one.
    e->degree = data.degree > 64 ? -1 : int(data.degree);
    e->closed = (data.flags & 1) != 0;
    if (InRange({data.tangentStartX, data.tangentStartY, data.tangentEndX, data.tangentEndY})) {
        e->startTangent = QPointF(data.tangentStartX, data.tangentStartY);
        e->endTangent = QPointF(data.tangentEndX, data.tangentEndY);
    }
    m_currentSpline = Add(std::move(e));
}

void DxfCreationAdapter::addControlPoint(const DL_ControlPointData& data)
{
    if (!m_currentSpline || !InRange({data.x, data.y, data.z, data.w}))
        return;
    m_currentSpline->controlPoints.append({float(data.x), float(data.y), float(data.z), float(data.w)});
}

void DxfCreationAdapter::addFitPoint(const DL_FitPointData& data)
{
    if (!m_currentSpline || !InRange({data.x, data.y, data.z}))
        return;
    // Fit points carry no weight in the file; 1 fills the field they share with control points.
    m_currentSpline->fitPoints.append({float(data.x), float(data.y), float(data.z), 1.0f});
}

void DxfCreationAdapter::addKnot(const DL_KnotData& data)
{
    if (!m_currentSpline || !InRange({data.k}))
        return;
    m_currentSpline->knots.append(float(data.k));
}

void DxfCreationAdapter::addInsert(const DL_InsertData& data)
{
    if (!InRange({data.ipx, data.ipy, data.ipz, data.sx, data.sy, data.angle, data.colSp, data.rowSp}))
        return;
    // Kept as a reference with its raw colour number, because by block and layer "0" depend on
    // where the enclosing block is itself inserted, which is known only in Expand.
    auto insert = std::make_unique<Insert>();
    insert->block = QString::fromStdString(data.name).toUpper();
    insert->point = QPointF(data.ipx, data.ipy);
    insert->scaleX = data.sx;
    insert->scaleY = data.sy;
    // Keeps the remainder of whole turns: 370 becomes 10 and -370 becomes -10.
    insert->angle = std::fmod(data.angle, 360.0);
    // Counts of zero or less become 1, so a reference draws its block at least once.
    insert->columns = std::max(1, data.cols);
    insert->rows = std::max(1, data.rows);
    insert->columnSpacing = data.colSp;
    insert->rowSpacing = data.rowSp;
    insert->plane = Plane(data.ipz);
    insert->colourNumber = attributes.getColor();
    Item item;
    item.insert = std::move(insert);
    item.layer = QString::fromStdString(attributes.getLayer()).toUpper();
    m_target->push_back(std::move(item));
}

void DxfCreationAdapter::addBlock(const DL_BlockData& data)
{
    // Map elements keep their address when other blocks are added, so m_target may point into this
    // one while the block is being read.
    Block& block = m_blocks[QString::fromStdString(data.name).toUpper()];
    block.items.clear(); // a repeated definition replaces the earlier one
    block.base = InRange({data.bpx, data.bpy}) ? QPointF(data.bpx, data.bpy) : QPointF();
    m_target = &block.items;
    // Clearing a repeated block frees its entities; a pointer kept from before could refer to one
    // of them.
    m_currentPolyline = m_currentSpline = nullptr;
}

void DxfCreationAdapter::endBlock()
{
    m_target = &m_drawing;
    m_currentPolyline = m_currentSpline = nullptr;
}

void DxfCreationAdapter::endEntity()
{
    m_currentPolyline = m_currentSpline = nullptr;
}

void DxfCreationAdapter::endSequence()
{
    m_currentPolyline = nullptr;
}

void DxfCreationAdapter::setVariableInt(const std::string& key, int value, int)
{
    // Other unit codes are ignored and leave the earlier value, at first 0, in place.
    if (key == "$INSUNITS" && value >= 0 && value <= 20)
        m_unitCode = value;
}

// Appends copies of the items to out, calling itself for block references. The list open holds the
// names on the path from the drawing to the current block, not all blocks seen, so a block may be
// used many times side by side but not within itself. The counter work runs across the whole
// recursion.
void DxfCreationAdapter::Expand(const std::vector<Item>& items, const QTransform& placement,
                                const Inherited& inherited, int depth, std::vector<QString>& open,
                                std::vector<std::unique_ptr<DxfEntity>>& out, qint64& work,
                                const QString& fileName) const
{
    const QString name = QDir::toNativeSeparators(fileName);
    for (const Item& item : items) {
        // The limit on out bounds the result, the one on work bounds the time: nested references
        // to blocks without entities would add nothing to out and still take steps.
        if (++work > 4 * qint64(DxfImporter::kMaxEntities) || qint64(out.size()) >= DxfImporter::kMaxEntities)
            throw Exception(DxfAdapterTr("%1 expands to more than %2 drawing entities.")
                                .arg(name)
                                .arg(DxfImporter::kMaxEntities),
                            1);
        if (item.entity) {
            // Copied rather than moved, since the same block may be expanded again by another
            // reference or repetition.
            auto e = std::make_unique<DxfEntity>(*item.entity);
            // The left factor applies first: entity plane to block, then block to drawing.
            e->placement = e->placement * placement;
            e->colourNumber = ResolvedColour(e->colourNumber, item.layer, inherited);
            e->colour = DxfEntity::ColourFromNumber(e->colourNumber);
            out.push_back(std::move(e));
            continue;
        }
        const Insert& insert = *item.insert;
        const auto found = m_blocks.find(insert.block);
        if (found == m_blocks.end())
            continue; // a reference to a block the file does not define draws nothing
        if (std::find(open.begin(), open.end(), insert.block) != open.end())
            throw Exception(DxfAdapterTr("%1 is corrupt: block %2 contains itself.").arg(name, insert.block), 1);
        if (depth >= kDxfMaxNesting)
            throw Exception(DxfAdapterTr("%1 nests blocks more than %2 deep.").arg(name).arg(kDxfMaxNesting), 1);
        const Block& block = found->second;
        // Resolved against the outer reference before being passed on, so a colour by block
        // travels through several levels of nesting to the first reference that has a real colour.
        const Inherited handed{ResolvedColour(insert.colourNumber, item.layer, inherited),
                               ResolvedLayer(item.layer, inherited)};
        QTransform rotation;
        rotation.rotate(insert.angle);
        // Applied left to right: base point to the origin, scale, rotate. With base (10, 0), scale
        // 2 and angle 90, the point (13, 0) goes to (3, 0), (6, 0) and then (0, 6); inserted at
        // (100, 50) it ends at (100, 56).
        const QTransform local = QTransform::fromTranslate(-block.base.x(), -block.base.y())
                                 * QTransform::fromScale(insert.scaleX, insert.scaleY) * rotation;
        open.push_back(insert.block);
        for (int row = 0; row < insert.rows; ++row) {
            for (int column = 0; column < insert.columns; ++column) {
                // Rows and columns repeat along the rotated axes of the reference.
                const QPointF offset = rotation.map(QPointF(column * insert.columnSpacing, row * insert.rowSpacing));
                const QPointF at = insert.point + offset;
                const QTransform m = local * QTransform::fromTranslate(at.x(), at.y()) * insert.plane * placement;
                Expand(block.items, m, handed, depth + 1, open, out, work, fileName);
                // Counts the repetition itself. An empty block adds no items, so without this a
                // reference of 30000 by 30000 would loop 900 million times.
                if (++work > 4 * qint64(DxfImporter::kMaxEntities))
                    throw Exception(DxfAdapterTr("%1 expands to more than %2 drawing entities.")
                                        .arg(name)
                                        .arg(DxfImporter::kMaxEntities),
                                    1);
            }
        }
        open.pop_back();
    }
}

std::vector<std::unique_ptr<DxfEntity>> DxfCreationAdapter::Finish(const QString& fileName)
{
    // Checked before expanding, because entities with bad values were left out during reading and
    // the result would be an incomplete drawing.
    if (m_outOfRange)
        throw Exception(DxfAdapterTr("%1 is corrupt: it holds coordinates or sizes out of range.")
                            .arg(QDir::toNativeSeparators(fileName)),
                        1);
    std::vector<std::unique_ptr<DxfEntity>> out;
    std::vector<QString> open;
    qint64 work = 0;
    // The default Inherited has colour 0 and no layer, so a by-block entity outside any reference
    // keeps 0 and is given black.
    Expand(m_drawing, QTransform(), Inherited(), 0, open, out, work, fileName);
    return out;
}

} // namespace ka
