/*
 * Checks how selected models are merged into plain triangle meshes in world space, and how nearby
 * points are welded. Small builders make line meshes whose x equals the vertex index, so an
 * expected position tells which vertex and which transform produced it. A table of cases runs
 * through one loop that tests what holds for every output before each case's own check. The cube
 * test then covers welding together with inflation, and the last test drives the welder directly
 * at its tolerance and cell borders.
 */
#include "shrink/ContentsModel.h"
#include "geometry/VertexWelder.h"

#include "model/Mesh.h"
#include "model/Model.h"
#include "model/NodeModifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A mesh of count vertices along x (spaced 1 apart, at height y) with a triangle per three vertices.
ka::Mesh ContentsLineMesh(int count, float y = 0.0f, int flags = 0, quint32 primitive = 4)
{
    ka::Mesh mesh(flags);
    mesh.primitiveTypes = primitive;
    for (int i = 0; i < count; ++i)
        mesh.vertices << QVector3D(float(i), y, 0.0f);
    // Vertices left over after the last full triple belong to no triangle: 100 vertices give 33
    // triangles, the last one over 96, 97 and 98, and vertex 99 stays unused.
    for (int i = 0; i + 2 < count; i += 3)
        mesh.faces.AddTriangle(uint(i), uint(i + 1), uint(i + 2));
    return mesh;
}

// A model whose root node carries all the given meshes.
ka::Model ContentsModelOf(const QVector<ka::Mesh>& meshes)
{
    ka::Model model;
    ka::Node root;
    for (int m = 0; m < meshes.size(); ++m)
        root.meshes << quint32(m);
    model.nodes << root;
    model.meshes = meshes;
    model.rootNode = 0;
    return model;
}

// Appends a child of parent carrying the given mesh index (-1 none) at a translation.
int ContentsAddChild(ka::Model& model, int parent, int mesh, const QVector3D& translation, bool fold = false)
{
    ka::Node node;
    node.parent = parent;
    node.transformation.translate(translation);
    if (mesh >= 0)
        node.meshes << quint32(mesh);
    if (fold)
        node.modifiers << ka::NodeModifier(ka::NodeModifier::Fold);
    // The node is appended before the parent is indexed, since growing the array may move its
    // elements and a reference to the parent taken earlier would dangle. The child's index is the
    // new size minus one.
    model.nodes << node;
    model.nodes[parent].children << quint32(model.nodes.size() - 1);
    return model.nodes.size() - 1;
}

// One row of the merge table. make fills the models, the indices of the selected ones and the
// matrices keyed by node id; meshVertexCounts holds one entry per expected output mesh, in order.
struct ContentsCase
{
    const char* name;
    std::function<void(std::vector<ka::Model>&, std::vector<int>&, QHash<int, QMatrix4x4>&)> make;
    int batchLimit;
    QVector<int> meshVertexCounts;
    std::function<void(const ka::Model&)> check;
};

void ExpectContentsVertex(const ka::Model& out, int mesh, int vertex, const QVector3D& expected)
{
    // These guard the indexing below. A failed ASSERT leaves only this helper, not the test that
    // called it.
    ASSERT_LT(mesh, out.meshes.size());
    ASSERT_LT(vertex, out.meshes[mesh].vertices.size());
    EXPECT_LT((out.meshes[mesh].vertices[vertex] - expected).length(), 1e-5f)
        << "mesh " << mesh << " vertex " << vertex << " at " << out.meshes[mesh].vertices[vertex].x() << ", "
        << out.meshes[mesh].vertices[vertex].y() << ", " << out.meshes[mesh].vertices[vertex].z();
}

TEST(ContentsModelTest, MergesSelectedMeshesInWorldSpace)
{
    const ContentsCase cases[] = {
        {"two models of 100 vertices become one mesh, the second half offset by 100",
         [](auto& models, auto& selected, auto&) {
             models = {ContentsModelOf({ContentsLineMesh(100)}), ContentsModelOf({ContentsLineMesh(100, 7.0f)})};
             selected = {0, 1};
         },
         ka::kContentsBatchVertexLimit, {200},
         [](const ka::Model& out) {
             // Each source mesh has 33 triangles, so face 33 is the first of the second mesh and
             // starts at 0 + 100. Face 65 is the last, over 196, 197 and 198.
             const ka::FaceArray& faces = out.meshes[0].faces;
             ASSERT_EQ(faces.FaceCount(-1), 66);
             EXPECT_EQ(faces.Face(33)[0], 100u);
             EXPECT_EQ(faces.Face(65)[2], 198u);
             ExpectContentsVertex(out, 0, 100, QVector3D(0, 7, 0));
         }},
        {"deleted, detached, non-triangle and empty meshes are left out",
         [](auto& models, auto& selected, auto&) {
             // Only the last of the five meshes qualifies, and its height of 3 proves that the 12
             // vertices are its own.
             models = {ContentsModelOf({ContentsLineMesh(9, 0, ka::Mesh::Deleted), ContentsLineMesh(9, 0, ka::Mesh::Detach),
                                        ContentsLineMesh(9, 0, 0, 2), ContentsLineMesh(0), ContentsLineMesh(12, 3.0f)})};
             selected = {0};
         },
         ka::kContentsBatchVertexLimit, {12},
         [](const ka::Model& out) { ExpectContentsVertex(out, 0, 0, QVector3D(0, 3, 0)); }},
        {"an override moves its node and the node's children",
         [](auto& models, auto& selected, auto& overrides) {
             ka::Model model = ContentsModelOf({ContentsLineMesh(3), ContentsLineMesh(3)});
             // The builder put both meshes on the root. Leaving only mesh 0 there makes the child
             // the sole carrier of mesh 1; otherwise mesh 1 would hang from two nodes.
             model.nodes[0].meshes = {0};
             const int child = ContentsAddChild(model, 0, 1, QVector3D(0, 0, 10));
             QMatrix4x4 shift;
             shift.translate(5, 0, 0);
             overrides.insert(model.nodes[0].Id(), shift);
             overrides.insert(model.nodes[child].Id() + 100000, shift); // an id no node has
             models = {model};
             selected = {0};
         },
         ka::kContentsBatchVertexLimit, {6},
         [](const ka::Model& out) {
             // The root's vertices come first, so vertex 3 is the child's first one: x 5 comes
             // from the root's override and z 10 from the child's own translation.
             ExpectContentsVertex(out, 0, 0, QVector3D(5, 0, 0));
             ExpectContentsVertex(out, 0, 3, QVector3D(5, 0, 10));
         }},
        {"models not selected are ignored",
         [](auto& models, auto& selected, auto&) {
             // The three sizes differ, so the expected count of 6 can come only from the middle
             // model.
             models = {ContentsModelOf({ContentsLineMesh(30)}), ContentsModelOf({ContentsLineMesh(6, 2.0f)}),
                       ContentsModelOf({ContentsLineMesh(60)})};
             selected = {1};
         },
         ka::kContentsBatchVertexLimit, {6},
         [](const ka::Model& out) { ExpectContentsVertex(out, 0, 5, QVector3D(5, 2, 0)); }},
        {"a blended model at 0.5 lies halfway to its anim mesh",
         [](auto& models, auto& selected, auto&) {
             ka::Model model = ContentsModelOf({ContentsLineMesh(3)});
             model.metadata.modelType = ka::ModelMetaData::Flexible;
             model.metadata.interpolation = 0.5f;
             // The anim mesh has the same x values at height 10, so halfway from height 0 is y 5
             // with x unchanged.
             model.animMeshes = {ContentsLineMesh(3, 10.0f)};
             models = {model};
             selected = {0};
         },
         ka::kContentsBatchVertexLimit, {3},
         [](const ka::Model& out) { ExpectContentsVertex(out, 0, 2, QVector3D(2, 5, 0)); }},
        {"vertices weighted below 1 take the second fold matrix above the node",
         [](auto& models, auto& selected, auto&) {
             ka::Model model = ContentsModelOf({ContentsLineMesh(3)});
             model.nodes[0].meshes.clear();
             model.nodes[0].transformation.translate(100, 0, 0);
             model.nodes[0].modifiers << ka::NodeModifier(ka::NodeModifier::Fold);
             // The chain is root (fold, x 100), then a (fold, y 10), then the node with the mesh
             // (z 1). Going up from that node, a is the first fold and the root the second.
             const int a = ContentsAddChild(model, 0, -1, QVector3D(0, 10, 0), true);
             ContentsAddChild(model, a, 0, QVector3D(0, 0, 1));
             model.meshes[0].weights = {1.0f, 0.5f, 0.0f};
             models = {model};
             selected = {0};
         },
         ka::kContentsBatchVertexLimit, {3},
         [](const ka::Model& out) {
             // Weights 0.5 and 0 both give the root's matrix in full: the weight selects a matrix
             // and does not blend the two.
             ExpectContentsVertex(out, 0, 0, QVector3D(100, 10, 1)); // the node's own world matrix
             ExpectContentsVertex(out, 0, 1, QVector3D(101, 0, 0));  // the root's, the second fold above
             ExpectContentsVertex(out, 0, 2, QVector3D(102, 0, 0));
         }},
        {"a batch closes once it has reached the vertex limit",
         [](auto& models, auto& selected, auto&) {
             // With a limit of 150 the first mesh brings the batch to 100, still below it, so the
             // second joins and makes 200. That closes the batch, and the third starts a new one:
             // the limit is a threshold, not a maximum size.
             models = {ContentsModelOf({ContentsLineMesh(100), ContentsLineMesh(100), ContentsLineMesh(100, 4.0f)})};
             selected = {0};
         },
         150, {200, 100},
         [](const ka::Model& out) {
             // Face indices start again from 0 in each batch; without that the first index here
             // would be 200.
             EXPECT_EQ(out.meshes[1].faces.Face(0)[0], 0u);
             ExpectContentsVertex(out, 1, 0, QVector3D(0, 4, 0));
         }},
        {"inflate 0 welds nothing",
         [](auto& models, auto& selected, auto&) {
             ka::Mesh mesh = ContentsLineMesh(6);
             // Two vertices now coincide exactly, so any welding at all would bring the count
             // below 6.
             mesh.vertices[3] = mesh.vertices[0];
             models = {ContentsModelOf({mesh})};
             selected = {0};
         },
         ka::kContentsBatchVertexLimit, {6}, [](const ka::Model&) {}},
    };
    for (const ContentsCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ka::Model> models;
        std::vector<int> selected;
        QHash<int, QMatrix4x4> overrides;
        c.make(models, selected, overrides);
        ka::Model out;
        out.meshes << ContentsLineMesh(5); // replaced, not appended to
        ka::BuildContentsModel(0.0f, models, selected, overrides, out, c.batchLimit);
        QVector<int> counts;
        // Output meshes hold triangles only, carry none of the source flags and come without
        // normals.
        for (const ka::Mesh& mesh : out.meshes) {
            counts << mesh.vertices.size();
            EXPECT_EQ(mesh.primitiveTypes, 4u);
            EXPECT_EQ(mesh.flags, 0);
            EXPECT_TRUE(mesh.normals.isEmpty());
        }
        EXPECT_EQ(counts, c.meshVertexCounts);
        // The output is flat: a single root node carries all the batches, and each batch has its
        // own mesh tree.
        ASSERT_EQ(out.nodes.size(), 1);
        EXPECT_EQ(out.rootNode, 0);
        EXPECT_EQ(out.nodes[0].parent, -1);
        EXPECT_EQ(out.nodes[0].meshes.size(), out.meshes.size());
        EXPECT_EQ(out.meshTrees.size(), out.meshes.size());
        // HasFatalFailure covers the whole test so far, so a failed ASSERT inside one case's check
        // also skips the checks of later cases, while their counts are still compared.
        if (!testing::Test::HasFatalFailure())
            c.check(out);
    }
}

// A unit cube with its own four vertices on each face, faces wound outward.
ka::Mesh ContentsSeparateFaceCube()
{
    ka::Mesh mesh(0);
    mesh.primitiveTypes = 4;
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            // Taking u and v in cyclic order after axis makes u cross v point along +axis, which
            // the winding below relies on.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            QVector3D corner[4];
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k) {
                corner[k][axis] = float(side);
                corner[k][u] = uv[k][0];
                corner[k][v] = uv[k][1];
            }
            const uint base = uint(mesh.vertices.size());
            for (const QVector3D& c : corner)
                mesh.vertices << c;
            // Counter-clockwise in u and v faces +axis, outward on the side at 1. The side at 0
            // needs the reverse order to face outward too.
            if (side == 1) {
                mesh.faces.AddTriangle(base, base + 1, base + 2);
                mesh.faces.AddTriangle(base, base + 2, base + 3);
            } else {
                mesh.faces.AddTriangle(base, base + 2, base + 1);
                mesh.faces.AddTriangle(base, base + 3, base + 2);
            }
        }
    }
    return mesh;
}

// Inflation 0 keeps all 24 separate vertices, while 0.4 welds them into 8 corners and moves each
// by 0.4 along its diagonal. The two triangles of a face share only two of its corners, so a cube
// corner can touch 2, 1 and 1 triangles of its three faces; a plain sum of triangle normals would
// lean there, and the equal steps expected on each axis rule that out.
TEST(ContentsModelTest, WeldedCubeCornersMoveAlongTheirDiagonal)
{
    const std::vector<ka::Model> models = {ContentsModelOf({ContentsSeparateFaceCube()})};
    ka::Model out;
    ka::BuildContentsModel(0.0f, models, {0}, {}, out);
    ASSERT_EQ(out.meshes.size(), 1);
    EXPECT_EQ(out.meshes[0].vertices.size(), 24);

    ka::BuildContentsModel(0.4f, models, {0}, {}, out);
    ASSERT_EQ(out.meshes.size(), 1);
    const ka::Mesh& mesh = out.meshes[0];
    ASSERT_EQ(mesh.vertices.size(), 8);
    EXPECT_EQ(mesh.faces.FaceCount(-1), 12);
    // A move of 0.4 along a diagonal is 0.4 / sqrt(3), about 0.231, on each axis, so coordinates
    // end near -0.231 or 1.231.
    const float step = 0.4f / std::sqrt(3.0f);
    for (const QVector3D& v : mesh.vertices) {
        // Each corner sits at 0 or 1 on every axis, moved outward by step per axis.
        for (int axis = 0; axis < 3; ++axis) {
            const float expected = v[axis] > 0.5f ? 1.0f + step : -step;
            EXPECT_NEAR(v[axis], expected, 1e-5f) << "axis " << axis;
        }
    }
}

// Points weld across a cell border in x but not across a layer border in z, even at the same
// distance of 0.0009. The borders tried here lie at 5.
TEST(ContentsModelTest, WelderMergesWithinToleranceAndOneZLayer)
{
    struct
    {
        const char* name;
        QVector3D a, b;
        bool welded;
    } cases[] = {
        {"0.0009 apart in x", {1.0f, 2.0f, 1.0f}, {1.0009f, 2.0f, 1.0f}, true},
        {"0.0009 apart in x across an x cell border", {4.9996f, 2.0f, 1.0f}, {5.0005f, 2.0f, 1.0f}, true},
        {"0.0009 apart in z inside one layer", {1.0f, 2.0f, 1.0f}, {1.0f, 2.0f, 1.0009f}, true},
        {"0.0009 apart in z across a layer border", {1.0f, 2.0f, 4.9996f}, {1.0f, 2.0f, 5.0005f}, false},
        {"0.0011 apart in x", {1.0f, 2.0f, 1.0f}, {1.0011f, 2.0f, 1.0f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh welder for each case, so that index 0 is the first point of that case.
        ka::VertexWelder welder(QVector3D(0, 0, 0), 0.000001f, QVector2D(0.001f, 0.001f));
        EXPECT_EQ(welder.AddPoint(c.a), 0);
        // AddPoint returns the index of the point it welded to, or that of a new one. Remap has an
        // entry for every point added, so a welded pair gives {0, 0} with a single entry in
        // Points.
        EXPECT_EQ(welder.AddPoint(c.b), c.welded ? 0 : 1);
        EXPECT_EQ(welder.Points().size(), c.welded ? 1 : 2);
        EXPECT_EQ(welder.Remap(), (QVector<int>{0, c.welded ? 0 : 1}));
        EXPECT_EQ(welder.FindNear(c.b), c.welded ? 0 : 1);
        welder.Clear();
        EXPECT_EQ(welder.FindNear(c.a), -1);
        EXPECT_TRUE(welder.Remap().isEmpty());
    }
    // Cells 65,536 apart share a key; the distance test still keeps them apart.
    EXPECT_EQ(ka::VertexWelder::CellKey(1, 2, 3), ka::VertexWelder::CellKey(1 + 65536, 2, 3 - 65536));
    ka::VertexWelder far(QVector3D(), 0.000001f, QVector2D(0.001f, 0.001f));
    far.AddPoint(QVector3D(1, 1, 1));
    // The second x is 327,681, exactly 65,536 cells of width 5 further on and exact as a float.
    // The keys are equal, so the new index 1 shows that the distance decides.
    EXPECT_EQ(far.AddPoint(QVector3D(1 + 5 * 65536.0f, 1, 1)), 1);
}

} // namespace
