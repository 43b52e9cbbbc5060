#pragma once

#include "geometry/primitives/AABoundingBox.h"
#include "geometry/DynamicAabbTree.h"
#include "model/core/Plane.h"
#include "model/core/Serialise.h"
#include "geometry/PackScene.h"
#include "shrink/SealedShrinkwrapLine.h"
#include "shrink/Shrinkwrap.h"

#include <QHash>
#include <QLineF>
#include <QPair>
#include <QRectF>
#include <QSet>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QVector2D>
#include <QVector3D>
#include <QVector>

#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace ka {

class Model;
class Progress;
class VertexWelder;

/// \brief The simulated film of a sealed shrink bag: a front and a back sheet of particles joined
/// along the bag outline, with the flat seal flange outside it.
///
/// Setup lays the film out flat from the bag description on a 3 mm grid; the simulation then
/// inflates it round the contents, vacuums and shrinks it. The state lives in one implicitly shared
/// block: copies share it until one of them changes. References between the film's lists are int
/// indices, never pointers, so a copied or grown block stays valid. The contents models the
/// simulation collides with are only read: each is cast against through a scene of its own,
/// built on first use and kept while the model is unchanged.
class SealedShrinkwrapPhysics : public Shrinkwrap, public Serialise
{
public:
    struct Particle
    {
        QVector3D position;
        /// 1 free, 2 resting on the contents.
        int state = 1;
        /// Push-out displacement added when drawing.
        QVector3D offset;
    };

    enum LinkKind { Horizontal = 0, Vertical = 1, Diagonal = 2, Shear = 3, Structural = 4 };

    /// The blocks and waits of the parallel relaxation sweep (defined with the relaxation).
    struct RelaxSchedule;

    /// How far the push-out leaves the film clear of the surface it moves the film out of (its
    /// particles, split points and the film laid over the pack's corners alike), as far as a
    /// particle stops short of the contents it meets: the film is drawn over what it wraps, never
    /// in it.
    static constexpr float kPushOutClearance = 0.2f;

    /// A link's shrink rate is its laid-out length over this: shrink amounts adding up to it would
    /// take the link down to nothing.
    static constexpr float kShrinkRateDivisor = 3.0f;

    struct Link
    {
        int a = 0;
        int b = 0;
        float restLength = 0.0f;
        /// Structural links (4) are classified into 0, 1 and 2 once the film is laid out; shear
        /// links (3) never shrink.
        int kind = Structural;
        float horizontalLength = 0.0f;
        float verticalLength = 0.0f;
        float horizontalRate = 0.0f;
        float verticalRate = 0.0f;
    };

    struct Triangle
    {
        int a = 0;
        int b = 0;
        int c = 0;
        QVector3D normal;
        /// The triangle's leaf in the film's triangle tree; null until inserted.
        DynamicAabbTreeNode* leaf = nullptr;
    };

    struct RenderTriangle
    {
        int a = 0;
        int b = 0;
        int c = 0;
        QVector3D normal;
        bool visible = true;
    };

    /// A particle placed as the weighted sum of three others (the points where holes cut the flange).
    struct Connection
    {
        int p0 = 0;
        int p1 = 0;
        int p2 = 0;
        float w0 = 0.0f;
        float w1 = 0.0f;
        float w2 = 0.0f;
    };

    /// Three push-out vertex indices.
    struct PushOutTriangle
    {
        int a = 0;
        int b = 0;
        int c = 0;
    };

    enum DirtyBit : uint {
        TreeStale = 0x01,
        NormalsStale = 0x02,
        PushOutApplied = 0x04,
        ContactsStale = 0x08,
        RestLengthsStale = 0x10,
        VisibleCountStale = 0x20,
    };

    struct FilmData : QSharedData
    {
        FilmData() = default;
        /// Copies everything, the triangle tree node for node into a tree of the copy's own (its
        /// leaves in the copy's triangles), so the copy answers every query as the original.
        FilmData(const FilmData& other);
        FilmData& operator=(const FilmData&) = delete;
        ~FilmData();

        QVector<Particle> particles;
        QVector<Particle> previousParticles;
        /// One per render vertex.
        QVector<QVector3D> normals;
        QVector<QVector2D> uvs;
        QVector<Link> links;
        QVector<Triangle> triangles;
        QVector<int> verts2tris;
        QVector<int> verts2trioffs;
        QVector<int> novac;
        /// For every render vertex, the index of its particle.
        QVector<int> rparticles;
        QVector<RenderTriangle> rtriangles;
        int visibleTriangleCount = 0;
        QVector<int> renderAdjacency;
        int seamtstart = 0;
        int seamnstart = 0;
        /// For every outline point with a flange particle, the index of its entry in normals.
        QVector<int> seamedgenormaltobag;
        int seampparticlesstart = 0;
        QVector<QVector<int>> seamstring;
        float linkslen = 0.0f;
        DynamicAabbTree triangleTree;
        QVector2D finallabelsize;
        int orientation = 0;
        AABoundingBox startaabb;
        int firstconnection = 0;
        QVector<Connection> connections;
        int firstconnectrvert = 0;
        QVector<QVector3D> corrections;
        QVector<PushOutTriangle> potris;
        QVector<QVector3D> poverts;
        QVector<QVector3D> ponorms;
        QVector<QVector2D> pouvs;
        QVector<QVector<float>> cartonguides;
        uint dirty = 0;
        /// The share of its laid-out length every link has lost to the shrink so far, along the
        /// layout's x and y: the shrink amounts applied over kShrinkRateDivisor.
        QVector2D shrunk;
        /// The links at each particle, as link index × 2 + end (0 its a, 1 its b), in ascending link
        /// order: entries linkIncidence[linkIncidenceOffsets[p]] up to the next particle's offset.
        /// Derived from the links' ends, which no step changes; empty until first needed, and
        /// emptied by Edit.
        QVector<int> linkIncidenceOffsets;
        QVector<int> linkIncidence;
        /// Scratch of the averaged relaxation: each link's correction of this iteration.
        QVector<QVector3D> linkCorrections;
        /// How the stored-order relaxation sweep is shared out over threads: the particles in
        /// blocks of nearby ones, each block's links swept in stored order, a link waiting only
        /// for the earlier links of other blocks at its ends. Derived from the links' ends (and,
        /// for the blocks' shapes only, the positions when it was made) like the incidence, and
        /// emptied with it; copies share it, as it is never changed once made.
        std::shared_ptr<const RelaxSchedule> relaxSchedule;
    };

    /// One grid cell of the set-up: its rectangle (height -3: it spans [y - 3, y]), the edges of
    /// its polygon as pairs of welded point indices, and the outline lines that cross it.
    struct Cell
    {
        QRectF rect;
        QVector<QPair<int, int>> edges;
        QVector<int> lineIndices;
    };

    /// Inside when normal · p − distance <= 0.
    struct ClipPlane
    {
        QVector2D normal;
        float distance = 0.0f;
    };

    SealedShrinkwrapPhysics();
    SealedShrinkwrapPhysics(const SealedShrinkwrapPhysics& other);
    SealedShrinkwrapPhysics& operator=(const SealedShrinkwrapPhysics& other);
    ~SealedShrinkwrapPhysics() override;

    bool IsEmpty() const { return d->particles.isEmpty(); }
    void Clear();
    const FilmData& Data() const { return *d; }
    /// The block made unique, for direct changes by tools and tests.
    FilmData& Edit()
    {
        d->linkIncidenceOffsets.clear();
        d->linkIncidence.clear();
        d->relaxSchedule.reset();
        return *d;
    }

    // The activities of the sealed shrink template, one call per step.
    void Inflate(float distance);
    void Deflate(float distance, const Model& contents);
    void InsertContents(float fraction, const QVector<QVector3D>& points, const QVector3D& origin);
    void Settle(const Model& contents);
    void Shrink(float xShrink, float yShrink, const Model& contents);
    /// Pushes what ended up inside the contents back out, as a layer the next step removes:
    /// particle offsets, and replacement triangles for render triangles that cut edgeModel.
    /// Cancelling through progress leaves the film without a push-out.
    void CheckShrinkIntegrity(const Model& edgeModel, const Model& contents, Progress& progress);
    /// How many particles the film draws inside the contents (at position + offset, so after a
    /// push-out what it left inside): a point is inside when the nearest surface along most of
    /// three rays from it is a back face.
    int ParticlesInside(const Model& contents);
    /// The share of its laid-out length every link has lost to the shrink so far (x, y).
    QVector2D ShrunkShare() const { return d->shrunk; }
    /// The shrink amounts that take the film from ShrunkShare to the rated shares (a substrate's
    /// shrink as a fraction); 0 along an axis whose rating is reached.
    QVector2D ShrinkLeft(const QVector2D& rated) const;
    /// How far the particle that moved most moved in the last vacuum or shrink step; 0 before any.
    float LastStepMove() const;

    // The passes the activities are made of.
    void ResetPushOut();
    void RelaxLinks(int passes);
    void RelaxLinksAveraged(int passes);
    void ComputeNormals();
    void UpdateTriangleTree();
    void ClassifyContacts(const Model& contents);

    /// Replaces out with the film as a model of one node and mesh.
    void CreateModel(Model& out, Progress& progress) const;

    /// Reads a stored film; throws ka::Exception "Invalid shrink film data" when its indices do not
    /// fit its lists (the film is then left as it was).
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// Lays the film out flat from the bag description. Throws ka::Exception when the outline is
    /// too detailed for the film grid; the film is then left as it was.
    void Setup(const QVector<SealedShrinkwrapLine>& lines, const QVector<QVector2D>& seamvecs, int weaknesses,
               int orientation, const QVector3D& centre, const QVector<QLineF>& seamlines,
               const QVector<QVector<QVector2D>>& holes);
    /// Seeds the pucker lines of the following set-ups; without a seed each set-up takes the clock.
    void SetPuckerSeed(std::optional<quint32> seed) { m_puckerSeed = seed; }

    // Set-up operations.
    static QVector<SealedShrinkwrapLine> PrepareOutline(const QVector<SealedShrinkwrapLine>& lines, double sx,
                                                          double sy);
    static QVector<ClipPlane> CellClipPlanes(const QRectF& cell);
    static bool ClipOutlineToCell(const QVector<SealedShrinkwrapLine>& lines, const QRectF& cell,
                                  VertexWelder& welder, QVector<QPair<int, int>>& edges, QVector<int>& lineIndices);
    /// The boundary cells in walk order along the outline; throws when the chains do not form one
    /// closed walk through every crossing point.
    static QVector<int> OrderBoundaryCells(const QVector<Cell>& cells, int pointCount);
    static void CloseCellPolygon(Cell& cell, VertexWelder& welder);
    static int FindInteriorSeedCell(const QVector<Cell>& cells, int columns, int rows, const QVector<QVector3D>& points);
    static void FillInteriorCells(QVector<Cell>& cells, int columns, int rows, int seed, VertexWelder& welder);
    void AddLink(int a, int b, int kind, int backStart, int backOffset, QSet<quint64>& seen);
    void AddLinkOnce(int a, int b, int kind, QSet<quint64>& seen, QHash<quint64, int>* counts);
    void AddTriangle(int a, int b, int c, int backStart, int backOffset);
    void ClassifyLinkDirections();
    void MeasureLinkRestLengths();
    void SetLinkShrinkRates(float divisor);
    void ShuffleLinks();
    void BuildAdjacency();
    /// The render-vertex half of BuildAdjacency, from seamnstart and seamtstart on.
    void BuildRenderAdjacency();
    static QVector<Plane> WeaknessPlanes(const QVector<Cell>& cells, int columns, int rows, int orientation, int count,
                                         std::mt19937& generator);
    static QVector2D SeamDirection(const Cell& a, const Cell& b, const QVector<SealedShrinkwrapLine>& lines,
                                   const QVector<QVector2D>& seamVectors);
    QVector<QVector<QVector2D>> BoundaryPolylines(const QHash<quint64, int>& edgeCounts) const;
    /// Low 32 bits the larger index, high 32 bits the smaller.
    static quint64 EdgeKey(int a, int b);

    // What the template reads once the film is done.
    /// (x of the label size, |y|).
    QVector2D FinalLabelSize() const;
    /// Appends the guide polylines as segments (xa, ya, xb, yb), each with its mirror image across
    /// the middle of the label, a segment on the mirror axis once.
    void CartonGuides(QVector<float>& out) const;
    /// The links' length right after the set-up.
    float LinksLength() const { return d->linkslen; }
    /// The same measure of the links now (offsets not counted).
    float LinkStretch() const;

    // Drawing interface.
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

private:
    /// The one length measure of links, in the set-up and every relaxation alike (QVector3D's
    /// own is not inline, and the loops measure links millions of times a step): the sum of
    /// squares in the order QVector3D::dotProduct adds them.
    static float LinkLength(const QVector3D& v) { return std::sqrt(v.x() * v.x() + v.y() * v.y() + v.z() * v.z()); }

    /// What the seal flange step hands on to the rest of the set-up.
    struct FlangeRecord
    {
        int particle = 0;
        QVector3D normal;
    };
    struct FlangeResult
    {
        /// Render records of the flange; record r becomes render vertex (particle count + r).
        QVector<FlangeRecord> records;
        /// Flange render triangles in record indices.
        QVector<RenderTriangle> triangles;
        /// Per outline point: -2 when it has a flange particle, else -1; then its two copies.
        QVector<int> frontCopy;
        QVector<int> backCopy;
        /// The outline points with a flange particle, in walk order.
        QVector<int> outlinePoints;
        QHash<quint64, int> edgeCounts;
        /// Record index of the first cut point's front copy; -1 when nothing was cut.
        int firstCutRecord = -1;
    };

    void LayOut(const QVector<SealedShrinkwrapLine>& lines, const QVector<QVector2D>& seamvecs, int weaknesses,
                int orientation, const QVector3D& centre, const QVector<QLineF>& seamlines,
                const QVector<QVector<QVector2D>>& holes);
    void BuildFlange(const QVector<Cell>& cells, const QVector<int>& walk, const QVector<SealedShrinkwrapLine>& lines,
                     const QVector<QVector2D>& seamvecs, const QVector<QLineF>& seamlines,
                     const QVector<QVector<QVector2D>>& holes, const QVector2D& gridCentre, QSet<quint64>& seen,
                     FlangeResult& result);
    int VisibleTriangleCount() const;
    void PlaceConnectedParticles();
    int ReportedChanges(bool pushOutReset) const;
    void VacuumCollisions(const PackScene& contents);
    template <class Corner>
    float SelfCollision(int i, const QVector3D& from, const QVector3D& cur, const Corner& corner,
                        QVector<const DynamicAabbTreeNode*>& stack, QVector<const DynamicAabbTreeNode*>& leaves,
                        std::vector<int>* tested) const;
    void ClassifyContacts(const PackScene& contents);
    void EnsureLinkIncidence();
    /// The schedule of the parallel relaxation sweep for blocks blocks, made when missing or made
    /// for another count.
    const RelaxSchedule& EnsureRelaxSchedule(int blocks);
    bool BlockContents(float fraction, const QVector<QVector3D>& points, const QVector3D& origin);
    void ApplyPushOut(const Model& edgeMeshes, const PackScene& edges, const PackScene& contents, Progress& progress);
    void LayFilmOverCorners(const Model& edgeMeshes, const PackScene& edges);
    void RefinePushOut(const PackScene& edges, VertexWelder& welder, QVector<QVector2D>& welderUvs);
    void ValidateIndices() const;

    QSharedDataPointer<FilmData> d;
    std::optional<quint32> m_puckerSeed;
    /// The contents and edge models' scenes, kept while those models stay as they are, so a
    /// simulation builds each once.
    PackScenes m_scenes;
};

} // namespace ka
