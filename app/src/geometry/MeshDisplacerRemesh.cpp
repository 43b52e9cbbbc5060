// Isotropic remeshing of the displaced region: splits, collapses, flips, tangential relaxation and
// projection back onto the surface as it was, on an OpenMesh half-edge mesh.

#include "geometry/MeshDisplacer.h"

#include "geometry/primitives/AABoundingBox.h"
#include "geometry/FaceBspTree.h"
#include "geometry/PointTriangleDistance.h"
#include "geometry/RemeshMesh.h"
#include "geometry/RemeshWeldGrid.h"
#include "model/Mesh.h"
#include "model/Progress.h"

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

using RemeshPoint = OpenMesh::Vec3f;

QVector3D RemeshToQt(const RemeshPoint& p)
{
    return QVector3D(p[0], p[1], p[2]);
}

RemeshPoint RemeshFromQt(const QVector3D& p)
{
    return RemeshPoint(p.x(), p.y(), p.z());
}

// QVector3D::normalized() returns a zero vector for zero input, so two opposite normals that
// cancel out give zero here instead of NaN.
RemeshPoint RemeshNormalised(const RemeshPoint& p)
{
    return RemeshFromQt(RemeshToQt(p).normalized());
}

bool RemeshHasBoundaryEdge(const RemeshMesh& mesh, OpenMesh::VertexHandle v)
{
    // OpenMesh keeps a boundary halfedge as the outgoing halfedge of every boundary vertex (an
    // isolated vertex counts as boundary too), so this is one look-up.
    return mesh.is_boundary(v);
}

// Cuts edges, boundary edges included, at their midpoint while their squared length exceeds high.
// With high 16, an edge of length 5 (25) becomes two of 2.5 (6.25 each), which then stay.
void RemeshSplitPass(RemeshMesh& mesh, const RemeshChannels& channels, double high)
{
    // The walk takes in the edges that splits append, and looks again at an edge it has just split:
    // that edge now holds one half of the old one. Moving on past it would leave long halves whose
    // neighbours are split ever thinner towards them, and the pass would never end.
    for (int i = 0; i < int(mesh.n_edges()); ++i) {
        const OpenMesh::EdgeHandle e(i);
        if (mesh.status(e).deleted())
            continue;
        const auto h = mesh.halfedge_handle(e, 0);
        const auto a = mesh.to_vertex_handle(h), b = mesh.from_vertex_handle(h);
        const RemeshPoint pa = mesh.point(a), pb = mesh.point(b);
        // Written as a negated test so that a NaN length is skipped too; such an edge would never
        // get shorter and would be split for ever.
        if (!(double((pa - pb).sqrnorm()) > high))
            continue;
        const auto v = mesh.add_vertex(pb + (pa - pb) * 0.5f);
        mesh.set_normal(v, RemeshNormalised(mesh.normal(a) + mesh.normal(b)));
        // The texcoord3D slot carries the vertex tangent, as IsotropicRemesh fills it, so it is
        // renormalised like the normal; the texture channels below are plain averages.
        mesh.set_texcoord3D(v, RemeshNormalised(mesh.texcoord3D(a) + mesh.texcoord3D(b)));
        for (const auto& handle : channels.handles)
            mesh.property(handle, v) = (mesh.property(handle, a) + mesh.property(handle, b)) * 0.5f;
        mesh.split(e, v);
        --i;
    }
}

// Merges the ends of edges whose squared length is below low. A vertex with a boundary edge is
// never the one removed, which keeps the region's outline and the unwelded creases and seams in
// place.
void RemeshCollapsePass(RemeshMesh& mesh, double low, double high)
{
    OpenMesh::EPropHandleT<bool> checked;
    if (!mesh.get_property_handle(checked, "Checked Property"))
        mesh.add_property(checked, "Checked Property");
    // all_edges() visits deleted slots too, so the marks start out false whether the property was
    // just added or found on the mesh.
    for (const auto e : mesh.all_edges())
        mesh.property(checked, e) = false;
    bool collapsed = true;
    while (collapsed) {
        collapsed = false;
        for (int i = 0; i < int(mesh.n_edges()); ++i) {
            const OpenMesh::EdgeHandle e(i);
            if (mesh.status(e).deleted() || mesh.property(checked, e))
                continue;
            // Marked before the tests, so an edge is judged once per pass even if a later collapse
            // changes its length. This also ends the outer loop: the sweep after a collapse finds
            // no unmarked edge.
            mesh.property(checked, e) = true;
            // Collapsing h removes b and keeps a where it is.
            const auto h = mesh.halfedge_handle(e, 0);
            const auto b = mesh.from_vertex_handle(h), a = mesh.to_vertex_handle(h);
            const RemeshPoint pa = mesh.point(a);
            const double length = double((pa - mesh.point(b)).sqrnorm());
            // Only lengths strictly between the two limits go on; edges whose ends practically
            // coincide are left alone.
            if (!(length < low && length > 2.220446e-16))
                continue;
            bool allowed = true;
            // After the collapse b's neighbours hang on a, so none may end up further from a than
            // the split limit, or the next split pass would cut the new edge again. With high 16,
            // a neighbour at distance 4.5 from a (20.25) forbids it.
            for (const auto around : mesh.voh_range(b)) {
                if (double((pa - mesh.point(mesh.to_vertex_handle(around))).sqrnorm()) > high ||
                    mesh.is_boundary(mesh.edge_handle(around))) {
                    allowed = false;
                    break;
                }
            }
            // is_collapse_ok() refuses collapses that would break the half-edge structure, which
            // the distance test above cannot see.
            if (!allowed || !mesh.is_collapse_ok(h))
                continue;
            mesh.collapse(h);
            collapsed = true;
        }
    }
    mesh.remove_property(checked);
    // Collapses only flag elements as deleted. Compacting here renumbers the handles, so no handle
    // may be kept across this pass, and the next pass can size its tables by n_vertices().
    mesh.garbage_collection();
}

// Flips an edge only when that brings the valences of the four vertices around it strictly closer
// to their goals. Positions and attributes are not looked at or changed.
void RemeshFlipPass(RemeshMesh& mesh)
{
    // Flips never touch a boundary edge, so which vertices lie on the boundary is known up front.
    std::vector<char> boundary(mesh.n_vertices());
    for (const auto v : mesh.vertices())
        boundary[size_t(v.idx())] = RemeshHasBoundaryEdge(mesh, v);
    const auto target = [&boundary](OpenMesh::VertexHandle v) { return boundary[size_t(v.idx())] ? 4 : 6; };
    // Valences kept by hand through the pass; a flip that would not help is never made.
    std::vector<int> valence(mesh.n_vertices());
    for (const auto v : mesh.vertices())
        valence[size_t(v.idx())] = int(mesh.valence(v));
    for (int i = 0; i < int(mesh.n_edges()); ++i) {
        const OpenMesh::EdgeHandle e(i);
        if (mesh.status(e).deleted() || mesh.is_boundary(e) || !mesh.is_flip_ok(e))
            continue;
        // v[0] and v[1] are the ends of the edge, v[2] and v[3] the corners opposite it in its two
        // triangles, which the flipped edge would join.
        const auto h0 = mesh.halfedge_handle(e, 0), h1 = mesh.halfedge_handle(e, 1);
        const OpenMesh::VertexHandle v[4] = {mesh.to_vertex_handle(h0), mesh.to_vertex_handle(h1),
                                             mesh.to_vertex_handle(mesh.next_halfedge_handle(h0)),
                                             mesh.to_vertex_handle(mesh.next_halfedge_handle(h1))};
        const int goal[4] = {target(v[0]), target(v[1]), target(v[2]), target(v[3])};
        // Pointers into the shared table, so the trial below edits the counts in place and
        // deviation() sees the change.
        int* const val[4] = {&valence[size_t(v[0].idx())], &valence[size_t(v[1].idx())],
                             &valence[size_t(v[2].idx())], &valence[size_t(v[3].idx())]};
        const auto deviation = [&]() {
            int sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += std::abs(*val[k] - goal[k]);
            return sum;
        };
        // A flip takes one edge from a and b and gives one to c and d.
        const int before = deviation();
        --*val[0], --*val[1], ++*val[2], ++*val[3];
        // Interior valences 7, 7, 5, 5 deviate by 4 and become 6, 6, 6, 6 with deviation 0, so the
        // edge is flipped. A tie is undone as well; the table must match the mesh again before the
        // next edge is tried.
        if (deviation() >= before) {
            ++*val[0], ++*val[1], --*val[2], --*val[3];
            continue;
        }
        mesh.flip(e);
    }
}

// Moves inner vertices towards the mean of their neighbours, but only within the tangent plane.
// The means are all taken before the first vertex moves, so the result does not depend on the
// order of the vertices.
void RemeshRelaxPass(RemeshMesh& mesh)
{
    OpenMesh::VPropHandleT<RemeshPoint> q;
    mesh.add_property(q, "q Property");
    for (const auto v : mesh.vertices()) {
        RemeshPoint sum(0.0f, 0.0f, 0.0f);
        int count = 0;
        for (const auto n : mesh.vv_range(v)) {
            sum += mesh.point(n);
            ++count;
        }
        // A vertex without neighbours counts as boundary and is skipped below, so the zero stored
        // for it is never used as a position.
        mesh.property(q, v) = count ? RemeshPoint(float(sum[0] / double(count)), float(sum[1] / double(count)),
                                                  float(sum[2] / double(count)))
                                    : RemeshPoint(0.0f, 0.0f, 0.0f);
    }
    for (const auto v : mesh.vertices()) {
        if (RemeshHasBoundaryEdge(mesh, v))
            continue;
        const QVector3D p = RemeshToQt(mesh.point(v)), c = RemeshToQt(mesh.property(q, v));
        const QVector3D n = RemeshToQt(mesh.normal(v));
        // Puts back the offset from the mean along the normal: p = (0, 0, 1), c = (2, 0, 0) and n
        // = (0, 0, 1) give (2, 0, 1). This needs n to have unit length.
        mesh.set_point(v, RemeshFromQt(c + n * QVector3D::dotProduct(p - c, n)));
    }
    mesh.remove_property(q);
}

// Puts inner vertices back on the surface as it was on entry and reads their attributes anew from
// there. Without it the smoothing of each iteration would pull the shape further from the
// original. Boundary vertices keep what the split pass gave them.
void RemeshProjectPass(RemeshMesh& mesh, const RemeshMesh& reference, const FaceBspTree& tree,
                       const RemeshChannels& channels)
{
    for (const auto v : mesh.vertices()) {
        if (RemeshHasBoundaryEdge(mesh, v))
            continue;
        const QVector3D p = RemeshToQt(mesh.point(v));
        const auto nearest = tree.Nearest(p);
        if (!nearest.first.is_valid())
            continue;
        // These handles belong to the reference, not to mesh. Their order must match c0, c1 and
        // c2, because w[k] is the weight of r[k].
        OpenMesh::VertexHandle r[3];
        int k = 0;
        for (const auto rv : reference.fv_range(nearest.first))
            if (k < 3)
                r[k++] = rv;
        if (k != 3)
            continue;
        const QVector3D c0 = RemeshToQt(reference.point(r[0])), c1 = RemeshToQt(reference.point(r[1])),
                        c2 = RemeshToQt(reference.point(r[2]));
        // A degenerate nearest triangle gives no closest point and no weights: the vertex stays.
        QVector3D x;
        if (distPointTriangleSquared(p, c0, c1, c2, x, false) < 0.0f)
            continue;
        QVector3D w;
        if (!TriangleBarycentric(x, c0, c1, c2, w))
            continue;
        const auto blend = [&w, &r](const auto& value) {
            return value(r[0]) * w[0] + value(r[1]) * w[1] + value(r[2]) * w[2];
        };
        mesh.set_point(v, RemeshFromQt(x));
        mesh.set_normal(v, RemeshNormalised(blend([&](OpenMesh::VertexHandle h) { return reference.normal(h); })));
        mesh.set_texcoord3D(v,
                            RemeshNormalised(blend([&](OpenMesh::VertexHandle h) { return reference.texcoord3D(h); })));
        for (const auto& handle : channels.handles)
            mesh.property(handle, v) = blend([&](OpenMesh::VertexHandle h) { return reference.property(handle, h); });
    }
}

} // namespace

// Copies the mesh into a half-edge mesh with welded vertices, runs RemeshPasses on it and writes
// everything back. Vertices and faces are renumbered, so indices taken before the call no longer
// apply.
void MeshDisplacer::IsotropicRemesh(Mesh& mesh, Progress& progress) const
{
    // The texture channels carried: one per leading non-zero component count, then the last one.
    QVector<int> channelList;
    const int channelCount = mesh.textureCoords.size();
    if (channelCount > 0) {
        int leading = 0;
        while (leading < mesh.numUVComponents.size() && mesh.numUVComponents[leading] != 0)
            ++leading;
        // Keeps the last channel from being listed twice. Component counts 2, 2, 0 over three
        // channels give the list 0, 1, 2; counts 2, 0, 2 give 0, 2, so the middle channel is
        // dropped and the last one moves up but stays last.
        leading = std::min(leading, channelCount - 1);
        for (int c = 0; c < leading; ++c)
            channelList.append(c);
        channelList.append(channelCount - 1);
    }

    const AABoundingBox box(mesh.vertices, 0, mesh.vertices.size());
    // Faces are neighbours in the half-edge mesh only if they share vertex indices, hence the
    // weld. Where vertices stay apart, the edges become boundary edges, which the passes treat as
    // fixed.
    RemeshWeldGrid grid(box.valid ? box.Centre() : QVector3D(), 0.000001f, QVector3D(0.001f, 0.001f, 0.001f));
    for (int i = 0; i < mesh.vertices.size(); ++i) {
        RemeshVertexRecord record;
        record.position = mesh.vertices[i];
        // value() yields a zero vector when the normal list is shorter than the vertex list; the
        // tangents below are read the same way.
        record.normal = mesh.normals.value(i);
        for (int c : channelList) {
            const QVector3D uv = mesh.textureCoords[c].value(i);
            record.uvs.append(QVector2D(uv.x(), uv.y()));
        }
        record.tangent = mesh.tangents.value(i);
        grid.AddPoint(record);
    }

    RemeshMesh half;
    half.request_vertex_normals();
    half.request_vertex_texcoords3D();
    half.request_face_normals();
    // The status flags are required by collapse() and garbage_collection(), which mark and then
    // remove deleted elements.
    half.request_vertex_status();
    half.request_edge_status();
    half.request_face_status();
    RemeshChannels channels;
    for (int c = 0; c < channelList.size(); ++c) {
        OpenMesh::VPropHandleT<OpenMesh::Vec2f> handle;
        half.add_property(handle, "s:" + std::to_string(c));
        channels.handles.push_back(handle);
    }
    // Vertices are added in record order to an empty mesh, so a vertex handle equals its record's
    // index and the weld table can name the corners of the faces below.
    for (const RemeshVertexRecord& r : grid.Records()) {
        const auto v = half.add_vertex(RemeshFromQt(r.position));
        half.set_normal(v, RemeshFromQt(r.normal));
        half.set_texcoord3D(v, RemeshFromQt(r.tangent));
        for (size_t c = 0; c < channels.handles.size(); ++c) {
            const QVector2D uv = r.uvs.value(int(c));
            half.property(channels.handles[c], v) = OpenMesh::Vec2f(uv.x(), uv.y());
        }
    }
    const QVector<int>& weld = grid.Indices();
    const int faceCount = mesh.faces.FaceCount(-1);
    for (int f = 0; f < faceCount; ++f) {
        if (mesh.faces.FaceVertexCount(f) < 3)
            continue;
        const uint* idx = mesh.faces.Face(f);
        if (int(idx[0]) >= weld.size() || int(idx[1]) >= weld.size() || int(idx[2]) >= weld.size())
            continue;
        const int a = weld[int(idx[0])], b = weld[int(idx[1])], c = weld[int(idx[2])];
        // A triangle that welding has shrunk to an edge or a point cannot form a face and is
        // dropped.
        if (a == b || b == c || a == c)
            continue;
        half.add_face(OpenMesh::VertexHandle(a), OpenMesh::VertexHandle(b), OpenMesh::VertexHandle(c));
    }

    float shortest = 100000000.0f;
    for (const auto e : half.edges()) {
        const auto h = half.halfedge_handle(e, 0);
        const RemeshPoint edge = half.point(half.to_vertex_handle(h)) - half.point(half.from_vertex_handle(h));
        shortest = std::min(shortest, edge.sqrnorm());
    }
    // shortest holds a squared length, hence the root. A shortest edge of 12 gives a target of 3;
    // one of 2 would give 0.5 and is raised to 1, which bounds how finely the mesh can be split.
    const double target = std::max(1.0, 0.25 * std::sqrt(double(shortest)));
    RemeshPasses(target, half, channels, progress);
    // The copy below uses idx() as an array position, so the handles must run from 0 to n − 1
    // without gaps.
    half.garbage_collection();

    const int n = int(half.n_vertices());
    mesh.vertices.resize(n);
    mesh.normals.resize(n);
    mesh.tangents.resize(n);
    mesh.bitangents = QVector<QVector3D>(n, QVector3D(0.0f, 1.0f, 0.0f));
    if (!mesh.weights.isEmpty())
        mesh.weights = QVector<float>(n, 1.0f);
    mesh.textureCoords = QVector<QVector<QVector3D>>(int(channels.handles.size()), QVector<QVector3D>(n));
    for (const auto v : half.vertices()) {
        const int i = v.idx();
        mesh.vertices[i] = RemeshToQt(half.point(v));
        mesh.normals[i] = RemeshToQt(half.normal(v));
        mesh.tangents[i] = RemeshToQt(half.texcoord3D(v));
        for (size_t c = 0; c < channels.handles.size(); ++c) {
            const OpenMesh::Vec2f uv = half.property(channels.handles[c], v);
            mesh.textureCoords[int(c)][i] = QVector3D(uv[0], uv[1], 0.0f);
        }
    }
    QVector<uint> triangles;
    triangles.reserve(int(half.n_faces()) * 3);
    for (const auto f : half.faces())
        for (const auto v : half.fv_range(f))
            triangles.append(uint(v.idx()));
    mesh.faces.SetTriangles(triangles.constData(), triangles.size() / 3);
}

void MeshDisplacer::RemeshPasses(double targetLength, RemeshMesh& mesh, const RemeshChannels& channels,
                                 Progress& progress)
{
    // One step for building the tree, then five passes in each of ten iterations.
    progress.BeginSection(51, QString());
    // Must be copied before the first split: the projection measures against this state, and the
    // tree's face handles refer to it.
    const RemeshMesh reference = mesh;
    const FaceBspTree tree(reference);
    progress.Step(QString());

    // The passes compare squared lengths. A target of 3 gives limits of 4 and 2.4, so high is 16
    // and low is 5.76.
    const double high = (1.3333333333333333 * targetLength) * (1.3333333333333333 * targetLength);
    const double low = (0.8 * targetLength) * (0.8 * targetLength);
    for (int iteration = 0; iteration < 10; ++iteration) {
        if (progress.cancelled())
            break;
        RemeshSplitPass(mesh, channels, high);
        progress.Step(QString());
        if (progress.cancelled())
            break;
        RemeshCollapsePass(mesh, low, high);
        progress.Step(QString());
        if (progress.cancelled())
            break;
        RemeshFlipPass(mesh);
        progress.Step(QString());
        if (progress.cancelled())
            break;
        RemeshRelaxPass(mesh);
        progress.Step(QString());
        if (progress.cancelled())
            break;
        // Comes last so that a completed iteration ends with its inner vertices on the original
        // surface; after a cancel they may still lie beside it.
        RemeshProjectPass(mesh, reference, tree, channels);
        progress.Step(QString());
    }
    progress.EndSection();
}

} // namespace ka
