/*
 * Draws the rows, grid and key markers of the animation time line and turns mouse input into key
 * moves, deletions and selection. UpdateAnimationView empties this scene and the ruler scene and
 * refills both from the document, so item pointers and selection do not outlive it. Document
 * signals for names and key times lead to a rebuild, while a change of the current time only
 * shifts the cursor. A key drag runs from the press through DragKeyTo to EndDrag and pushes one
 * move command per newly entered cell; m_busy holds back the rebuild that such a command's own
 * signal would start.
 */
#include "docks/AnimEditorScene.h"

#include "common/AppGlobals.h"
#include "docks/AnimHeader.h"
#include "docks/AnimLineMarker.h"
#include "docks/AnimMarker.h"
#include "docks/AnimTimeBar.h"
#include "docks/AnimationDockWidget.h"
#include "docks/EditKeyFrame.h"
#include "document/commands/DeleteAnimationCmd.h"
#include "document/commands/DeleteKeyFrameCmd.h"
#include "document/Document.h"
#include "document/commands/MoveKeyFrameCmd.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QPushButton>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// Edges included, as the press tests of the time line want them.
bool TimeLineItemContains(const QGraphicsItem* item, qreal width, qreal height, const QPointF& p)
{
    // pos() serves as a scene position because the tested items have no parent item. Neighbouring
    // cells share an edge, so a point exactly on it matches both.
    const QPointF o = item->pos();
    return p.x() >= o.x() && p.x() <= o.x() + width && p.y() >= o.y() && p.y() <= o.y() + height;
}

} // namespace

AnimEditorScene::AnimEditorScene(const QSharedPointer<Document>& document, AnimTimeBar* timeBar, int viewHeight,
                                 AnimationDockWidget* dock)
    : QGraphicsScene(dock), m_dock(dock), m_timeBar(timeBar),
      m_labelFont(QStringLiteral("Arial"), 8, QFont::Normal), m_rulerFont(QStringLiteral("Arial"), 9, QFont::Normal),
      m_modelIcon(QStringLiteral(":/resource/modeliconlrge.png")),
      m_cameraIcon(QStringLiteral(":/resource/camera-small.png")),
      m_cameraOffIcon(QStringLiteral(":/resource/camera-grey.png")), m_viewHeight(viewHeight)
{
    // m_document is still null here, so this picks the non-animating colours; a rebuild with a
    // document picks them again.
    ChoosePalette();
    m_timeBar->setBackgroundBrush(QColor(240, 240, 240));
    SetDocument(document);
}

int AnimEditorScene::FrameOfTime(float time, int framesPerSecond)
{
    // The allowance is in frames, not seconds. 0.7f is slightly below 0.7, so at 10 frames per
    // second the product is about 6.9999999; floor alone would give 6, with the allowance it gives
    // 7.
    return int(std::floor(double(time) * framesPerSecond + 1e-4));
}

float AnimEditorScene::TimeOfFrame(int frame, int framesPerSecond)
{
    // The inverse of FrameOfTime for the start of a cell: frame 7 at 10 frames per second gives
    // 0.7f. The rate must not be zero.
    return float(frame) / float(framesPerSecond);
}

int AnimEditorScene::Fps() const
{
    return m_document ? m_document->timeLine.FramesPerSecond() : 10;
}

void AnimEditorScene::SetDocument(const QSharedPointer<Document>& document)
{
    // Without this, signals of the previous document would go on moving the cursor and rebuilding
    // the scene. If the same document is set again its connections stay, and Qt::UniqueConnection
    // below keeps them from doubling.
    if (m_document && m_document != document)
        disconnect(m_document.data(), nullptr, this, nullptr);
    m_document = document;
    if (!m_document)
        return;
    Document* d = m_document.data();
    connect(d, &Document::timeLineElementTimeChanged, this, &AnimEditorScene::timeLineElementTimeUpdated,
            Qt::UniqueConnection);
    connect(d, &Document::timeLineTimeChanged, this, &AnimEditorScene::timeLineTimeChanged, Qt::UniqueConnection);
    connect(d, &Document::timeLineNameChanged, this, &AnimEditorScene::timeLineNameUpdated, Qt::UniqueConnection);
    // Taken before the rebuild, which places marker and line at m_currentFrame without asking the
    // time line.
    m_currentFrame = FrameOfTime(d->timeLine.Time(), Fps());
    UpdateAnimationView();
}

void AnimEditorScene::SetViewHeight(int height)
{
    // The height is kept for later rebuilds too, since each creates a new line item; before the
    // first one m_line is null.
    m_viewHeight = height;
    if (m_line)
        m_line->SetHeight(height);
}

void AnimEditorScene::SetNumFrames(int frames)
{
    if (!m_document)
        return;
    m_document->timeLine.SetNumFrames(frames);
    // The rebuild at the time line's signal placed the cursor at the old frame.
    if (m_currentFrame > frames)
        PlaceCursor(m_document->timeLine.NumFrames());
}

void AnimEditorScene::ChoosePalette()
{
    const bool animating = m_document && m_document->animationMode;
    const QColor background = animating ? QColor(255, 198, 198) : QColor(Qt::white);
    m_background = background;
    m_rowFill = background;
    // The translucent colours let the row fill show through the column stripes.
    m_tenColumns = animating ? QColor(235, 0, 0, 80) : QColor(235, 235, 235);
    m_fiveColumns = animating ? QColor(235, 0, 0, 40) : QColor(235, 235, 235, 128);
    m_gridPen = QPen(animating ? QColor(166, 0, 0) : QColor(166, 166, 166), 0);
    // A cosmetic pen keeps its width on screen whatever transform the view has.
    m_gridPen.setCosmetic(true);
    m_rulerPen = QPen(animating ? QColor(166, 0, 0) : QColor(166, 166, 200), 0);
    m_rulerPen.setCosmetic(true);
}

float AnimEditorScene::MeasureHeaderWidth() const
{
    // The column is the icon, the widest label plus 40 but at least 120, and 50 more: a widest
    // label of 100 gives icon + 140 + 50, one of 60 gives icon + 120 + 50. Mesh names count too,
    // although the rows show model names. The caller has to make sure that a document is set.
    const QFontMetricsF metrics(m_labelFont);
    const QString prefix = tr("Model - ");
    qreal widest = 0;
    for (const Model& model : m_document->models) {
        widest = std::max(widest, metrics.horizontalAdvance(prefix + model.metadata.name));
        for (const Mesh& mesh : model.meshes)
            widest = std::max(widest, metrics.horizontalAdvance(prefix + mesh.name));
    }
    const qreal labelColumn = std::max(widest + 40, qreal(120));
    return float(m_modelIcon.width() + labelColumn + 50);
}

void AnimEditorScene::Stack(QGraphicsItem* item)
{
    // One rising counter serves both scenes, so whatever is stacked later lies above what was
    // stacked before. The build order is therefore the paint order, and moving a Build call
    // changes what covers what.
    item->setZValue(++m_z);
}

void AnimEditorScene::UpdateAnimationView()
{
    // The items go, and with them a dragged marker: the drag ends here.
    EndDrag();
    // clear() deletes the items. The marker lives in the ruler scene and the line in this one, so
    // after both calls the two pointers would dangle; setting them to null lets PlaceCursor,
    // SetViewHeight and the ruler's press test detect the gap.
    clear();
    m_timeBar->clear();
    m_marker = nullptr;
    m_line = nullptr;
    if (!m_document)
        return;

    const TimeLine& timeLine = m_document->timeLine;
    const int frames = timeLine.NumFrames();
    // Must come before the builders: AddMarker and the cursor position read m_headerWidth, and the
    // ruler needs its integer part to turn a mouse position into a frame.
    m_headerWidth = MeasureHeaderWidth();
    m_timeBar->SetHeaderWidth(int(m_headerWidth));
    // The builders copy these pens and brushes into their items, so the palette has to match the
    // current animation mode first.
    ChoosePalette();
    setBackgroundBrush(m_background);

    BuildRuler(m_headerWidth, frames);
    BuildGrid(m_headerWidth, frames, m_document->models.size());
    BuildRows(m_headerWidth);

    // The scenes end with the animation (a scene keeps its largest extent otherwise); the line
    // reaches down the whole view without making the rows scroll.
    setSceneRect(itemsBoundingRect());
    const qreal x = m_headerWidth + kCellWidth * m_currentFrame;
    m_marker = new AnimMarker();
    Stack(m_marker);
    m_marker->setPos(x, 0);
    m_timeBar->addItem(m_marker);
    m_line = new AnimLineMarker();
    m_line->SetHeight(m_viewHeight);
    Stack(m_line);
    m_line->setPos(x, 0);
    addItem(m_line);

    m_timeBar->setSceneRect(m_timeBar->itemsBoundingRect());
    RepaintBoth();
}

void AnimEditorScene::BuildRuler(float w, int frames)
{
    const QPen noPen(Qt::NoPen);
    // Two invisible rectangles stretch the ruler's bounding rectangle, from which its scene
    // rectangle is taken. One holds the left end at 0; the other ends 60 past the last cell,
    // leaving room for the last number.
    const QBrush clear(QColor(0, 0, 0, 0));
    Stack(m_timeBar->addRect(0, 0, 10, 10, noPen, clear));
    Stack(m_timeBar->addRect(w + (frames + 1) * kCellWidth + 50, 0, 10, 10, noPen, clear));
    for (int f = 0; f <= frames; ++f) {
        // Cell f spans w + 10f to w + 10f + 10, so the tick stands one unit past its right edge.
        const qreal x = w + kCellWidth * f + 11;
        Stack(m_timeBar->addLine(x, 15, x, 20, m_rulerPen));
    }
    for (int f = 0; f <= frames; f += 5) {
        QGraphicsSimpleTextItem* number = m_timeBar->addSimpleText(QString::number(f), m_rulerFont);
        number->setBrush(Qt::black);
        // Centres the number 6 units into its cell: for frame 10 the middle is at w + 106,
        // whatever the width of the text.
        number->setPos(w + kCellWidth * f + 5 + 1 - number->boundingRect().width() / 2, 2);
        Stack(number);
    }
}

void AnimEditorScene::BuildGrid(float w, int frames, int models)
{
    const QPen noPen(Qt::NoPen);
    const qreal right = w + (frames + 1) * kCellWidth;
    // At least one row is filled even without models. With three models the area is 60 high, the
    // columns are 80 high with the camera row, and the horizontal lines lie at 20, 40, 60 and 80.
    const qreal area = kRowHeight * std::max(models, 1);
    Stack(addRect(0, kRowHeight, right, area, noPen, m_rowFill));
    // Frames 0, 10, 20 and so on get the stronger stripe, 5, 15, 25 the weaker. Both are stacked
    // before the grid lines, which therefore stay visible on top.
    for (int f = 0; f <= frames; f += 10)
        Stack(addRect(w + kCellWidth * f, 0, kCellWidth, kRowHeight + area, noPen, m_tenColumns));
    for (int f = 5; f <= frames; f += 10)
        Stack(addRect(w + kCellWidth * f, 0, kCellWidth, kRowHeight + area, noPen, m_fiveColumns));
    for (int k = 1; k <= models + 1; ++k)
        Stack(addLine(0, kRowHeight * k, right, kRowHeight * k, m_gridPen));
    for (int x = int(w); x < (frames + 2) * kCellWidth + w; x += kCellWidth)
        Stack(addLine(x, 0, x, kRowHeight + area, m_gridPen));
}

void AnimEditorScene::AddMarker(int modelIndex, int nodeIndex, float time, uint objectId, int type, qreal y)
{
    // The marker sits at the start of its frame's cell, but keyTime keeps the exact time, because
    // the move and delete commands are given that time to name the key.
    const int frame = FrameOfTime(time, Fps());
    auto* marker = new EditKeyFrame(modelIndex, nodeIndex, frame, objectId, type);
    marker->keyTime = time;
    // Lifts the marker well above the items stacked so far without advancing the counter. Searches
    // in descending order thus meet it before those items.
    marker->setZValue(m_z + 50);
    marker->setPos(m_headerWidth + kCellWidth * frame, y);
    addItem(marker);
}

void AnimEditorScene::BuildRows(float w)
{
    const Document& d = *m_document;
    const QVector<TimeLineElement>& elements = d.timeLine.Elements();

    // The camera row has no model: both indices are -1 and the id is 0, which is what
    // DeleteSelectedAnimations passes on for it.
    auto* camera = new AnimHeader(int(w), kRowHeight, d.cameraAnimation ? m_cameraIcon : m_cameraOffIcon,
                                  tr("Camera"), -1, -1, 0, d.animationMode, true);
    camera->active = d.cameraAnimation;
    Stack(camera);
    addItem(camera);
    for (const TimeLineElement& e : elements) {
        if (e.type == TimeLineElement::Camera)
            AddMarker(-1, -1, e.time, 0, e.type, 0);
    }

    for (int i = 0; i < d.models.size(); ++i) {
        const Model& model = d.models[i];
        // Row 0 belongs to the camera, so model 2 starts at 20 + 40 = 60.
        const qreal y = kRowHeight + kRowHeight * i;
        const int root = model.rootNode;
        // A root index outside the node list yields id 0 instead of a read past its end.
        const uint rootId = root >= 0 && root < model.nodes.size() ? uint(model.nodes[root].Id()) : 0u;
        auto* header = new AnimHeader(int(w), kRowHeight, m_modelIcon, tr("Model - ") + model.metadata.name, i, root,
                                      rootId, d.animationMode, false);
        Stack(header);
        header->setPos(0, y);
        addItem(header);

        // One marker stands for all node and fold keys of a model at a frame.
        QVector<int> jointFrames;
        for (const TimeLineElement& e : elements) {
            for (int id : e.nodeIDs) {
                int nodeIndex = -1;
                int modelIndex = -1;
                d.NodeIndexById(uint(id), &nodeIndex, &modelIndex);
                // An id that is not found leaves modelIndex at -1, which matches no row, so the
                // key is skipped just like one of another model.
                if (modelIndex != i)
                    continue;
                const int frame = FrameOfTime(e.time, Fps());
                if (e.type == TimeLineElement::HingeAngle || e.type == TimeLineElement::CartonFold) {
                    // The first hinge or fold key in list order lends the shared marker its id,
                    // type and exact time; later ones in that frame add nothing. Keys of other
                    // types get a marker for each id.
                    if (jointFrames.contains(frame))
                        continue;
                    jointFrames.append(frame);
                }
                AddMarker(i, nodeIndex, e.time, uint(id), e.type, y);
            }
        }
    }
}

void AnimEditorScene::RepaintBoth()
{
    update();
    m_timeBar->update();
}

void AnimEditorScene::timeLineNameUpdated()
{
    // A changed name can alter the width of the header column and so shift every cell, which takes
    // a full rebuild.
    UpdateAnimationView();
}

void AnimEditorScene::timeLineElementTimeUpdated(int, float)
{
    // The drag's own moves leave the scene under the pointer alone; any other move rebuilds.
    if (!m_busy)
        UpdateAnimationView();
}

void AnimEditorScene::timeLineTimeChanged(float)
{
    if (!m_document)
        return;
    const TimeLine& timeLine = m_document->timeLine;
    const int frame = FrameOfTime(timeLine.Time(), Fps());
    // Times within one cell need no repaint. This also ends the round trip from MoveCurrentFrame,
    // which has already stored the frame when the time line reports it.
    if (frame == m_currentFrame)
        return;
    PlaceCursor(frame);
}

void AnimEditorScene::PlaceCursor(int frame)
{
    // The last frame is included, so an animation of 100 frames has cells 0 to 100. Callers check
    // m_document first, and this function moves only the display, not the time line.
    m_currentFrame = std::clamp(frame, 0, m_document->timeLine.NumFrames());
    const qreal x = m_headerWidth + kCellWidth * m_currentFrame;
    if (m_marker)
        m_marker->setPos(x, 0);
    if (m_line)
        m_line->setPos(x, 0);
    RepaintBoth();
}

void AnimEditorScene::MoveCurrentFrame(int frame)
{
    if (!m_document)
        return;
    // Placing the cursor first stores the clamped frame, and that value goes to the time line:
    // with 100 frames, 130 becomes 100 and -3 becomes 0.
    PlaceCursor(frame);
    m_document->timeLine.SetCurrentFrame(m_currentFrame);
}

void AnimEditorScene::UpdateDeleteButton()
{
    QPushButton* button = m_dock->DeleteButton();
    // Disabled unless a selected header is found; in animation mode it stays disabled whatever is
    // selected.
    button->setEnabled(false);
    if (m_document && m_document->animationMode)
        return;
    const QList<QGraphicsItem*> all = items();
    for (QGraphicsItem* item : all) {
        if (item->type() == AnimHeader::Type && static_cast<AnimHeader*>(item)->selected) {
            button->setEnabled(true);
            return;
        }
    }
}

void AnimEditorScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_document)
        return;
    const QPointF p = event->scenePos();
    // Topmost first, so where markers overlap the upper one takes the press.
    const QList<QGraphicsItem*> all = items(Qt::DescendingOrder);
    for (QGraphicsItem* item : all) {
        if (item->type() == EditKeyFrame::Type) {
            auto* key = static_cast<EditKeyFrame*>(item);
            // The base key at frame 0 can be neither selected nor dragged.
            if (key->frame == 0)
                continue;
            if (TimeLineItemContains(key, kCellWidth, kRowHeight, p)) {
                key->selected = true;
                m_dragging = true;
                m_dragged = key;
                m_dragObjectId = key->objectId;
                m_dragType = key->keyType;
                // The exact time, together with object id and type, tells the move command which
                // key is meant.
                m_dragTime = key->keyTime;
                // Frame 0 holds the base keys; a key dropped there would fuse with its base key.
                m_dragLowest = 1;
                m_dragHighest = m_document->timeLine.NumFrames();
                RepaintBoth();
                return;
            }
            key->selected = false;
        } else if (item->type() == AnimHeader::Type) {
            auto* header = static_cast<AnimHeader*>(item);
            header->selected = TimeLineItemContains(header, header->width, header->height, p);
        }
    }
    // Reached only when no key took the press. Header selection may have changed in the loop, and
    // the button depends on it.
    UpdateDeleteButton();
    RepaintBoth();
}

void AnimEditorScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_dragging)
        DragKeyTo(event->scenePos().x());
    RepaintBoth();
}

void AnimEditorScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Applies the release position as well, in case no move event came for it. If the key is
    // already in that cell, nothing is pushed.
    if (m_dragging)
        DragKeyTo(event->scenePos().x());
    EndDrag();
    RepaintBoth();
}

// The second press of a double click arrives here instead of in mousePressEvent, so it starts no
// drag and leaves the selection alone.
void AnimEditorScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*) {}

void AnimEditorScene::EndDrag()
{
    // Rebuilds call this as well, drag or no drag. The null pointer is how DragKeyTo learns, after
    // its push, that the marker is gone.
    m_dragging = false;
    m_dragged = nullptr;
}

bool AnimEditorScene::FrameHoldsOtherKey(int frame) const
{
    const int fps = Fps();
    // The keys in the way are the ones the move command would take along.
    const uint id = MoveKeyFrameCmd::KeyObjectId(*m_document, m_dragObjectId, m_dragType);
    for (const TimeLineElement& e : m_document->timeLine.Elements()) {
        // Keys at exactly m_dragTime are the dragged ones and do not block. Comparing floats for
        // equality works because m_dragTime is copied from the key or is the very value given to
        // the last move command.
        if (e.type != m_dragType || e.time == m_dragTime || FrameOfTime(e.time, fps) != frame)
            continue;
        // There is one camera, so any other camera key in the cell is in the way; other types must
        // also refer to the same object.
        if (m_dragType == TimeLineElement::Camera || e.RefersTo(int(id)))
            return true;
    }
    return false;
}

void AnimEditorScene::DragKeyTo(qreal x)
{
    if (!m_dragging || !m_dragged || !m_document)
        return;
    const qreal lowest = m_headerWidth + kCellWidth * m_dragLowest;
    const qreal highest = m_headerWidth + kCellWidth * m_dragHighest;
    // With a header width of 200 and 100 frames, x is held between 210 and 1200: 257 gives 5.7 and
    // so frame 5, 150 gives frame 1, and 5000 gives frame 100.
    const int frame = int((std::clamp(x, lowest, highest) - m_headerWidth) / kCellWidth);
    // A key never lands in a cell that holds another key of its object and type: the two would
    // fuse into one. It stays where it last was.
    if (FrameHoldsOtherKey(frame))
        return;
    // A click, or a move within the key's own cell, changes no time and is no step to undo.
    if (frame == m_dragged->frame)
        return;
    // A moved key lands on the start of its new cell: one at 0.73 s, dragged from frame 7 to frame
    // 8 at 10 frames per second, ends up at 0.8 s.
    const float time = TimeOfFrame(frame, Fps());
    // QUndoStack::push runs the command's redo at once, so a time-change signal sent by it arrives
    // while the flag is set. Without the flag the rebuild would delete the marker being dragged.
    m_busy = true;
    AppGlobals::UndoStack()->push(
        new MoveKeyFrameCmd(m_document, m_dragObjectId, m_dragTime, m_dragType, time, true));
    m_busy = false;
    // The push may have rebuilt the scene (a move the time line reported as another's).
    if (!m_dragged)
        return;
    // Nothing was rebuilt, so the marker and the drag state are brought up to date by hand. The
    // next push names the key by this time; a stale value would no longer match it.
    m_dragTime = time;
    m_dragged->setPos(m_headerWidth + kCellWidth * frame, m_dragged->pos().y());
    m_dragged->frame = frame;
    m_dragged->keyTime = time;
}

void AnimEditorScene::DeleteSelectedKeyFrame()
{
    if (!m_document)
        return;
    const QList<QGraphicsItem*> all = items(Qt::DescendingOrder);
    for (QGraphicsItem* item : all) {
        if (item->type() != EditKeyFrame::Type || !static_cast<EditKeyFrame*>(item)->selected)
            continue;
        const auto* key = static_cast<EditKeyFrame*>(item);
        uint id = key->objectId;
        // Such a marker stands for all joint keys of its model in that frame, so the deletion is
        // addressed to the model's first node instead of the node that happened to supply the
        // marker.
        if (key->keyType == TimeLineElement::HingeAngle || key->keyType == TimeLineElement::CartonFold) {
            int nodeIndex = -1;
            int modelIndex = -1;
            m_document->NodeIndexById(id, &nodeIndex, &modelIndex);
            if (modelIndex < 0 || m_document->models[modelIndex].nodes.isEmpty())
                continue;
            id = uint(m_document->models[modelIndex].nodes[0].Id());
        }
        AppGlobals::UndoStack()->push(new DeleteKeyFrameCmd(m_document, id, key->keyTime, key->keyType));
        // The loop must end here: the command's signals can rebuild the scene, which leaves the
        // pointers in the list dangling.
        break;
    }
    // The rebuild drops the header selection too, so the button has to be updated after it.
    UpdateAnimationView();
    UpdateDeleteButton();
    m_document->UpdateViews();
}

void AnimEditorScene::DeleteSelectedAnimations()
{
    if (!m_document)
        return;
    QVector<uint> ids;
    const QList<QGraphicsItem*> all = items(Qt::DescendingOrder);
    for (QGraphicsItem* item : all) {
        if (item->type() == AnimHeader::Type && static_cast<AnimHeader*>(item)->selected)
            ids.append(static_cast<AnimHeader*>(item)->rootNodeId);
    }
    // The rows go at the first command's signals; the ids were taken before.
    for (uint id : ids)
        AppGlobals::UndoStack()->push(new DeleteAnimationCmd(m_document, id));
    UpdateDeleteButton();
}

} // namespace ka
