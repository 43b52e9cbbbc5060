#pragma once

#include "geometry/ImageQuadTree.h"
#include "lighting/image/FloatImage.h"

#include <QImage>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QVector>
#include <QVector3D>
#include <QVector4D>

namespace ka {

class Mesh;
class Progress;
class RemeshMesh;
struct RemeshChannels;

/// The settings and caches of a mesh displacer.
class MeshDisplacerData : public QSharedData
{
public:
    /// Largest displacement in millimetres, in [-20, 20]; its sign chooses the direction.
    float height = 2.0f;
    /// In [0, 1]: how finely the region is subdivided.
    float meshSmoothness = 0.5f;
    /// Blur of the height field: int(edge smoothness × 32) pixels.
    float edgeSmoothness = 0.5f;
    /// false: white is highest; true: black is highest.
    bool invert = false;
    /// Remesh and reassemble the region without subdividing or displacing it.
    bool remeshOnly = false;
    QImage image;
    /// One-channel heights derived from the image, blurred (cache).
    FloatImage heightField;
    /// Marked pixels (value > 0) of the height field (cache).
    ImageQuadTree quadtree;
    /// Bit 1 height changed, bit 2 mesh smoothness changed, bit 4 image, invert or edge smoothness.
    int dirty = 1;
};

/// \brief Turns a grey-scale image into real relief on a mesh.
///
/// The image is placed on the mesh through UV triples that a caller-supplied source gives per
/// triangle; wherever it is not black (not white when inverted) the surface is pushed out along
/// its normals by up to the height. Only the triangles that the marked part of the image touches
/// change: they are cut out, remeshed to an even edge length, finely subdivided, displaced and
/// given new normals, and appended after the untouched triangles. Every source vertex keeps its
/// index in the result and the new vertices follow, so the source's faces still name the same
/// vertices (the ray tracer's undisplacer relies on this). The height field and its quadtree are
/// built once per image and setting and reused by every later call. Not for use from two threads
/// at once; a copy shares the settings until one of them changes (copy on write).
class MeshDisplacer
{
public:
    /// Places source triangles on the displacement image; the caller owns it.
    class DisplacementUV
    {
    public:
        virtual ~DisplacementUV() = default;
        /// UV triples (x = u, y = v, v upwards; z ignored) placing one source triangle on the image,
        /// three entries per triple; faceVertices points at its three vertex indices.
        virtual QVector<QVector3D> FaceUVs(int faceIndex, const int* faceVertices) const = 0;
        /// true: samples outside [0, 1] take the edge pixels; false: the image repeats.
        virtual bool ClampToEdge() const = 0;
        /// 1 for the base-label source, 2 for the label-UV source.
        virtual int SourceKind() const = 0;
    };

    /// Sample points and sub-triangles of the subdivided region. A position's w is the sample's
    /// barycentric weight of corner 0 of the region face that created it, a normal's w that of
    /// corner 1; samples and sub-triangles are grouped by region face, in region-face order.
    struct Samples
    {
        QVector<QVector4D> positions;
        QVector<QVector4D> normals;
        /// Three sample indices per sub-triangle.
        QVector<int> triangles;
        QVector<int> newPointsPerFace;
        QVector<int> trianglesPerFace;
    };

    MeshDisplacer();
    MeshDisplacer(const MeshDisplacer& other);
    MeshDisplacer& operator=(const MeshDisplacer& other);
    virtual ~MeshDisplacer();

    /// Clamped to [-20, 20].
    void SetHeight(float height);
    float Height() const { return d->height; }
    /// Clamped to [0, 1].
    void SetMeshSmoothness(float smoothness);
    float MeshSmoothness() const { return d->meshSmoothness; }
    void SetEdgeSmoothness(float smoothness);
    float EdgeSmoothness() const { return d->edgeSmoothness; }
    void SetInvert(bool invert);
    bool Invert() const { return d->invert; }
    void SetRemeshOnly(bool remeshOnly);
    bool RemeshOnly() const { return d->remeshOnly; }
    void SetImage(const QImage& image);
    QImage Image() const { return d->image; }

    /// The blurred height field and its quadtree as the last Displace built them.
    const FloatImage& HeightField() const { return d->heightField; }
    const ImageQuadTree& QuadTree() const { return d->quadtree; }

    /// Displaces the triangles of source that touch the marked part of the image into result. True
    /// when result was written; false, result untouched, when no triangle touches the marked part
    /// (before the progress is touched) or when the progress was cancelled (its section is then
    /// left open: the caller abandons a cancelled progress).
    bool Displace(const Mesh& source, const DisplacementUV* uvSource, bool reverseDirection, Mesh& result,
                  Progress& progress);

    /// Rebuilds a triangle mesh in place with edges of about one length (a quarter of the shortest
    /// edge, at least 1), keeping its shape, its boundary vertices, normals, tangents and texture
    /// channels; bitangents become (0, 1, 0), weights 1. Vertices on creases and UV seams of the
    /// last channel are not welded. A cancelled progress stops at the next pass and leaves the mesh
    /// as far as it got.
    void IsotropicRemesh(Mesh& mesh, Progress& progress) const;
    /// Ten iterations of splits, collapses, flips, tangential relaxation and projection back onto
    /// the surface as it was on entry.
    static void RemeshPasses(double targetLength, RemeshMesh& mesh,
                             const RemeshChannels& channels, Progress& progress);

    /// One channel of |scale| × red (1 − red when inverted) per pixel, tag Height. Images that are
    /// not in a 32-bit format are converted first.
    static FloatImage MakeHeightField(const QImage& image, float scale, bool invert);
    /// Separable Gaussian blur of the first channel, edges clamped.
    static FloatImage BlurHeightField(const FloatImage& field, int radius);

    /// The source's triangles (ascending) of which a UV triple touches the marked region.
    QVector<int> FacesInRegion(const Mesh& source, const DisplacementUV* uvSource) const;
    /// The region's triangles (ascending) whose last-channel UVs touch the marked region.
    QVector<int> RegionFaces(const Mesh& region) const;
    /// The faces cut out into a mesh of their own, with a last texture channel holding each
    /// vertex's displacement UV; tangents are computed from it when the source has none.
    static Mesh ExtractRegion(const Mesh& source, const QVector<int>& faces, const DisplacementUV* uvSource);
    static void ComputeTangents(Mesh& mesh);
    /// Removes the faces (highest first); vertices stay.
    static void RemoveFaces(Mesh& mesh, const QVector<int>& faces);
    /// Appends the samples as new vertices and triangles, then the region's triangles that are not
    /// region faces, each over three vertices of its own.
    static void AppendSamples(const Mesh& region, const QVector<int>& regionFaces, const Samples& samples,
                              Mesh& result);

    /// Subdivides the region faces, sharing the samples of shared corners and edges. False when
    /// the progress was cancelled (the lists are then incomplete).
    static bool SampleFaces(const Mesh& region, const QVector<int>& regionFaces, bool remeshOnly,
                            float meshSmoothness, Samples& samples, Progress& progress);
    /// The points and triangles of one face with the given segments per edge (edge 0 from corner 1
    /// to corner 2, edge 1 from 2 to 0, edge 2 from 0 to 1) and rings. Points come in the order:
    /// the corners, the inner points of edges 0, 1 and 2 (each from its start corner), then the
    /// inner points of the face.
    static void TessellateTriangle(const QVector3D corners[3], const QVector3D normals[3], const int segments[3],
                                   int rings, QVector<QVector4D>& positions, QVector<QVector4D>& pointNormals,
                                   QVector<int>& triangles);
    static int RingCount(const int segments[3]);
    /// The number of points of a tessellated face, and twice it as a room for its triangles.
    static void TessellationSize(const int segments[3], int rings, int& points, int& triangles);
    /// Moves every sample along its normal by the bilinearly sampled height (against it when
    /// negative is set).
    static void DisplaceSamples(const Mesh& region, const DisplacementUV* uvSource, const QVector<int>& regionFaces,
                                QVector<QVector4D>& positions, const QVector<QVector4D>& normals,
                                const QVector<int>& newPointsPerFace, const FloatImage& heightField, bool negative);
    /// New sample normals: the relief's normals carried from each face's flat frame into the
    /// smooth frame of the surface before displacement.
    static void TransferNormals(const Mesh& region, const QVector<int>& regionFaces,
                                const QVector<QVector4D>& positions, QVector<QVector4D>& normals,
                                const QVector<int>& triangles, const QVector<int>& trianglesPerFace);

private:
    QSharedDataPointer<MeshDisplacerData> d;
};

} // namespace ka
