#pragma once

#include <QBrush>
#include <QFont>
#include <QGraphicsScene>
#include <QPen>
#include <QPixmap>
#include <QSharedPointer>

namespace ka {

class AnimLineMarker;
class AnimMarker;
class AnimTimeBar;
class AnimationDockWidget;
class Document;
class EditKeyFrame;

/// \brief The animation time line below the frame ruler: a header column, one row for the camera
/// and one per model, a marker per key frame and the red current-frame line.
///
/// Every rebuild destroys and recreates all items of this scene and of the ruler; the document's
/// time line is the only lasting record. Key frames change only through undo commands (moves while
/// a marker is dragged, deletion of the selected key or of the selected rows' animations), the
/// current frame and the frame count through the time line.
class AnimEditorScene : public QGraphicsScene
{
    Q_OBJECT

public:
    static constexpr int kCellWidth = 10;
    static constexpr int kRowHeight = 20;

    AnimEditorScene(const QSharedPointer<Document>& document, AnimTimeBar* timeBar, int viewHeight,
                    AnimationDockWidget* dock);

    void SetDocument(const QSharedPointer<Document>& document);
    void SetViewHeight(int height);
    /// Lets the time line drop the key frames after the new end.
    void SetNumFrames(int frames);
    /// Pushes one deletion for the first selected key frame, topmost first.
    void DeleteSelectedKeyFrame();
    /// Pushes one animation deletion per selected row.
    void DeleteSelectedAnimations();
    void UpdateDeleteButton();
    /// Moves the current frame (clamped to the animation) with marker and line, and the time line.
    void MoveCurrentFrame(int frame);

    float HeaderWidth() const { return m_headerWidth; }
    int CurrentFrame() const { return m_currentFrame; }
    bool Dragging() const { return m_dragging; }
    AnimMarker* Marker() const { return m_marker; }
    AnimLineMarker* Line() const { return m_line; }

    // Frames and seconds at the time line's frame rate. A key's frame is the cell its time falls
    // in; the small allowance keeps f / rate (rounded to a float) in cell f.
    static int FrameOfTime(float time, int framesPerSecond);
    static float TimeOfFrame(int frame, int framesPerSecond);

public Q_SLOTS:
    void UpdateAnimationView();
    void timeLineNameUpdated();
    void timeLineElementTimeUpdated(int index, float time);
    void timeLineTimeChanged(float time);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void ChoosePalette();
    float MeasureHeaderWidth() const;
    void BuildRuler(float w, int frames);
    void BuildGrid(float w, int frames, int models);
    void BuildRows(float w);
    void AddMarker(int modelIndex, int nodeIndex, float time, uint objectId, int type, qreal y);
    void Stack(QGraphicsItem* item);
    void DragKeyTo(qreal x);
    /// Whether another key frame of the dragged object and type lies in that frame's cell.
    bool FrameHoldsOtherKey(int frame) const;
    void EndDrag();
    void RepaintBoth();
    /// Stores the frame clamped to the animation and moves marker and line there.
    void PlaceCursor(int frame);
    int Fps() const;

    QSharedPointer<Document> m_document;
    AnimationDockWidget* m_dock;
    AnimTimeBar* m_timeBar;
    int m_z = 0;
    float m_headerWidth = 0.0f;

    QBrush m_background;
    QBrush m_rowFill;
    QBrush m_tenColumns;
    QBrush m_fiveColumns;
    QPen m_gridPen;
    QPen m_rulerPen;
    QFont m_labelFont;
    QFont m_rulerFont;
    QPixmap m_modelIcon;
    QPixmap m_cameraIcon;
    QPixmap m_cameraOffIcon;

    int m_currentFrame = 0;
    AnimMarker* m_marker = nullptr;
    AnimLineMarker* m_line = nullptr;
    int m_viewHeight = 50;

    // The drag works from values copied at the press: a rebuild destroys the marker and ends the
    // drag.
    bool m_dragging = false;
    EditKeyFrame* m_dragged = nullptr;
    uint m_dragObjectId = 0;
    int m_dragType = 0;
    float m_dragTime = 0.0f;
    int m_dragLowest = 1;
    int m_dragHighest = 0;
    bool m_busy = false;
};

} // namespace ka
