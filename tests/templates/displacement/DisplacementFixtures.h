#pragma once

// Small models with bump sources for the displacement tests.

#include "model/Label.h"
#include "model/Layer.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"

#include <QImage>
#include <QRectF>

#include <gtest/gtest.h>
#include <QVector>

namespace ka::testing {

/// A grey picture of one value.
QImage FlatImage(int size, int grey);
/// Black with a white square over [from, to] of both axes (as fractions of the picture).
QImage SquareImage(int size, float from, float to);

/// A light material whose bump channel holds image as a texture of that type, enabled, with that
/// scale.
Material BumpMaterial(const QImage& image, int textureType = 2, float scale = 1.0f, bool enabled = true);

/// A bump effect layer with a front (and optionally back) rendition-0 raster of image placed over
/// bounds (millimetres), its effect material's height scale as given.
Layer BumpLayer(const QImage& image, const QRectF& bounds, float scale, bool back);

/// One node per mesh under a root node, each mesh with its own material index as given.
Model NodesModel(const QVector<Mesh>& meshes, const QVector<int>& materialIndices);

/// A flat grid in z = 0 over size x size millimetres, cells x cells squares, normals +z, UVs 0..1
/// in its last channel.
Mesh PlaneGrid(float size, int cells);

/// Vertex lists of one length, every face index inside them, positions and normals finite.
::testing::AssertionResult MeshIsSound(const Mesh& mesh);

} // namespace ka::testing
