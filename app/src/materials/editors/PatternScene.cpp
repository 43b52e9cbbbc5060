/*
 * Keeps the placed lenses of a page as records in m_lenses and mirrors each one in a pixmap item
 * of the Qt scene, next to a page outline and an optional background picture. Moves write the item
 * first and copy its scene position back into the record, while SetZ writes both sides of the
 * stacking value. m_z holds the value the next lens will take, so additions land on top.
 * Restacking only changes z values; NormaliseZOrder then sorts the records by them, renumbers the
 * stack and restores the selection by identifier. Indexes into m_lenses are therefore good only
 * until the next restack or removal, whereas identifiers last.
 */
#include "materials/editors/PatternScene.h"

#include "materials/editors/PatternBackgroundImage.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QPen>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {
// One counter for the whole program, never reset: an identifier names one lens in any scene.
quint32 g_lastLensId = 0;
} // namespace

PatternScene::PatternScene(QObject* parent)
    : QGraphicsScene(parent)
{
}

PatternScene::~PatternScene()
{
    // The records go first, so nothing that runs while Qt removes the items finds stale pointers.
    m_lenses.clear();
}

void PatternScene::SetMode(int mode)
{
    m_mode = mode;
    update();
}

// The outline is rebuilt at each call. removeItem hands ownership back from the scene, which is
// why the old item has to be deleted here.
void PatternScene::SetPage(float width, float height)
{
    if (m_page) {
        removeItem(m_page);
        delete m_page;
    }
    m_page = new QGraphicsRectItem(0.0, 0.0, width, height);
    m_page->setPos(0.0, 0.0);
    m_page->setZValue(kPageZ);
    // Width 0: one device pixel at any zoom.
    m_page->setPen(QPen(QBrush(Qt::black), 0.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    m_page->setBrush(Qt::NoBrush);
    addItem(m_page);
}

// The first call creates the item and later calls reuse it, so there is at most one background
// picture.
void PatternScene::SetBackgroundImage(const QImage& image, const QRectF& rect, int opacityPercent)
{
    if (!m_background) {
        m_background = new PatternBackgroundImage(image, rect, opacityPercent);
        m_background->setFlag(QGraphicsItem::ItemIsSelectable, false);
        addItem(m_background);
    } else {
        m_background->Set(image, rect, opacityPercent);
    }
    m_background->setPos(rect.topLeft());
    m_background->setZValue(kBackgroundZ);
    update();
}

void PatternScene::SetBackgroundRect(const QRectF& rect)
{
    if (!m_background)
        return;
    m_background->SetRect(rect);
    m_background->setPos(rect.topLeft());
    update();
}

void PatternScene::RemoveBackgroundImage()
{
    if (!m_background)
        return;
    removeItem(m_background);
    delete m_background;
    // The other background setters take null to mean no picture, and the next SetBackgroundImage
    // creates a new item because of it.
    m_background = nullptr;
    update();
}

void PatternScene::SetBackgroundOpacity(int percent)
{
    if (!m_background)
        return;
    m_background->SetOpacityPercent(percent);
    update();
}

QRectF PatternScene::LensRect(const QGraphicsPixmapItem* item)
{
    // The picture itself: a selectable pixmap item's bounding box has half a unit of margin on
    // every side, which would space copies laid edge to edge a millimetre apart.
    return QRectF(item->scenePos(), QSizeF(item->pixmap().size()));
}

// Refuses a lens without a display picture or with a size out of range, and changes nothing in
// that case. Otherwise the lens goes on top of the stack with its top left corner at x, y.
bool PatternScene::AddLens(const FresnelLens& lens, double x, double y)
{
    if (lens.displayImage.isNull())
        return false;
    const float size = std::max(lens.width, lens.height);
    // Written as a negated range test so that a size that is not a number fails as well.
    if (!(size >= 1.0f && size <= FresnelLens::kMaxSize))
        return false;
    // The picture is a square of the longer side, one pixel to a scene unit, with the fraction cut
    // off: a lens of 40.7 by 30 gets 40 by 40 pixels.
    const int n = int(size);
    const QImage picture = lens.displayImage.scaled(n, n, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(picture));
    item->setFlag(QGraphicsItem::ItemIsSelectable, true);
    item->setFlag(QGraphicsItem::ItemIsMovable, false);
    item->setZValue(m_z);
    const quint32 id = ++g_lastLensId;
    item->setData(kIdRole, id);
    item->setPos(x, y);
    addItem(item);
    PlacedLens placed;
    placed.lens = lens;
    placed.item = item;
    placed.id = id;
    placed.position = item->scenePos();
    placed.z = m_z;
    m_lenses.append(placed);
    m_z += kZStep;
    return true;
}

// An index out of range removes nothing. The item is deleted last, after its record is gone, so no
// record is left pointing at a freed item.
void PatternScene::RemoveLens(int index)
{
    if (index >= 0 && index < m_lenses.size()) {
        QGraphicsPixmapItem* item = m_lenses[index].item;
        removeItem(item);
        m_lenses.removeAt(index);
        delete item;
    }
    update();
}

void PatternScene::RemoveAll()
{
    for (int i = m_lenses.size() - 1; i >= 0; --i)
        RemoveLens(i);
    m_z = kFirstLensZ;
    update();
}

void PatternScene::DeleteSelected()
{
    // Runs from the end because a removal shifts the later records down: going upwards with 1 and
    // 2 selected, removing 1 would move 2 into its place and the loop would step over it.
    for (int i = m_lenses.size() - 1; i >= 0; --i) {
        if (Selected(m_lenses[i]))
            RemoveLens(i);
    }
    if (!m_lenses.isEmpty())
        NormaliseZOrder();
    update();
}

void PatternScene::SelectAll()
{
    for (const PlacedLens& lens : qAsConst(m_lenses))
        lens.item->setSelected(true);
}

void PatternScene::SelectIndexes(const QList<int>& indexes)
{
    clearSelection();
    for (int index : indexes) {
        if (index >= 0 && index < m_lenses.size())
            m_lenses[index].item->setSelected(true);
    }
}

// Gives an all-zero rectangle when nothing is selected.
QRectF PatternScene::SelectionBoundingRect() const
{
    QRectF r;
    bool any = false;
    for (const PlacedLens& lens : m_lenses) {
        if (!Selected(lens))
            continue;
        r = any ? r.united(LensRect(lens.item)) : LensRect(lens.item);
        any = true;
    }
    return any ? r : QRectF(0.0, 0.0, 0.0, 0.0);
}

// Returns a copy, so changes to it don't reach the scene; an unknown identifier gives a default
// record.
PatternScene::PlacedLens PatternScene::LensById(quint32 id) const
{
    for (const PlacedLens& lens : m_lenses) {
        if (lens.id == id)
            return lens;
    }
    return PlacedLens();
}

// Emits positionChanged even with nothing selected, then with the all-zero rectangle.
void PatternScene::MoveSelectionBy(float dx, float dy)
{
    for (PlacedLens& lens : m_lenses) {
        if (!Selected(lens))
            continue;
        lens.item->setPos(lens.item->scenePos() + QPointF(dx, dy));
        lens.position = lens.item->scenePos();
    }
    Q_EMIT positionChanged(SelectionBoundingRect());
    update();
}

// Puts the top left corner of the selection's bounding box at x, y and shifts all selected lenses
// by the same offset, which keeps their spacing. A box at 10, 20 sent to 50, 25 moves each by 40,
// 5. Unlike MoveSelectionBy it emits no positionChanged.
void PatternScene::MoveSelectionTo(float x, float y)
{
    if (SelectedCount() == 0)
        return;
    const QRectF r = SelectionBoundingRect();
    const QPointF by(double(x) - r.x(), double(y) - r.y());
    for (PlacedLens& lens : m_lenses) {
        if (!Selected(lens))
            continue;
        lens.item->setPos(lens.item->scenePos() + by);
        lens.position = lens.item->scenePos();
    }
    update();
}

// Walks from the bottom up, so the selected lenses keep their order among themselves: A B C D with
// A and C selected becomes B D A C.
void PatternScene::BringToFront()
{
    for (PlacedLens& lens : m_lenses) {
        if (!Selected(lens))
            continue;
        SetZ(lens, m_z);
        m_z += kZStep;
    }
    NormaliseZOrder();
}

void PatternScene::BringForward()
{
    for (int i = m_lenses.size() - 1; i >= 0; --i) {
        if (Selected(m_lenses[i]) && i + 1 < m_lenses.size())
            SwapZ(m_lenses[i], m_lenses[i + 1]);
    }
    NormaliseZOrder();
}

void PatternScene::SendBackward()
{
    for (int i = 1; i < m_lenses.size(); ++i) {
        if (Selected(m_lenses[i]))
            SwapZ(m_lenses[i], m_lenses[i - 1]);
    }
    NormaliseZOrder();
}

void PatternScene::SendToBack()
{
    const float k = kZStep * float(SelectedCount()) + kFirstLensZ;
    for (PlacedLens& lens : m_lenses)
        SetZ(lens, lens.z + k);
    // Numbers the selected lenses downwards from k, topmost first, which keeps their mutual order.
    // With two selected they get k and k - kZStep, the lower one ending at kFirstLensZ + kZStep.
    float z = k;
    for (int i = m_lenses.size() - 1; i >= 0; --i) {
        if (!Selected(m_lenses[i]))
            continue;
        SetZ(m_lenses[i], z);
        z -= kZStep;
    }
    NormaliseZOrder();
}

// Afterwards the record at index i has z = kFirstLensZ + i * kZStep and m_z lies one step above
// the top lens. Records with z 1, 3, 2 come out as first, third, second.
void PatternScene::NormaliseZOrder()
{
    // Remembered by identifier because the sort below changes the indexes. Clearing and
    // reselecting makes Qt emit selectionChanged although the same lenses end up selected.
    QVector<quint32> selected;
    for (const PlacedLens& lens : qAsConst(m_lenses)) {
        if (Selected(lens))
            selected.append(lens.id);
    }
    // Each record goes before the first one already placed whose z is not below its own: a later
    // record of equal z ends up first.
    QVector<PlacedLens> ordered;
    ordered.reserve(m_lenses.size());
    for (const PlacedLens& lens : qAsConst(m_lenses)) {
        const auto at = std::find_if(ordered.begin(), ordered.end(),
                                     [&lens](const PlacedLens& other) { return other.z >= lens.z; });
        ordered.insert(at, lens);
    }
    m_z = kFirstLensZ;
    for (PlacedLens& lens : ordered) {
        SetZ(lens, m_z);
        m_z += kZStep;
    }
    m_lenses = ordered;
    clearSelection();
    for (PlacedLens& lens : m_lenses) {
        lens.item->setData(kIdRole, lens.id);
        if (selected.contains(lens.id))
            lens.item->setSelected(true);
    }
    update();
}

bool PatternScene::Selected(const PlacedLens& lens)
{
    return lens.item && lens.item->isSelected();
}

void PatternScene::SetZ(PlacedLens& lens, float z)
{
    lens.z = z;
    lens.item->setZValue(z);
}

// Exchanges the z values only; the two records stay at their indexes until NormaliseZOrder sorts
// them.
void PatternScene::SwapZ(PlacedLens& a, PlacedLens& b)
{
    const float z = a.z;
    SetZ(a, b.z);
    SetZ(b, z);
}

int PatternScene::SelectedCount() const
{
    return int(std::count_if(m_lenses.begin(), m_lenses.end(), &PatternScene::Selected));
}

void PatternScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_dragging = true;
    m_lastPosition = event->scenePos();
    QGraphicsScene::mousePressEvent(event);
}

void PatternScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // The items are not movable for Qt, so the drag is done here, which keeps the position in each
    // record in step with its item.
    if (m_dragging) {
        const QPointF by = event->scenePos() - m_lastPosition;
        QRectF moved;
        bool any = false;
        for (PlacedLens& lens : m_lenses) {
            if (!Selected(lens))
                continue;
            lens.item->setPos(lens.item->scenePos() + by);
            lens.position = lens.item->scenePos();
            moved = any ? moved.united(LensRect(lens.item)) : LensRect(lens.item);
            any = true;
        }
        Q_EMIT positionChanged(any ? moved : QRectF(0.0, 0.0, 0.0, 0.0));
    }
    // Taken at every move, so each step adds only the newest distance: a press at 10 followed by
    // moves to 13 and 15 shifts by 3 and then 2.
    m_lastPosition = event->scenePos();
    QGraphicsScene::mouseMoveEvent(event);
}

void PatternScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // A view that tracks the mouse sends moves with no button held: those only hover.
    m_dragging = false;
    QGraphicsScene::mouseReleaseEvent(event);
}

} // namespace ka
