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

class FaceArray;
class Label;
class Material;
class Mesh;
class Model;
class Node;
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
    /// progress stops between steps and keeps what was made.
    static void BuildLabelMeshes(float firstOffset, float secondOffset, Model& model, const QVector<int>& labelIndices,
                                 LabelMeshTable& meshes, QVector<Material>& materials,
                                 QHash<int, int>* materialLabels, bool generateTextures, Progress& progress);
    /// The label coordinates of every mesh vertex the label reaches, in [0, 1] across its width
    /// and height where it lies on the label.
    static LabelUvTable LabelVertexUVs(Model& model, const Label& label);
    /// The label coordinates of a triangle's corners: the first set (when all three have one),
    /// then the second set likewise; only the first when the two lie within 0.1 (squared) of each
    /// other at every corner. firstIsFirstSet tells whether the first three are the first set.
    static QVector<QVector2D> LabelFaceCoords(const QHash<int, LabelCoordinateEntry>& vertices, uint a, uint b, uint c,
                                              bool* firstIsFirstSet = nullptr);
    /// The label meshes of the subtree of nodeIndex, whose parent sits at parentMatrix; the
    /// front meshes take material firstMaterial, the backs firstMaterial + 1.
    static void BuildLabelNodeMeshes(float firstOffset, float secondOffset, const Model& model, int nodeIndex,
                                     const Label& label, const LabelUvTable& coordinates,
                                     const QMatrix4x4& parentMatrix, LabelDoneSet& done, LabelMeshTable& meshes,
                                     int firstMaterial);
};

} // namespace ka
