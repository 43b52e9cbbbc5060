#pragma once

#include "materials/FresnelLens.h"

#include <QGraphicsScene>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVector>

class QGraphicsPixmapItem;
class QGraphicsRectItem;

namespace ka {

class PatternBackgroundImage;

/// \brief The page of the Fresnel pattern editor, in millimetres with y downwards: the page
/// outline, an optional tracing picture and the placed lenses, which it selects, drags, nudges,
/// restacks and deletes itself (Qt's own item dragging is off).
///
/// Beside the items it keeps one record per lens in stacking order (lowest first after every
/// restacking), from which the editor saves the pattern and composes the page map. The scene owns
/// its items.
class PatternScene : public QGraphicsScene
{
    Q_OBJECT

public:
    /// The item data role that holds a lens's identifier.
    static constexpr int kIdRole = 257;
    static constexpr qreal kBackgroundZ = 5.0;
    static constexpr qreal kPageZ = 10.0;
    static constexpr float kFirstLensZ = 15.0f;
    static constexpr float kZStep = 5.0f;

    /// One placed lens: the record that was placed, its picture, its identifier (unique in the
    /// process), where its picture's top-left corner sits and its stacking value.
    struct PlacedLens
    {
        FresnelLens lens;
        QGraphicsPixmapItem* item = nullptr;
        quint32 id = 0;
        QPointF position;
        float z = 0.0f;
    };

    explicit PatternScene(QObject* parent);
    ~PatternScene() override;

    /// Stored and repainted; nothing here depends on it.
    void SetMode(int mode);
    int Mode() const { return m_mode; }

    /// Replaces the page outline by a (0, 0, width, height) rectangle.
    void SetPage(float width, float height);
    QGraphicsRectItem* Page() const { return m_page; }

    void SetBackgroundImage(const QImage& image, const QRectF& rect, int opacityPercent);
    void SetBackgroundRect(const QRectF& rect);
    void RemoveBackgroundImage();
    void SetBackgroundOpacity(int percent);
    PatternBackgroundImage* Background() const { return m_background; }

    /// Places the lens with its picture's top-left corner at (x, y), above every other lens, one
    /// picture pixel a millimetre. Returns false, placing nothing, for a lens without a display
    /// picture or whose size is not from 1 mm to FresnelLens::kMaxSize.
    bool AddLens(const FresnelLens& lens, double x, double y);
    void RemoveLens(int index);
    /// Removes every lens; the page and the background stay.
    void RemoveAll();
    void DeleteSelected();

    void SelectAll();
    /// Selects exactly the lenses at those list positions.
    void SelectIndexes(const QList<int>& indexes);
    /// What the selected lens pictures cover; (0, 0, 0, 0) for no selection.
    QRectF SelectionBoundingRect() const;
    /// A copy of the lens with that identifier, or an empty record (no item, id 0).
    PlacedLens LensById(quint32 id) const;

    /// Moves the selection and announces where it is now.
    void MoveSelectionBy(float dx, float dy);
    /// Moves the selection so that what it covers starts at (x, y); announces nothing.
    void MoveSelectionTo(float x, float y);

    void BringToFront();
    void BringForward();
    void SendBackward();
    void SendToBack();
    /// Puts the records in stacking order and renumbers them 15, 20, 25, ...; the selection stays.
    void NormaliseZOrder();

    const QVector<PlacedLens>& Lenses() const { return m_lenses; }
    int LensCount() const { return m_lenses.size(); }
    float NextZ() const { return m_z; }
    bool Dragging() const { return m_dragging; }

    /// The scene rectangle a lens picture covers.
    static QRectF LensRect(const QGraphicsPixmapItem* item);

Q_SIGNALS:
    /// What the selected lenses cover after they were dragged or nudged.
    void positionChanged(const QRectF& rect);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    static bool Selected(const PlacedLens& lens);
    void SetZ(PlacedLens& lens, float z);
    void SwapZ(PlacedLens& a, PlacedLens& b);
    int SelectedCount() const;

    bool m_dragging = false;
    int m_mode = 0;
    QGraphicsRectItem* m_page = nullptr;
    QVector<PlacedLens> m_lenses;
    QPointF m_lastPosition;
    float m_z = kFirstLensZ;
    PatternBackgroundImage* m_background = nullptr;
};

} // namespace ka
