#pragma once

#include "templates/ShapedBagParameters.h"
#include "templates/turned/SweepMesh.h"

#include <QLineF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

#include <memory>

class QGraphicsScene;

namespace ka {

class Model;
class Shape;
class Spinner3DObject;

/// The five working outlines (only their 3-D points are used).
struct ShapedBagOutlines
{
    QVector<QVector3D> top, mid, base, gusset, pillow;
    static ShapedBagOutlines From(const Shape& top, const Shape& mid, const Shape& base, const Shape& gusset,
                                  const Shape& pillow);
};

/// One mesh of the model with its artwork: the first entry is the main artwork.
struct ShapedBagSection
{
    int meshIndex = 0;
    QString name;
    float artworkWidth = 0.0f, artworkHeight = 0.0f;
    /// The section's part outlines on its artwork, as the loft's export lays them.
    QVector<QLineF> outline;
};

/// The flat film: its size, guide lines and rear seal marker, in millimetres, y down from the top
/// edge.
struct ShapedBagLayout
{
    int width = 0;        ///< Lw
    float length = 0.0f;  ///< L
    int rearSealCode = 0; ///< 0 without a rear seal, else the style + 1
    float rearSealHalf = 0.0f;
    QVector<float> horizontalGuides, verticalGuides;
    QRectF artwork;
    QRectF rearSealMarker;
};

/// The values one artwork label is made with, in the order the label command takes them; the node
/// is given by its index in the model (the caller turns it into the node's id).
struct ShapedBagLabel
{
    QString name;
    int kind = 0;
    int nodeIndex = 0;
    bool overlapRight = true;
    float width = 0.0f, height = 0.0f;
    float gapJumpingDistance = 10.0f;
    float rearFlapSize = 0.0f;
    int rearFlapType = 0;
    float rearFlapOffset = 0.0f, artworkHeightOffset = 0.0f;
    float templateWidth = 0.0f, templateHeight = 0.0f, templateDepth = 0.0f;
    float longLapSize = 0.0f;
    QVector<float> horizGuides, vertGuides, cartonGuides, shrinkGuides;
};

/// \brief The shaped bag's geometry, apart from its dialog: the stack of cross-section rings from
/// the bottom seal to the top seal, the loft through them, the model with its artwork sections,
/// the flat film layout and the label values.
///
/// The body passes through the base, mid and top outlines at their heights; flap rings close it at
/// both ends; interim rings smooth a change of size between base, mid and top, and transition rings
/// ease a change of outline about every 2 mm. Interim rings are held as a ring's arc rings, the
/// transition rings as its interim rings, as the loft's ring walk reads them. The artwork's v runs
/// up the bag so that every ring lands on its own height of the film.
class ShapedBagGeometry
{
public:
    static constexpr int kDivisions = 80;

    ShapedBagGeometry();
    ~ShapedBagGeometry();
    ShapedBagGeometry(const ShapedBagGeometry&) = delete;
    ShapedBagGeometry& operator=(const ShapedBagGeometry&) = delete;

    void SetParameters(const ShapedBagParameters& parameters) { m_p = parameters; }
    const ShapedBagParameters& Parameters() const { return m_p; }
    void SetOutlines(const ShapedBagOutlines& outlines) { m_outlines = outlines; }

    /// Rings, loft and model from the parameters. Returns the new model, or null when a section's
    /// triangle list is malformed or the stack is too large to loft (the message in *error); the
    /// sections of the last good build then stay.
    std::unique_ptr<Model> Rebuild(QString* error = nullptr);

    // The steps of Rebuild, in order.
    /// Deletes the rings and builds the whole stack with its interim and transition rings; throws
    /// ka::Exception, before anything changes, for an outline that cannot make rings, and when the
    /// loft could not take the stack.
    void RebuildShapes();
    void AddFlapShapes(float start, float end, int style, bool bottom);
    void AddInterimShapes();
    /// The smooth curve through (min z, height) of the five rings about the mid ring (the width
    /// curve through their min x); empty without a mid ring with two rings either side.
    QVector<QVector2D> DepthCurve() const;
    QVector<QVector2D> WidthCurve() const;
    /// The interim rings between base and mid and between mid and top along the two curves.
    void AddInterimShapesAlong(const QVector<QVector2D>& depthCurve, const QVector<QVector2D>& widthCurve);
    void AddTransitionShapes();
    void AddTransitionShapesBetween(int index, int count);
    void UpdatePreviewMesh();
    /// The model of the last loft; null when a section's index count is not a multiple of 3.
    std::unique_ptr<Model> BuildModel();

    /// The index of the point of curve nearest to point; -1 for an empty curve.
    static int NearestCurveIndex(const QVector<QVector2D>& curve, const QVector2D& point);

    // Artwork.
    /// L from the current parameters.
    float ArtworkLength() const;
    float BottomSlant() const;
    float TopSlant() const;
    /// The ring heights over H, the first 0 and the last 1.
    QVector<float> NormalisedShapeHeights() const;
    /// Where each ring lands on the film, from its bottom edge (the last is L).
    QVector<float> ArtworkPositions() const;
    ShapedBagLayout CreateLayout() const;
    /// The layout on a cleared scene: film, guides and rear seal marker, nothing enabled.
    static void DrawLayout(QGraphicsScene& scene, const ShapedBagLayout& layout);
    float GluedArtworkHeight() const;
    QVector<float> SealOutlineLines(bool bottom) const;
    /// The labels accept adds: the main artwork and, with glued flaps, the base and top artwork.
    QVector<ShapedBagLabel> LabelArguments(const ShapedBagLayout& layout) const;
    /// The cut-out mask's width: the film without its rear seal, or with it for the lap seals.
    int CutoutMaskWidth() const;
    /// Glued flaps on a three-mesh model: the seal meshes' u and v become their x-z box fractions
    /// (0.5 across a box of no extent). False, with nothing changed, otherwise.
    bool MapSealUVs(Model& model) const;
    /// Texture set 0 of mesh 0, NaN components 0: what the artwork remap starts from.
    static QVector<QVector3D> ReferenceUVs(const Model& model);

    const QVector<Spinner3DObject*>& Rings() const { return m_rings; }
    /// Each ring followed by its interim or transition rings, as the loft takes them.
    QVector<Spinner3DObject*> FlattenedRings() const;
    const SweepMesh& Sweep() const { return m_sweep; }
    const QVector<ShapedBagSection>& Sections() const { return m_sections; }
    int MidPointIndex() const { return m_midPointIndex; }
    float TopShapePathLength() const { return m_topShapePathLength; }

private:
    void DeleteRings();
    Spinner3DObject* NewRing(const QVector<QVector3D>& outline, const QString& name, float y, float width,
                             float depth) const;
    QVector<QVector2D> ControlCurve(bool depth) const;
    void InterimRingsBetween(int from, int to, int curveFrom, int curveTo, const QVector<QVector2D>& depthCurve,
                             const QVector<QVector2D>& widthCurve);
    /// The loft level of each ring (into levels) and the height fraction it stands for (returned).
    QVector<float> HeightKnots(QVector<float>& levels) const;

    ShapedBagParameters m_p;
    ShapedBagOutlines m_outlines;
    QVector<Spinner3DObject*> m_rings;
    SweepMesh m_sweep;
    QVector<ShapedBagSection> m_sections;
    QVector<float> m_steps;
    float m_topShapePathLength = 0.0f;
    int m_midPointIndex = -1;
    bool m_widthsDiffer = false, m_depthsDiffer = false;
};

} // namespace ka
