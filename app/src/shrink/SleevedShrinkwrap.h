#pragma once

#include "model/core/Plane.h"
#include "model/core/Serialise.h"
#include "geometry/PackScene.h"
#include "shrink/PackTrees.h"
#include "shrink/Shrinkwrap.h"

#include <QHash>
#include <QMatrix4x4>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QVector2D>
#include <QVector3D>
#include <QVector>

namespace ka {

class Model;
class Progress;

/// \brief A tube of shrink film slid over a pack and shrunk onto it.
///
/// The film is a mass-spring net: rings of particles around the sleeve's axis (the world y axis for
/// orientation 0, the x axis for orientation 1), ring springs around each ring, column springs
/// between neighbouring rings and two triangles per grid cell for drawing. Every change of a
/// dimension lays out a fresh net; the simulation then shrinks it onto the pack, and the accepted
/// film is baked into an ordinary model whose label seam falls on a grid column.
///
/// The state lives in one implicitly shared block: copies share it until one of them changes. A
/// default-constructed sleeve has no block; its getters answer 0 and its operations do nothing.
/// Dimensions that cannot be laid out (a cell below 0.1 mm, a cut length or lay-flat width that is
/// not positive, a pack outline of fewer than three points, a net too large) are refused with a
/// ka::Exception, and the sleeve stays as it was.
class SleevedShrinkwrap : public Shrinkwrap, public Serialise
{
public:
    using NodeTransforms = QHash<int, QMatrix4x4>;

    struct Particle : public Serialise
    {
        QVector3D position;
        /// Force accumulated in the current pass.
        QVector3D force;
        /// 1 free; 0 once stuck to the pack (it never moves again).
        float mass = 1.0f;
        /// Position at the start of the current tick (not stored).
        QVector3D previousPosition;
        /// u around the sleeve, v along the axis, both 0..1.
        QVector2D uv;
        /// Display offset added when drawing and baking: pushes the film out of the pack's surface.
        QVector3D nudge;

        void Read(DocumentReader& reader) override;
        void Write(DocumentWriter& writer) const override;
    };

    enum SpringOrientation { RingSpring = 0, ColumnSpring = 1 };

    struct Spring : public Serialise
    {
        quint32 iD = 0;
        int p0Index = 0;
        int p1Index = 0;
        int orientation = RingSpring;
        float restLength = 0.0f;
        /// 1 settled, 0 still shrinking (counted in activesprings).
        int state = 1;

        void Read(DocumentReader& reader) override;
        void Write(DocumentWriter& writer) const override;
    };

    struct Triangle : public Serialise
    {
        int p0 = 0;
        int p1 = 0;
        int p2 = 0;
        /// 0 not yet fitted to the pack, 1 fitted (its nudges are final).
        int state = 0;

        void Read(DocumentReader& reader) override;
        void Write(DocumentWriter& writer) const override;
    };

    /// The net and the sleeve's dimensions. Particle k belongs to ring k / n at position k mod n
    /// (n particles per ring), ring 0 at the low end of the axis.
    struct SleeveData : public QSharedData
    {
        QVector<Particle> particles;
        QVector<Spring> springs;
        QVector<Triangle> triangles;
        /// Per position around the ring, the column springs above it, bottom ring first.
        QVector<QVector<int>> columnSprings;
        /// Per ring, its ring springs in order around the ring.
        QVector<QVector<int>> ringSprings;
        float verttension = 1.0f;
        float horztension = 1.0f;
        float vertscale = 0.5f;
        float horzscale = 0.5f;
        float cutlength = 0.0f;
        /// Lay-flat width of the tube: half its circumference.
        float layflatlength = 0.0f;
        /// Which label panel comes first: 0 the long one, 1 the short one.
        int longlengthstart = 0;
        float longlength = 0.0f;
        float shortlength = 0.0f;
        /// Centre of the cross-section (for orientation 0 also the base height).
        QVector3D shrinkcentre;
        float offset = 0.0f;
        /// Springs still shrinking.
        quint32 activesprings = 0;
        int orientation = 0;
        /// 0 built round a circle, 1 round initialconvexhull.
        int initialtype = 0;
        QVector<QVector2D> initialconvexhull;
        /// Orientation 1 only: the sleeve's lowest point is moved to sticktobasey.
        bool sticktobase = false;
        float sticktobasey = 0.0f;
        bool shrinkstarted = false;
        float cellsize = 1.25f;
        /// The springs at each particle (SleeveSpringIncidence's lists): derived from the springs'
        /// ends, which the shrink never changes, so built on the first tick of a net and kept.
        QVector<int> springIncidenceOffsets;
        QVector<int> springIncidence;
    };

    /// The smallest cell size a net is laid out with.
    static constexpr float kMinCellSize = 0.1f;
    /// The most particles a net may have.
    static constexpr double kMaxParticles = 1.0e6;

    SleevedShrinkwrap();
    /// A sleeve laid out round the pack (Initialise).
    SleevedShrinkwrap(const QVector<Model>& models, const QVector<int>& indices, const NodeTransforms& nodeTransforms,
                      int orientation);
    SleevedShrinkwrap(const SleevedShrinkwrap& other);
    SleevedShrinkwrap& operator=(const SleevedShrinkwrap& other);
    ~SleevedShrinkwrap() override;

    // Net builders (SleeveFilmSetup.cpp): a fresh net round a circle or round a closed outline in
    // the cross-section plane of the orientation. They refuse what cannot be laid out.
    static QSharedDataPointer<SleeveData> BuildCircularSleeve(
        float cutLength, float layflat, float offset, float longLength, float shortLength, float stickToBaseY,
        float cellSize, float horzScale, const QVector3D& centre, int orientation, int longLengthStart,
        bool stickToBase, float vertScale, float horzTension, float vertTension);
    static QSharedDataPointer<SleeveData> BuildOutlineSleeve(
        float cutLength, float layflat, float offset, float longLength, float shortLength, float stickToBaseY,
        float cellSize, float horzScale, const QVector<QVector2D>& outline, const QVector3D& centre,
        int orientation, int longLengthStart, bool stickToBase, float vertScale, float horzTension,
        float vertTension);
    /// The two planes that bound the sleeve along its axis (facing out of it).
    QVector<Plane> SleeveClipPlanes() const;

    /// Gives the sleeve this net (a builder's or a test's) and marks every array changed.
    void TakeRecord(const QSharedDataPointer<SleeveData>& record);
    /// The shared block; null without one.
    const SleeveData* Data() const { return d.constData(); }

    // Dimensions and fits (SleevedShrinkwrap.cpp). The rebuilding setters ignore values closer
    // than 0.01 to the current ones.
    /// Lays out a default sleeve round the pack: its extent along the axis, its outline (a circle
    /// when the outline is round enough, else the smoothed hull) 0.5 mm out.
    void Initialise(int orientation, const QVector<Model>& models, const QVector<int>& indices,
                    const NodeTransforms& nodeTransforms);
    float CutLength() const;
    void SetCutLength(float value);
    /// Cut length = the pack's extent along the axis, offset 0.
    void FitCutLength(const QVector<Model>& models, const QVector<int>& indices);
    float Offset() const;
    void SetOffset(float value);
    float LayflatLength() const;
    /// Also sets the long panel to the whole width and the short one to 0.
    void SetLayflatLength(float value);
    /// Re-centres the sleeve and takes its lay-flat width from the part of the pack inside it.
    void FitLayflat(const QVector<Model>& models, const QVector<int>& indices, const NodeTransforms& nodeTransforms);
    float CellSize() const;
    void SetCellSize(float value);
    bool StickToBase() const;
    void SetStickToBase(bool value);
    int LongLengthStart() const;
    void SetLongLengthStart(int value);
    float LongLength() const;
    void SetLongLength(float value);
    float ShortLength() const;
    void SetShortLength(float value);
    int Orientation() const;
    float VertScale() const;
    void SetVertScale(float value);
    float HorzScale() const;
    void SetHorzScale(float value);
    float VertTension() const;
    void SetVertTension(float value);
    float HorzTension() const;
    void SetHorzTension(float value);
    bool IsShrinkStarted() const;
    /// Label panel edges: first for orientation 1, second for orientation 0.
    void PanelGuides(QVector<float>& first, QVector<float>& second) const;

    // Simulation (SleeveSimulation.cpp). The pack models are only read; their mesh trees should
    // be built (a model whose trees are out of date is copied and built once per call).
    /// Cuts every spring's rest length by its scale before the first tick.
    void ApplyShrinkScales();
    /// Clears the nudge of every particle no triangle uses.
    void PrepareSimulation();
    /// One timer tick: iterations + 1 force passes, the collision pass, a batch of 10 triangles
    /// fitted, and the active share and the split of the tick's time reported (each may be null).
    void Step(int iterations, const QVector<Model>& models, const QVector<int>& indices,
              const NodeTransforms& nodeTransforms, int* activePercent, int* forcesPercent,
              int* collisionsPercent, int* fitPercent);
    /// Pushes the film out of the pack on triangles first .. first + count - 1 (count -1: to the
    /// end). Mode 0 (a tick's batch) fits only triangles whose corners are all stuck and marks them
    /// fitted; mode 1 (the final pass) fits every triangle not yet fitted and marks none.
    void FitToPack(const QVector<Model>& models, const QVector<int>& indices, const NodeTransforms& nodeTransforms,
                   Progress* progress, int mode, int first, int count);
    /// The last fitting step, after the final FitToPack (SleeveClearance.cpp): lifts the film where
    /// the pack comes closer under any of its triangles than the labels drawn over the pack may
    /// reach, so that it stands a particle's stopping distance clear of the pack there.
    void StandClearOfPack(const QVector<Model>& models, const QVector<int>& indices,
                          const NodeTransforms& nodeTransforms, Progress* progress);
    /// How many particles the film shows inside one of the models (at position + nudge, so after the
    /// fitting what it left inside): PackScene::Encloses.
    int ParticlesInside(const QVector<Model>& models);
    /// The first triangle of the next tick's batch, shared by every sleeve.
    static int FitBatchCursor();

    /// Bakes the film into a new model (SleeveModelOutput.cpp).
    void CreateModel(Model& model, Progress* progress) const;

    QVector2D LabelURange() const override;
    QMatrix4x4 TextureMatrix() const override;
    int VertexCount() const override;
    void GetVertices(float* xyz) const override;
    bool HasNormals() const override;
    void GetNormals(float* xyz) const override;
    void GetUVs(float* uv) const override;
    int TriangleCount() const override;
    void GetTriangles(quint32* indices) const override;
    int LineCount() const override;
    void GetLines(quint32* indices) const override;
    AABoundingBox BoundingBox() const override;

    /// Reads a stored sleeve (creating the block when there is none). A sleeve stored before its
    /// shrink started is laid out again from its dimensions; a started one takes the stored net,
    /// whose indices are checked first. Throws ka::Exception on damaged data, leaving the sleeve
    /// as it was.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

private:
    /// A new net from the dimensions of values, by the builder its initialtype names.
    static QSharedDataPointer<SleeveData> BuildFrom(const SleeveData& values);
    /// Builds from values and takes the result.
    void Rebuild(const SleeveData& values);

    QSharedDataPointer<SleeveData> d;
    /// The pack models' scenes, kept while the models stay as they are, so a shrink builds each once.
    PackScenes m_scenes;
    /// The pack models with their mesh trees, kept likewise for the fitting.
    PackTrees m_trees;
};

} // namespace ka
