// Node, mesh and texture-coordinate edits of ka::Document by index, the building blocks of the
// displacement and editor commands, and the baking of flexible models into standard ones.

#include "document/Document.h"

namespace ka {

namespace {

// The model index is tested before the mesh index, whose limit is read from that model.
bool MeshEditInRange(const QVector<Model>& models, int modelIndex, int meshIndex)
{
    return modelIndex >= 0 && modelIndex < models.size() && meshIndex >= 0 &&
           meshIndex < models[modelIndex].meshes.size();
}

// Indices above erased move down; references to the erased node go.
void MeshEditRenumberAfterErase(Model& model, int erased)
{
    // After erasing node 2, a parent of 2 becomes -1 and a parent of 5 becomes 4, while children
    // 1, 2, 4 become 1, 3. The node must already be gone from the list, as the loop visits the
    // remaining ones.
    for (Node& node : model.nodes) {
        if (node.parent == erased)
            node.parent = -1;
        else if (node.parent > erased)
            --node.parent;
        QVector<quint32> children;
        for (quint32 child : qAsConst(node.children)) {
            if (int(child) == erased)
                continue;
            children.append(int(child) > erased ? child - 1 : child);
        }
        node.children = children;
    }
    // The root is an index into the same list and shifts with it. Erasing the root itself leaves
    // the model without one; no other node takes its place.
    if (model.rootNode == erased)
        model.rootNode = -1;
    else if (model.rootNode > erased)
        --model.rootNode;
}

} // namespace

// Appending leaves the existing indices valid. The node is not linked to a parent here; that takes
// a separate AddChildNode call.
void Document::AddNode(int modelIndex, const Node& node)
{
    if (modelIndex >= 0 && modelIndex < models.size())
        models[modelIndex].nodes.append(node);
}

void Document::RemoveNode(int modelIndex, int nodeIndex)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    Model& model = models[modelIndex];
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size())
        return;
    // The children of the erased node stay in the model. The renumbering sets their parent to -1
    // rather than removing them.
    model.nodes.remove(nodeIndex);
    // Nothing to move for the last node; a node erased from the middle (others were appended
    // after it) must not leave the later ones' references one off.
    MeshEditRenumberAfterErase(model, nodeIndex);
}

void Document::AddChildNode(int modelIndex, int nodeIndex, int childIndex)
{
    if (modelIndex < 0 || modelIndex >= models.size() || nodeIndex < 0 ||
        nodeIndex >= models[modelIndex].nodes.size())
        return;
    // Only the list of the parent changes. The child's own parent field is left to the caller, as
    // is the choice of a valid childIndex.
    models[modelIndex].nodes[nodeIndex].children.append(quint32(childIndex));
}

void Document::RemoveChildNode(int modelIndex, int nodeIndex, int childIndex)
{
    if (modelIndex < 0 || modelIndex >= models.size() || nodeIndex < 0 ||
        nodeIndex >= models[modelIndex].nodes.size())
        return;
    QVector<quint32>& children = models[modelIndex].nodes[nodeIndex].children;
    // Takes out the last occurrence, which is the one AddChildNode appended most recently, so an
    // add followed by a remove restores the list. Removing 4 from 4, 7, 4 leaves 4, 7.
    const int at = children.lastIndexOf(quint32(childIndex));
    if (at >= 0)
        children.remove(at);
}

// The id may be a model's, which stands for its root node, or a node's. A mesh's id is not matched
// as such.
void Document::FirstMeshOfObject(uint id, int* modelIndex, int* meshIndex) const
{
    *modelIndex = -1;
    *meshIndex = -1;
    for (int m = 0; m < models.size(); ++m) {
        const Model& model = models[m];
        int nodeIndex = -1;
        if (uint(model.Id()) == id) {
            nodeIndex = model.rootNode;
        } else {
            nodeIndex = model.NodeIndexFromId(int(id));
            if (nodeIndex < 0)
                continue;
        }
        *modelIndex = m;
        // The object is found even if its node has no mesh: modelIndex is then set and meshIndex
        // stays -1. The nodes below it are not searched for one.
        if (nodeIndex >= 0 && nodeIndex < model.nodes.size() && !model.nodes[nodeIndex].meshes.isEmpty())
            *meshIndex = int(model.nodes[nodeIndex].meshes.first());
        return;
    }
}

void Document::SetMesh(int modelIndex, int meshIndex, const Mesh& mesh, bool rebuildTrees)
{
    if (!MeshEditInRange(models, modelIndex, meshIndex))
        return;
    Model& model = models[modelIndex];
    Mesh& stored = model.meshes[meshIndex];
    // The trees index positions and faces only. Copies of one mesh share their lists, so this is
    // mostly a pointer comparison; a rebuild takes a tenth of a second at 300k triangles.
    const bool sameGeometry = stored.vertices == mesh.vertices && stored.faces == mesh.faces;
    // Must follow the comparison above, since from here on the stored lists are the new ones and
    // would compare equal.
    stored = mesh;
    int nodeIndex = -1;
    FindNodeOfMesh(modelIndex, meshIndex, &nodeIndex);
    // Tangents depend on the normals and texture coordinates too, so they are renewed even when
    // the geometry is the same. A mesh that no node uses is stored without this step.
    if (nodeIndex >= 0)
        model.ComputeTangents(nodeIndex, 0);
    // A caller that passes false gets neither notification below, and has to see to the trees and
    // buffers itself once its edits are done.
    if (!rebuildTrees)
        return;
    // With equal positions and faces the trees still fit, so the cheaper notification is enough,
    // for example after a change of normals or texture coordinates.
    if (sameGeometry)
        ModelBuffersChanged(model);
    else
        ModelGeometryChanged(model);
}

// Replaces a whole channel. An index or channel out of range leaves the mesh as it is, yet
// modelChanged and updateView are still sent. The flag resetBuffers lets a caller put off
// resetVBOs over a series of edits.
void Document::SetMeshTextureCoords(int modelIndex, int meshIndex, const QVector<QVector3D>& coords, int channel,
                                    bool resetBuffers)
{
    if (MeshEditInRange(models, modelIndex, meshIndex)) {
        Mesh& mesh = models[modelIndex].meshes[meshIndex];
        if (channel >= 0 && channel < mesh.textureCoords.size())
            mesh.textureCoords[channel] = coords;
        if (resetBuffers)
            Q_EMIT resetVBOs({uint(models[modelIndex].Id())});
    }
    Q_EMIT modelChanged();
    Q_EMIT updateView();
}

// Changes single coordinates of a channel and leaves the others alone. If a vertex is listed
// twice, the later entry wins.
void Document::MoveTextureCoords(int modelIndex, int meshIndex, const QVector<IndexedTextureCoord>& coords,
                                 int channel, bool resetBuffers)
{
    if (MeshEditInRange(models, modelIndex, meshIndex)) {
        Mesh& mesh = models[modelIndex].meshes[meshIndex];
        if (channel >= 0 && channel < mesh.textureCoords.size()) {
            QVector<QVector3D>& target = mesh.textureCoords[channel];
            // The indices come from the UV editor and from coordinate files: never trusted.
            for (const IndexedTextureCoord& c : coords) {
                if (c.vertex >= 0 && c.vertex < target.size())
                    target[c.vertex] = c.coordinate;
            }
        }
        if (resetBuffers)
            Q_EMIT resetVBOs({uint(models[modelIndex].Id())});
    }
    Q_EMIT modelChanged();
    Q_EMIT updateView();
}

// Takes lines in fractions of the label's size and stores them in label units measured from its
// centre.
void Document::SetLabelCartonGuideLines(int modelIndex, int labelIndex, const QVector<QLineF>& lines)
{
    if (modelIndex < 0 || modelIndex >= models.size() || labelIndex < 0 ||
        labelIndex >= models[modelIndex].labels.size())
        return;
    Label& label = models[modelIndex].labels[labelIndex];
    const double w = label.width;
    const double h = label.height;
    QVector<float> guides;
    // Each line becomes four floats in the order x1, y1, x2, y2.
    guides.reserve(lines.size() * 4);
    for (const QLineF& line : lines) {
        // On a label 200 wide, x = 0.25 becomes 50 - 100 = -50, and x = 0.5 falls on the centre at
        // 0.
        guides.append(float(line.x1() * w - w / 2.0));
        guides.append(float(line.y1() * h - h / 2.0));
        guides.append(float(line.x2() * w - w / 2.0));
        guides.append(float(line.y2() * h - h / 2.0));
    }
    label.cartonGuides = guides;
    label.aiFileVersion = 0.0f;
}

void Document::SetEditableData(int modelIndex, int type, const QByteArray& data)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    models[modelIndex].metadata.editableDataType = type;
    models[modelIndex].metadata.editableData = data;
}

// Freezes a flexible model in its current shape: each mesh is blended with the animation mesh of
// the same index, weighted by the model's interpolation. The animation meshes are dropped
// afterwards, so the blend can't be changed later.
void Document::BakeFlexibleModel(int modelIndex)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    Model& model = models[modelIndex];
    const float t = model.metadata.interpolation;
    for (int m = 0; m < model.meshes.size() && m < model.animMeshes.size(); ++m) {
        Mesh mesh = model.meshes[m];
        const Mesh& shape = model.animMeshes[m];
        const int n = mesh.vertices.size();
        // The shape needs a position and a normal for each vertex of the mesh. A mesh whose shape
        // falls short keeps its own form, and the model still becomes a standard one.
        if (shape.vertices.size() < n || shape.normals.size() < n)
            continue;
        for (int i = 0; i < n; ++i) {
            // With t = 0.25, a coordinate going from 10 to 18 ends at 12; t = 0 keeps the mesh and
            // t = 1 gives the shape.
            mesh.vertices[i] += (shape.vertices[i] - mesh.vertices[i]) * t;
            // Blending two unit normals gives a shorter vector unless they are equal, so the
            // result is brought back to unit length. The mesh may hold fewer normals than
            // vertices.
            if (i < mesh.normals.size())
                mesh.normals[i] = (mesh.normals[i] + (shape.normals[i] - mesh.normals[i]) * t).normalized();
        }
        // Stored before the tangents are computed, because ComputeTangents works on the model's
        // own mesh and not on the local copy.
        model.meshes[m] = mesh;
        int nodeIndex = -1;
        FindNodeOfMesh(modelIndex, m, &nodeIndex);
        if (nodeIndex >= 0)
            model.ComputeTangents(nodeIndex, 0);
    }
    // Reset only after all meshes are blended. The interpolation returns to 0 and the shapes go
    // with it, so that the blend isn't applied a second time to the baked positions.
    model.metadata.modelType = ModelMetaData::Standard;
    model.metadata.interpolation = 0.0f;
    model.animMeshes.clear();
    ModelGeometryChanged(model);
}

// Replaces one mesh and turns the whole model into a standard one.
void Document::SetStandardMesh(int modelIndex, int meshIndex, const Mesh& mesh)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    Model& model = models[modelIndex];
    if (meshIndex >= 0 && meshIndex < model.meshes.size()) {
        model.meshes[meshIndex] = mesh;
        model.metadata.modelType = ModelMetaData::Standard;
        model.metadata.interpolation = 0.0f;
        // The shapes are paired with the meshes by index, and the list is dropped for all meshes,
        // not just the one replaced. To keep the current form of the others, BakeFlexibleModel has
        // to run first.
        model.animMeshes.clear();
    }
    int nodeIndex = -1;
    FindNodeOfMesh(modelIndex, meshIndex, &nodeIndex);
    if (nodeIndex >= 0)
        model.ComputeTangents(nodeIndex, 0);
    ModelGeometryChanged(model);
}

} // namespace ka
