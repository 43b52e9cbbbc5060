#pragma once

#include "model/LabelMeshes.h"

#include <QHash>
#include <QImage>
#include <QMatrix4x4>
#include <QPair>
#include <QRect>
#include <QSet>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

namespace ka {

class AABoundingBox;
class FaceArray;
class Label;
class Material;
class Mesh;
class Model;
class Node;
class Plane;
class Progress;

/// \brief The geometry every 3D export and the ray tracer take their meshes from: meshes in their
/// current pose, welded vertex arrays, labels turned into meshes; and the material baking of
/// writers that carry one texture per material.
///
/// Impossible input gives unchanged or empty geometry; nothing here reports errors.
class ExporterUtils
{
public:
    /// Node id to an extra matrix multiplied onto that node's transformation.
    using Overrides = QHash<int, QMatrix4x4>;
    /// Per node key, per mesh id, per vertex index: the label coordinates of one label.
    using LabelUvTable = QHash<int, QHash<int, QHash<int, LabelCoordinateEntry>>>;
    /// Per node key, the label meshes of its meshes: front, then back, mesh by mesh.
    using LabelMeshTable = QHash<int, QVector<Mesh>>;
    /// (node key, label id) pairs already given meshes.
    using LabelDoneSet = QSet<QPair<int, int>>;

    /// Gives every mesh tangents and channel-0 texture coordinates (cylindrical about the model's
    /// box where it has none), so that labels can be painted onto it; rebuilds the mesh trees.
    static void PrepareModelForLabels(Model& model);
    /// The meshes whose textures receive label artwork: the first mesh of each node under a
    /// base-artwork label without shrink guides, then of each node a label is applied to, in
    /// that order, without repeats from the second rule.
    static QVector<int> LabelBaseMeshes(const Model& model);
    /// A copy of the model whose labels are painted into the textureSize x textureSize textures
    /// of the meshes under them, the labels themselves gone. A cancel through progress gives an
    /// unchanged copy.
    static Model MergeLabelsIntoBaseMeshes(const Model& model, int textureSize, Progress* progress);
    /// Paints the label meshes lying over the base mesh into its colour picture and, when that
    /// is not null, its opacity picture: a texel takes the colour of the label found straight
    /// above the surface point its texture coordinate names. False when no node carries the
    /// base mesh or the user cancelled (the pictures may then be partly painted).
    static bool PaintLabelsOntoTexture(QImage& colour, QImage& opacity, int baseMeshIndex,
                                       const QVector<int>& labelMeshes, Model& model, Progress* progress);
    /// For each texel (x, y) of window, row by row, the first of faces whose channel-0 texture
    /// triangle (counter-clockwise, edges inside) holds (x / width, y / height); -1 for none.
    static QVector<int> FirstContainingFaces(const Mesh& base, const QVector<int>& faces, const QRect& window,
                                             int width, int height);

    /// Pictures of the material's constant colour (glass and liquid: their tint and opacity value).
    /// With opacityInAlpha the opacity goes into the colour picture's alpha and the opacity
    /// picture stays white.
    static void BakeFlatMaterialImages(int size, const Material& material, QImage& colour, QImage& opacity,
                                       bool opacityInAlpha);
    /// Pictures of the material's diffuse and opacity textures scaled to size x size (the diffuse
    /// colour where there is no texture).
    static void BakeTexturedMaterialImages(int size, const Material& material, QImage& colour, QImage& opacity,
                                           bool opacityInAlpha);

    /// The mesh's positions where the viewer sees them, in the node's space: a folded carton's
    /// hinge vertices (weight exactly 0) taken out of their fold's turn, or a blended animation
    /// model's positions at its interpolation; else the stored ones.
    static QVector<QVector3D> ExportVertices(const Model& model, const Node& node, const Mesh& mesh,
                                             const Overrides& overrides);
    /// The normals to the positions of ExportVertices, unit length where they were changed.
    static QVector<QVector3D> ExportNormals(const Model& model, const Node& node, const Mesh& mesh,
                                            const Overrides& overrides);
    /// Direction a turned toward b by the fraction t of the angle between them (a spherical
    /// blend); a unchanged when they are parallel or opposite.
    static QVector3D RotateToward(const QVector3D& a, const QVector3D& b, float t);
    /// Whether any face has area: a cross product of its first three corners' edges longer than
    /// 1e-6.
    static bool HasNonDegenerateFace(const QVector<QVector3D>& positions, const FaceArray& faces);

    /// Welds vertices agreeing within the tolerances (position box and squared distance, the
    /// normals' smallest dot product, the texture coordinates' squared distance), in order of
    /// first appearance. Only the channels before the first component count of 0 are compared and
    /// kept. The outputs may be the inputs. Faces naming a vertex that does not exist leave the
    /// outputs copies of the inputs.
    static void WeldForExport(const QVector<QVector3D>& positions, const QVector<QVector3D>& normals,
                              const QVector<QVector<QVector3D>>& channels, const QVector<quint32>& componentCounts,
                              const FaceArray& faces, float positionTolerance, float normalThreshold,
                              float textureTolerance, QVector<QVector3D>& outPositions,
                              QVector<QVector3D>& outNormals, QVector<QVector<QVector3D>>& outChannels,
                              FaceArray& outFaces);
    /// The weld of label meshes, in place, carrying tangents and bitangents along: position
    /// tolerance 0.0001, normal threshold 0.98, texture tolerance 0.001.
    static void WeldLabelMesh(QVector<QVector3D>& positions, QVector<QVector3D>& normals,
                              QVector<QVector<QVector3D>>& channels, const QVector<quint32>& componentCounts,
                              QVector<QVector3D>& tangents, QVector<QVector3D>& bitangents, FaceArray& faces);

    /// Turns labels (the listed indices; all when empty) into meshes that follow the surface under
    /// them, the front firstOffset above it and the overlap of a label onto itself firstOffset +
    /// secondOffset above it, each with a mirrored back mesh, filed per node key. Two materials per
    /// converted label go to materials (artwork baked when generateTextures is set), recorded in
    /// materialLabels when given. Labels with flag 0x01 or 0x10 are left out. Cancelling through
    /// progress stops between steps and keeps what was made. The artwork is baked at textureSize
    /// (-1 x -1: the preferences' label texture size).
    static void BuildLabelMeshes(float firstOffset, float secondOffset, Model& model, const QVector<int>& labelIndices,
                                 LabelMeshTable& meshes, QVector<Material>& materials,
                                 QHash<int, int>* materialLabels, bool generateTextures, Progress& progress,
                                 const QSize& textureSize = QSize(-1, -1));
    /// The label coordinates of every mesh vertex the label reaches, in [0, 1] across its width
    /// and height where it lies on the label.
    static LabelUvTable LabelVertexUVs(Model& model, const Label& label);
    /// The label coordinates of a triangle's corners: the first set (when all three have one),
    /// then the second set likewise; only the first when the two lie within 0.1 (squared) of each
    /// other at every corner. firstIsLowest tells whether the first three lie at the first offset:
    /// the first set does, and so does a second set alone (nothing of the label lies under it).
    static QVector<QVector2D> LabelFaceCoords(const QHash<int, LabelCoordinateEntry>& vertices, uint a, uint b, uint c,
                                              bool* firstIsLowest = nullptr);
    /// The label meshes of the subtree of nodeIndex, whose parent sits at parentMatrix; the
    /// front meshes take material firstMaterial, the backs firstMaterial + 1.
    static void BuildLabelNodeMeshes(float firstOffset, float secondOffset, const Model& model, int nodeIndex,
                                     const Label& label, const LabelUvTable& coordinates,
                                     const QMatrix4x4& parentMatrix, LabelDoneSet& done, LabelMeshTable& meshes,
                                     int firstMaterial);

    // The 3D-printer rework of bottles and labels (ExporterPrinter.cpp, ExporterBottle.cpp,
    // ExporterSolidLabels.cpp). The up axis is y.

    /// Closes every opening of the mesh in the plane z = height with flat caps facing capNormal
    /// (only its sign on z counts): the in-plane edges not matched by an edge running the other
    /// way are chained into loops and triangulated together, so an annulus keeps its hole.
    /// Vertices within 0.0001 of the plane are snapped onto it first.
    /// The mesh's face array: facesHD when it holds a face, else faces.
    static const FaceArray& ActiveFaces(const Mesh& mesh);
    static FaceArray& ActiveFaces(Mesh& mesh);
    /// The triangles of the active face array whose corners the mesh holds, three indices each.
    static QVector<int> MeshTriangles(const Mesh& mesh);
    /// The edges of the triangles (three indices each) used by one triangle only, undirected,
    /// each in the direction and order it was first seen.
    static QVector<QPair<int, int>> BorderEdges(const QVector<int>& triangles);
    static void CapMeshAtPlane(float height, Mesh& mesh, const QVector3D& capNormal, const QVector3D& capTexCoord);
    /// Cuts mesh meshIndex (-1: mesh 0) along the plane: it keeps the positive side, a new mesh
    /// appended after the others takes the negative side, both capped along the cut, and every
    /// node holding the mesh gets a sibling copy holding the new one. Neighbouring triangles share
    /// the vertex on the edge they both cross. Returns true.
    static bool SplitMeshByPlane(Model& model, int meshIndex, const Plane& plane);
    /// Removes the flat lids over the outer wall (exterior triangles within 0.01 of its top) and
    /// over the inner wall, and closes the gap between the outer top edge and the inner rim with a
    /// flat ring whose triangles are also appended to exterior. Interior entries plus
    /// interiorOffset are mesh vertex indices. Without a lid outline or an inner rim the mesh is
    /// left unchanged.
    static void CutTopOpening(Model& model, int meshIndex, QVector<int>& exterior, const QVector<int>& interior,
                              int interiorOffset);
    /// Replaces the inner wall given by the arrays by the liquid filling it up to the top of
    /// liquidBox: the wall below that level closed by a flat cap, as a triangle soup. A non-empty
    /// indices lists the wall's triangles reversed (facing out of the cavity), as the bottle pass
    /// hands them; an empty one reads the arrays as a soup. flip turns the cap over.
    static void FillFromInterior(const AABoundingBox& liquidBox, QVector<QVector3D>& positions,
                                 QVector<QVector3D>& normals, QVector<QVector3D>& texCoords,
                                 QVector<uint>& indices, bool flip);
    /// Keeps the part of the triangle soup behind every plane, with flat normals, as a soup with a
    /// trivial index list; each triangle that crossed a plane adds its crossing points as one cut
    /// piece. True when a triangle was cut.
    static bool ClipTrianglesByPlanes(const QVector<QVector3D>& positions, const QVector<QVector3D>& attributes,
                                      const QVector<Plane>& planes, QVector<QVector3D>& outPositions,
                                      QVector<QVector3D>& outNormals, QVector<QVector3D>& outAttributes,
                                      QVector<uint>& outIndices, QVector<QVector<QVector3D>>& pieces);
    /// Joins the pieces end to end (either way round) into outline; true when they make one
    /// closed loop. orientation 0 or 1 picks the turning sense of a closed loop in (x, z), 2 any.
    static bool ChainPolylines(const QVector<QVector<QVector3D>>& pieces, QVector<QVector3D>& outline,
                               int orientation);
    /// Equal to one part in 100000 (after adding 1 to each component), or closer than tolerance.
    static bool PointsClose(float tolerance, const QVector3D& a, const QVector3D& b);
    /// Triangulates the outline (reversed first for an angle beyond +-90 degrees) as a flat soup
    /// facing away from normal unless keepOrder, with cap texture coordinates.
    static void TriangulateCap(float angle, QVector<QVector3D>& outline, const QVector3D& normal,
                               QVector<QVector3D>& positions, QVector<QVector3D>& normals,
                               QVector<QVector3D>& texCoords, QVector<uint>& indices, bool keepOrder);
    /// (x, z) of every position scaled to [0, 1] over their box.
    static void CapTextureCoords(const QVector<QVector3D>& positions, QVector<QVector3D>& texCoords);

    /// A copy of model whose bottle mesh has been made printable as the options ask: inner wall
    /// removed, top opened, liquid fitted to the inner wall, bottle split into front and back.
    /// The model indices, labelsRemoved, textureSize and progress are not used.
    static Model PrepareBottleForPrinting(const Model& source, int bottleModel, int bottleMesh, int liquidModel,
                                          int liquidMesh, bool bottleIsInterior, bool liquidIsFill,
                                          bool removeInterior, bool adjustFill, bool labelsRemoved,
                                          bool labelsMerged, bool cutOpening, bool splitBottle, int textureSize,
                                          Progress& progress);
    /// A model holding only a copy of mesh meshIndex under a copy of the node chain leading to it.
    static Model ExtractMeshModel(const Model& model, int meshIndex);
    /// Whether the listed triangles of the mesh leave the top open: an upward segment from the
    /// model's box centre meets none of them from above.
    static bool HasTopOpening(const Model& model, int meshIndex, const QVector<int>& triangles);

    /// Replaces the labels of the model by solid slabs thickness deep, one node under the root
    /// with one mesh and one material each, appended after everything the model holds; the artwork
    /// is baked textureSize pixels square (-1: the preferences' label texture size). A base
    /// artwork makes no slab: it is baked into the material of the meshes under it.
    static void MakeSolidLabels(float thickness, Model& model, int textureSize = -1);
    /// Crops the first texture of the material's diffuse channel by one pixel on every side (the
    /// border that label baking leaves); a texture of two pixels or less across is kept.
    static void CropLabelTexture(Material& material);
    /// The side walls closing the border between front and back (front's vertices moved).
    static Mesh BuildEdgeWalls(const Mesh& front, const Mesh& back);
};

} // namespace ka
