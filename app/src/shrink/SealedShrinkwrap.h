#pragma once

#include "model/core/Serialise.h"
#include "shrink/SealedShrinkwrapLine.h"
#include "shrink/SealedShrinkwrapNoPhysics.h"
#include "shrink/SealedShrinkwrapPhysics.h"
#include "shrink/Shrinkwrap.h"

#include <QLineF>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QVector2D>
#include <QVector3D>
#include <QVector>

namespace ka {

class Model;
class Progress;

/// \brief One sealed shrink bag: its flat description and the two membranes built from it.
///
/// While the bag is only designed the flat membrane is shown; the first simulation step sets the
/// simulated film up from the description and shows that instead. The drawing interface answers
/// for whichever is active. Copies share one block until either changes. The stored form holds the
/// description, and in the simulated form also the film's state.
class SealedShrinkwrap : public Shrinkwrap, public Serialise
{
public:
    using Line = SealedShrinkwrapLine;

    struct SealedData : QSharedData
    {
        SealedShrinkwrapNoPhysics membrane;
        SealedShrinkwrapPhysics film;
        int orientation = 0;
        QVector<Line> lines;
        QVector<QVector2D> seamvecs;
        int weaknesses = 0;
        QVector<QLineF> seamlines;
        QVector<QVector<QVector2D>> holes;
        QVector3D centre;
    };

    SealedShrinkwrap();
    SealedShrinkwrap(const SealedShrinkwrap& other);
    SealedShrinkwrap& operator=(const SealedShrinkwrap& other);
    ~SealedShrinkwrap() override;

    /// Drops the film, rebuilds the flat membrane and keeps the description.
    void Setup(const QVector<Line>& lines, const QVector<QVector2D>& seamvecs, int weaknesses, int orientation,
               const QVector3D& centre, const QVector<QLineF>& seamlines, const QVector<QVector<QVector2D>>& holes);

    /// The film, set up from the description when it does not exist yet. Throws ka::Exception when
    /// the outline cannot be laid out; the flat membrane then stays.
    SealedShrinkwrapPhysics& Physics();
    /// The film as it is (empty while the bag is only designed): a const query creates nothing.
    const SealedShrinkwrapPhysics& Physics() const { return d->film; }
    /// Drops the film and rebuilds the flat membrane when a film exists.
    SealedShrinkwrapNoPhysics& NoPhysics();
    const SealedShrinkwrapNoPhysics& NoPhysics() const { return d->membrane; }
    bool HasFilm() const { return !d->film.IsEmpty(); }
    const SealedData& Data() const { return *d; }

    // Simulation steps and results, each on the film (created first when needed).
    void Inflate(float distance);
    void Deflate(float distance, const Model& contents);
    void InsertContents(float fraction, const QVector<QVector3D>& points, const QVector3D& origin);
    void Settle(const Model& contents);
    void Shrink(float horizontalShrink, float verticalShrink, const Model& contents);
    void CheckShrinkIntegrity(const Model& edgeModel, const Model& contents, Progress& progress);
    /// The film's points drawn inside the contents (SealedShrinkwrapPhysics); 0 without a film.
    int FilmPointsInside(const Model& contents);
    /// The film's shrink so far, what is left of it to a rating, and its last step's largest move
    /// (SealedShrinkwrapPhysics); a bag without a film has shrunk nothing and moved nothing.
    QVector2D ShrunkShare() const { return d->film.ShrunkShare(); }
    QVector2D ShrinkLeft(const QVector2D& rated) const { return d->film.ShrinkLeft(rated); }
    float LastStepMove() const { return d->film.LastStepMove(); }
    float LinksLength();
    float LinkStretch();
    void CreateModel(Model& out, Progress& progress);
    QVector2D FinalLabelSize();
    void CartonGuides(QVector<float>& guides);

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
    void SetChangeFlags(int flags) override;
    int ChangeFlags() const override;
    AABoundingBox BoundingBox() const override;

    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

private:
    const Shrinkwrap& Active() const;
    void RebuildMembrane();

    QSharedDataPointer<SealedData> d;
};

} // namespace ka
