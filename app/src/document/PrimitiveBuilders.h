#pragma once

#include <QString>
#include <QVector>

namespace ka {

class Mesh;
class PhysicalFoldData;

// Builders of the simple shapes the primitives dialog offers. Each fills an empty mesh with
// vertices, normals, one texture channel (u, v, 0) and counter-clockwise triangles, centred on the
// origin with Y up: width along X, height along Y, depth along Z. The three counts are the
// dialog's divisions in its order (width, height, depth); a builder reads only those it names.
// Counts below 1 are taken as 1, so a shape always has at least one cell.

/// nx, ny, nz cells along X, Y, Z; six patches that share no vertices (sharp edges).
void BuildCubePrimitive(int nx, int ny, int nz, Mesh& mesh, float width, float height, float depth);
/// rings from the bottom pole to the top pole, segments around; the poles are rings of
/// coincident vertices.
void BuildSpherePrimitive(int rings, int segments, int unused, Mesh& mesh, float width, float height, float depth);
/// segments around the axis, divisions along the height, cap rings on each end.
void BuildCylinderPrimitive(int segments, int divisions, int capRings, Mesh& mesh, float width, float height,
                            float depth);
/// A flat grid at y = +height/2 facing up.
void BuildPlanePrimitive(int nx, int unused, int nz, Mesh& mesh, float width, float height, float depth);
/// divisions rings from the base up to the apex.
void BuildPyramidPrimitive(int unused, int divisions, int unusedToo, Mesh& mesh, float width, float height,
                           float depth);
/// The flat carton of the die-line stored in a carton data file (in the X-Y plane), with its fold
/// record, its guide lines (four floats a line) and its width and height. Throws ka::Exception when
/// the file cannot be read; a die-line the face generator cannot turn into faces leaves the mesh
/// without vertices.
void BuildOutlinePrimitive(const QString& path, Mesh& mesh, PhysicalFoldData& foldData, QVector<float>& guides,
                           float* width, float* height);

} // namespace ka
