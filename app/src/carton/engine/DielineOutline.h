#pragma once

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QString>
#include <QVector>
#include <QVector2D>

namespace ka {

/// \brief A two-dimensional outline read from a drawing, which the sealed shrink bags scale and
/// place as seam curves.
///
/// From a DXF drawing the line colours tell the parts apart: red is the outline, green a second
/// line above it, blue closed feature shapes placed at the reference point where two magenta lines
/// cross. A point-list file holds the outline alone. The outline is normalised to run left to
/// right from the origin, mostly above the x axis. A value type: it reads its file in the
/// constructor and does no input or output afterwards.
class DielineOutline
{
public:
    /// How the constructor reads its file.
    enum Mode { ReadDxf = 0, ReadPointList = 1, ReadBySuffix = 2 };

    /// Pieces of one colour joined end to end while a drawing is read.
    struct SegmentGroup
    {
        QColor colour;
        QVector<QLineF> segments;
    };

    /// An empty outline.
    DielineOutline();
    /// Reads the file at path: as a DXF drawing, a point-list file, or by suffix ("dxf" and "ssc"
    /// are drawings, anything else a point list). A file that cannot be read gives an empty
    /// outline; Loaded and LoadError tell why.
    DielineOutline(const QString& path, int mode);
    DielineOutline(const DielineOutline& other);
    DielineOutline& operator=(const DielineOutline& other);
    ~DielineOutline();

    /// Whether the file was read and gave an outline.
    bool Loaded() const { return !mainOutline.isEmpty(); }
    /// Why nothing was read (empty when an outline was read, or for a default-constructed one).
    QString LoadError() const { return m_loadError; }

    /// How far the second line was lowered onto the outline.
    float BaseOffset() const;
    /// The height of the first (end 0) or last point below the outline's top once the outline is
    /// scaled to width; 0 for an outline without width.
    float EndHeight(float width, int atEnd) const;
    /// The outline scaled to width, reversed and mirrored on request, its first point on anchor.
    QVector<QLineF> PlacedOutlineSegments(float width, const QPointF& anchor, int reverse, int flip) const;
    /// The second line placed with the outline and moved by distance, or without a second line the
    /// placed outline offset by distance along its normals.
    QVector<QLineF> PlacedPoints(float width, float distance, const QPointF& anchor, int reverse, int flip) const;
    /// The feature outlines at the placed reference point; empty without features or when distance
    /// is less than BaseOffset.
    QVector<QVector<QVector2D>> PlacedFeatures(float width, float distance, const QPointF& anchor, int reverse,
                                               int flip) const;

    QVector<QVector2D> mainOutline;
    QVector<QVector2D> secondLine;
    /// Relative to the reference point.
    QVector<QVector<QVector2D>> features;
    QVector2D referencePoint;
    float featureDepth = 0.0f;
    float baseOffset = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;

    /// The colour groups of pieces (colour and segments in chain order) joined where their ends lie
    /// within tolerance of each other, same colours only, in the order the groups were started.
    static QVector<SegmentGroup> JoinSegments(QVector<SegmentGroup> items, float tolerance);
    /// The segments from each point to the next.
    static QVector<QLineF> ToSegments(const QVector<QVector2D>& points);

private:
    void ReadPointFile(const QString& path);
    void ReadDxfOutline(const QString& path);
    void Normalise();
    void LowerSecondLine();
    void MeasureFeatureDepth();
    static void OrientFeature(QVector<QVector2D>& feature);
    // Scaled to width, reversed, mirrored, first point on anchor; offset receives the move.
    QVector<QVector2D> PlaceOutline(const QVector<QVector2D>& list, float width, const QVector2D& anchor,
                                    int reverse, int flip, QVector2D* offset = nullptr) const;
    QVector<QVector2D> PlacedSecondLine(float width, float distance, const QVector2D& anchor, int reverse,
                                        int flip) const;
    QVector<QVector2D> OffsetOutline(const QVector<QVector2D>& list, float width, float distance,
                                     const QVector2D& anchor, int reverse, int flip) const;
    // Placement needs an outline with width.
    bool Placeable() const { return !mainOutline.isEmpty() && maxX > 0.0f; }

    QString m_loadError;
};

} // namespace ka
