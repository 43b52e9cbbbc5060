// Every tool that appends geometry, run on a closed box, must leave it closed: on a box whose sides
// share their points (smooth normals, one texture chart) the raw index data stays closed, as
// OpenMesh reads it face by face; on a box split at its edges (a normal and a texture square a
// side) it is closed once coincident points are taken as one. A drag of a point of the new
// geometry must open nothing.

#include "editors/points/FaceTools.h"
#include "editors/points/MeshCuts.h"
#include "editors/points/PointEditorOps.h"
#include "model/Progress.h"

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>

namespace closed_mesh_tools_test {

using ka::Mesh;
namespace FT = ka::FaceTools;
namespace MC = ka::MeshCuts;

using Key = std::tuple<float, float, float>;

Key KeyOf(const QVector3D& p)
{
    return Key(p.x(), p.y(), p.z());
}

/// The box -1 .. 1 of 2 x 2 quads a side, counter-clockwise outwards. Smooth: the sides share
/// their points, each normal points from the centre and one texture chart (a projection of the
/// position) covers all. Hard: every side has points of its own with its normal and its own square
/// of the texture.
Mesh Box(bool smooth)
{
    constexpr int n = 2;
    Mesh mesh;
    mesh.name = QStringLiteral("Box");
    mesh.primitiveTypes = 4;
    mesh.textureCoords = {{}};
    mesh.numUVComponents = {2};
    std::map<Key, int> shared;
    const QVector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    int side = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            const QVector3D normal = axes[axis] * sign;
            const QVector3D u = axes[(axis + 1) % 3] * sign, v = QVector3D::crossProduct(normal, u);
            int index[n + 1][n + 1];
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j) {
                    const float s = -1.0f + 2.0f * float(i) / n, t = -1.0f + 2.0f * float(j) / n;
                    const QVector3D p = normal + s * u + t * v;
                    if (smooth) {
                        const auto found = shared.find(KeyOf(p));
                        if (found != shared.end()) {
                            index[i][j] = found->second;
                            continue;
                        }
                        shared[KeyOf(p)] = mesh.vertices.size();
                    }
                    index[i][j] = mesh.vertices.size();
                    mesh.vertices.append(p);
                    mesh.normals.append(smooth ? p.normalized() : normal);
                    mesh.textureCoords[0].append(
                        smooth ? QVector3D(0.3f * p.x() + 0.1f * p.z() + 0.5f, 0.3f * p.y() + 0.05f * p.z() + 0.5f, 0)
                               : QVector3D(0.16f * float(side) + 0.07f * (s + 1.0f), 0.07f * (t + 1.0f), 0));
                }
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    const uint a = uint(index[i][j]), b = uint(index[i + 1][j]), c = uint(index[i + 1][j + 1]),
                               d = uint(index[i][j + 1]);
                    mesh.faces.AddTriangle(a, b, c);
                    mesh.faces.AddTriangle(a, c, d);
                }
            ++side;
        }
    return mesh;
}

QVector<int> Corners(const Mesh& mesh, int f)
{
    const uint* c = mesh.faces.Face(f);
    return {int(c[0]), int(c[1]), int(c[2])};
}

/// What OpenMesh makes of the faces: how many it refused (an edge met by a third face or run the
/// same way twice, a corner used twice) and how many edges have a face on one side only.
struct Closure
{
    int refused = 0;
    int open = 0;
    double volume = 0.0;
};

/// The faces read into OpenMesh as stored, or with every vertex replaced by the first at its
/// position (the seams merged).
Closure Check(const Mesh& mesh, bool byPosition)
{
    using TriMesh = OpenMesh::TriMesh_ArrayKernelT<>;
    TriMesh open;
    std::vector<TriMesh::VertexHandle> handles;
    std::map<Key, int> first;
    QVector<int> id(mesh.vertices.size());
    for (int v = 0; v < mesh.vertices.size(); ++v) {
        const QVector3D& p = mesh.vertices[v];
        id[v] = byPosition ? first.emplace(KeyOf(p), v).first->second : v;
        handles.push_back(open.add_vertex(TriMesh::Point(p.x(), p.y(), p.z())));
    }
    Closure closure;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const QVector<int> c = Corners(mesh, f);
        const QVector3D a = mesh.vertices[c[0]], b = mesh.vertices[c[1]], d = mesh.vertices[c[2]];
        closure.volume += double(QVector3D::dotProduct(a, QVector3D::crossProduct(b, d))) / 6.0;
        const int i = id[c[0]], j = id[c[1]], k = id[c[2]];
        if (i == j || j == k || k == i
            || !open.add_face(handles[size_t(i)], handles[size_t(j)], handles[size_t(k)]).is_valid())
            ++closure.refused;
    }
    for (const auto& edge : open.edges())
        closure.open += open.is_boundary(edge) ? 1 : 0;
    return closure;
}

/// Vertices a face uses that share their position with another used vertex.
int CoincidentUsed(const Mesh& mesh)
{
    std::map<Key, QSet<int>> at;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f)
        for (int v : Corners(mesh, f))
            at[KeyOf(mesh.vertices[v])].insert(v);
    int coincident = 0;
    for (const auto& entry : at)
        coincident += entry.second.size() > 1 ? entry.second.size() : 0;
    return coincident;
}

/// The triples of the faces whose corners all satisfy the test.
QVector<int> TriplesWhere(const Mesh& mesh, const std::function<bool(const QVector3D&)>& test)
{
    QVector<int> triples;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const QVector<int> c = Corners(mesh, f);
        if (test(mesh.vertices[c[0]]) && test(mesh.vertices[c[1]]) && test(mesh.vertices[c[2]]))
            triples << c;
    }
    return triples;
}

bool OnTop(const QVector3D& p)
{
    return p.z() == 1.0f;
}

/// A view that sees the +x, +y and +z sides: 200 pixels a unit on an 800-pixel square.
MC::CutView Oblique()
{
    MC::CutView view;
    view.projection.ortho(-2, 2, -2, 2, -20, 20);
    view.modelView.rotate(20.0f, 1, 0, 0);
    view.modelView.rotate(-30.0f, 0, 1, 0);
    view.viewport = QRect(0, 0, 800, 800);
    return view;
}

struct Tool
{
    const char* name;
    /// Runs the tool on the box (hard tells which box it is); false when it did nothing.
    std::function<bool(Mesh&, bool hard)> run;
    /// Edges with a face on one side only that the tool leaves by design, on the smooth and on the
    /// hard box.
    int openSmooth = 0;
    int openHard = 0;
};

QVector<Tool> Tools()
{
    QVector<Tool> tools;
    tools.append({"mirror", [](Mesh& mesh, bool) {
                      QVector<int> all;
                      for (int v = 0; v < mesh.vertices.size(); ++v)
                          all << v;
                      FT::MirrorChoice choice;
                      choice.x = true;
                      return FT::Mirror(mesh, all, mesh.vertices, QVector3D(), choice);
                  }});
    tools.append({"create face", [](Mesh& mesh, bool) {
                      // The quad of the top at -x -y goes, and the face drawn over its corners fills it.
                      const QVector<int> top = TriplesWhere(mesh, [](const QVector3D& p) {
                          return OnTop(p) && p.x() <= 0.0f && p.y() <= 0.0f;
                      });
                      if (top.size() != 6)
                          return false;
                      QVector<int> faces = FT::FacesOfTriangles(mesh, top);
                      FT::RemoveFaces(mesh, faces);
                      const QVector<int> picked = {top[0], top[1], top[2], top[5]};
                      FT::CreateFace(mesh, picked, {});
                      return true;
                  }});
    tools.append({"split edge", [](Mesh& mesh, bool) {
                      // An edge where the +x and the top sides meet.
                      const int before = mesh.faces.FaceCount();
                      FT::SplitEdge(mesh, mesh.vertices, {QVector3D(1, 0, 1), QVector3D(1, 1, 1)}, 3);
                      return mesh.faces.FaceCount() == before + 4;
                  }});
    tools.append({"tessellate", [](Mesh& mesh, bool) {
                      const QVector<int> top = TriplesWhere(mesh, [](const QVector3D& p) { return OnTop(p) && p.x() >= 0; });
                      QVector<int> first;
                      return FT::Tessellate(mesh, top.mid(0, 3), first);
                  }});
    tools.append({"face extrusion", [](Mesh& mesh, bool) {
                      QVector<int> first, second;
                      mesh = FT::Extrude(mesh, TriplesWhere(mesh, OnTop), false, 0.3f, false, first, second);
                      return !first.isEmpty() && !second.isEmpty();
                  }});
    // The top goes first: the rim left open is pulled out as a flange, its edges listed against
    // and along the faces by turns. The smooth box's flange is one strip (its 8 upper edges open),
    // the hard box's four (each with 2 upper and 2 end edges open).
    tools.append({"edge extrusion",
                  [](Mesh& mesh, bool) {
                      FT::RemoveFaces(mesh, FT::FacesOfTriangles(mesh, TriplesWhere(mesh, OnTop)));
                      ka::PointEditorOps::CleanMesh(mesh);
                      QVector<int> rim;
                      for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
                          const QVector<int> c = Corners(mesh, f);
                          for (int k = 0; k < 3; ++k) {
                              const int a = c[k], b = c[(k + 1) % 3];
                              const bool along = rim.size() % 4 == 0;
                              if (OnTop(mesh.vertices[a]) && OnTop(mesh.vertices[b]))
                                  rim << (along ? a : b) << (along ? b : a);
                          }
                      }
                      QVector<int> first, second;
                      mesh = FT::Extrude(mesh, rim, true, 0.3f, false, first, second);
                      return rim.size() == 16 && !first.isEmpty();
                  },
                  8, 16});
    tools.append({"shape cut", [](Mesh& mesh, bool) {
                      // A circle over the edge between +x and the top.
                      const MC::CutView view = Oblique();
                      const QVector2D centre = view.Project(QVector3D(1.0f, 0.3f, 1.0f));
                      QVector<QVector2D> outline;
                      for (int i = 0; i < 24; ++i) {
                          const float a = 6.2831853f * (float(i) + 0.37f) / 24.0f;
                          outline << centre + 61.0f * QVector2D(std::cos(a), std::sin(a));
                      }
                      outline << outline.first();
                      MC::CutResult result;
                      return MC::CutShape(mesh, outline, view, {}, true, result, ka::DefaultProgress());
                  }});
    tools.append({"line cut", [](Mesh& mesh, bool) {
                      // From inside a face of the top over the edge to +x, ending inside a face
                      // there: the straight extensions leave those faces through faces not cut.
                      const MC::CutView view = Oblique();
                      const QVector<QVector2D> line = {view.Project(QVector3D(0.62f, 0.31f, 1.0f)),
                                                       view.Project(QVector3D(0.93f, 0.4f, 1.0f)),
                                                       view.Project(QVector3D(1.0f, 0.55f, 0.77f))};
                      MC::CutResult result;
                      return MC::CutLine(mesh, line, view, true, result, ka::DefaultProgress());
                  }});
    return tools;
}

TEST(ClosedMeshToolsTest, EveryAppendingToolKeepsABoxClosedAndADragOpensNothing)
{
    for (const Tool& tool : Tools())
        for (bool hard : {false, true}) {
            SCOPED_TRACE(std::string(tool.name) + (hard ? ", hard-edged box" : ", smooth box"));
            Mesh mesh = Box(!hard);
            const Mesh before = mesh;
            ASSERT_TRUE(tool.run(mesh, hard));
            EXPECT_TRUE(mesh.faces != before.faces || mesh.vertices != before.vertices);
            const int expected = hard ? tool.openHard : tool.openSmooth;
            // The smooth box is closed as stored, with one vertex at each point; the hard one once
            // its seams are merged.
            const Closure raw = Check(mesh, false);
            const Closure merged = Check(mesh, true);
            if (!hard) {
                EXPECT_EQ(raw.refused, 0);
                EXPECT_EQ(raw.open, expected);
                EXPECT_EQ(CoincidentUsed(mesh), 0);
            }
            EXPECT_EQ(merged.refused, 0);
            EXPECT_EQ(merged.open, expected);
            if (expected == 0)
                EXPECT_GT(merged.volume, 0.0) << "wound inwards";

            // A drag of a point of the new geometry: the one vertex a click picks on the smooth
            // box, with its coincident copies (Select Similar) on the hard one.
            const int picked = Corners(mesh, mesh.faces.FaceCount() - 1)[0];
            const QVector3D from = mesh.vertices[picked];
            for (int v = 0; v < mesh.vertices.size(); ++v)
                if (v == picked || (hard && mesh.vertices[v] == from))
                    mesh.vertices[v] += QVector3D(0.05f, 0.07f, 0.03f);
            const Closure dragged = Check(mesh, true);
            EXPECT_EQ(dragged.refused, 0);
            EXPECT_EQ(dragged.open, expected);
        }
}

} // namespace closed_mesh_tools_test
