#pragma once

// Helpers of the document tests: small models with a known tree, a recorder of the order in which
// an object's signals arrive, and settings that start empty.

#include "carton/engine/CurvedFold.h"
#include "carton/engine/DielineFace.h"
#include "common/AppGlobals.h"
#include "document/Document.h"
#include "model/Label.h"
#include "model/LabelMeshes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QUndoStack>

#include <memory>
#include <vector>

namespace ka::testing {

/// Every signal an object declares itself (not its bases'), in the order they arrive: names in
/// names(), the arguments of each through spy(name).
class SignalLog
{
public:
    explicit SignalLog(const QObject* object)
    {
        const QMetaObject* meta = object->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.push_back(std::make_unique<Spy>(object, method, &m_names));
        }
    }

    const QStringList& names() const { return m_names; }
    /// The names without the time line's re-emitted signals.
    QStringList namesWithoutTimeLine() const
    {
        QStringList names;
        for (const QString& name : m_names) {
            if (!name.startsWith(QLatin1String("timeLine")))
                names.append(name);
        }
        return names;
    }
    void clear()
    {
        m_names.clear();
        for (auto& spy : m_spies)
            spy->clear();
    }
    /// The spy of the first signal of that name; fails the test when there is none.
    const QSignalSpy& spy(const QString& name) const
    {
        for (const auto& spy : m_spies) {
            if (spy->name == name)
                return *spy;
        }
        ADD_FAILURE() << "no signal " << name.toStdString();
        return *m_spies.front();
    }

private:
    // A spy that also writes its signal's name into the shared log as the call arrives.
    class Spy : public QSignalSpy
    {
    public:
        Spy(const QObject* object, const QMetaMethod& method, QStringList* log)
            : QSignalSpy(object, method), name(QString::fromLatin1(method.name())), m_log(log)
        {
        }
        int qt_metacall(QMetaObject::Call call, int id, void** arguments) override
        {
            const int before = count();
            const int result = QSignalSpy::qt_metacall(call, id, arguments);
            if (count() > before)
                m_log->append(name);
            return result;
        }
        const QString name;

    private:
        QStringList* m_log;
    };

    QStringList m_names;
    std::vector<std::unique_ptr<Spy>> m_spies;
};

/// name, count times: the log of a signal emitted that often.
inline QStringList Repeated(const QString& name, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(name);
    return names;
}

/// Empties the settings store before and after each test, so no case sees another's values.
class EmptySettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ka::AppGlobals::Settings()->clear(); }
    void TearDown() override { ka::AppGlobals::Settings()->clear(); }
    static void Set(const QString& key, const QVariant& value) { ka::AppGlobals::Settings()->setValue(key, value); }
};

/// A model named name: a root node with two meshes and one child node with one mesh, and one
/// label. Node positions 0 (root) and 1 (child), mesh positions 0, 1 (root) and 2 (child).
inline ka::Model TreeModel(const QString& name)
{
    ka::Model model;
    model.metadata.name = name;
    for (int i = 0; i < 3; ++i) {
        model.meshes.append(ka::Mesh());
        model.meshes.last().name = name + QStringLiteral(" mesh %1").arg(i);
    }
    ka::Node root;
    root.name = name + QStringLiteral(" root");
    root.meshes = {0, 1};
    root.children = {1};
    ka::Node child;
    child.name = name + QStringLiteral(" child");
    child.parent = 0;
    child.meshes = {2};
    model.nodes = {root, child};
    model.rootNode = 0;
    model.labels.append(ka::Label());
    // A label takes its id after the counter moves on, so the next object made would share it;
    // this one takes that id, keeping every id of the test's models apart.
    const ka::Node spare;
    return model;
}

inline uint NodeId(const ka::Model& model, int index)
{
    return uint(model.nodes[index].Id());
}

inline uint MeshId(const ka::Model& model, int index)
{
    return uint(model.meshes[index].Id());
}

/// Every node and mesh identifier of the model, in list order.
inline QVector<uint> AllIds(const ka::Model& model)
{
    QVector<uint> ids{uint(model.Id())};
    for (const ka::Node& node : model.nodes)
        ids.append(uint(node.Id()));
    for (const ka::Mesh& mesh : model.meshes)
        ids.append(uint(mesh.Id()));
    for (const ka::Label& label : model.labels)
        ids.append(label.id);
    return ids;
}

/// A model as files keep it: every node with one mesh holding a triangle, and a material; the
/// label stays only with withLabel.
inline ka::Model FileModel(const QString& name, bool withLabel = false)
{
    ka::Model model = TreeModel(name);
    model.nodes[0].meshes = {0};
    model.nodes[1].meshes = {1};
    model.meshes.removeLast();
    for (ka::Mesh& mesh : model.meshes) {
        mesh.primitiveTypes = 4;
        mesh.vertices = {QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0)};
        mesh.normals = QVector<QVector3D>(3, QVector3D(0, 0, 1));
        const uint triangle[] = {0, 1, 2};
        mesh.faces.SetTriangles(triangle, 1);
    }
    if (!withLabel)
        model.labels.clear();
    model.materials.append(ka::Material(false, false));
    return model;
}

/// The texts of the stack's entries, oldest first.
inline QStringList UndoTexts(const QUndoStack& stack)
{
    QStringList texts;
    for (int i = 0; i < stack.count(); ++i)
        texts.append(stack.text(i));
    return texts;
}

/// The identifiers of a label's layers, in order.
inline QVector<uint> LayerIds(const ka::Label& label)
{
    QVector<uint> ids;
    for (const ka::Layer& layer : label.layers)
        ids.append(layer.id);
    return ids;
}

/// A closed box mesh of triangles from min to max, its normals pointing up.
inline ka::Mesh BoxMeshBetween(const QVector3D& min, const QVector3D& max)
{
    ka::Mesh mesh;
    mesh.primitiveTypes = 4;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.append(QVector3D(i & 1 ? max.x() : min.x(), i & 2 ? max.y() : min.y(), i & 4 ? max.z() : min.z()));
    const uint faces[] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                          2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    mesh.faces.SetTriangles(faces, 12);
    mesh.normals = QVector<QVector3D>(8, QVector3D(0, 1, 0));
    return mesh;
}

/// The project as the document saves it (with artwork, archive version 4) into folder, each
/// model's search trees first brought up to date as the views do (the out-of-date bit is saved).
inline QByteArray SavedProject(ka::Document& document, const QString& folder)
{
    for (ka::Model& model : document.models)
        model.EnsureMeshTrees();
    const QString path = folder + QStringLiteral("/saved.zun");
    document.Save(path, true, 4);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A curved carton of three panels: the front (0..100 x 0..50 mm) with panel 2 on the fold
/// foldEdge (x = 100) at 10 degrees and panel 3 on the fold otherEdge (x = 0) at 20.
inline ka::Model ThreePanelCurvedCarton(int foldEdge, int otherEdge)
{
    using E = ka::DielineEdge;
    const auto side = [](quint32 id, const QVector<QVector2D>& points, int type) {
        E edge;
        edge.edgeID = id;
        edge.points = points;
        edge.type = type;
        return edge;
    };
    const quint32 fold = quint32(foldEdge);
    const quint32 other = quint32(otherEdge);
    ka::DielineFace front;
    front.faceID = 1;
    front.edges = {side(1, {{0, 0}, {100, 0}}, E::Cut), side(fold, {{100, 0}, {100, 50}}, E::Fold),
                   side(2, {{100, 50}, {0, 50}}, E::Cut), side(other, {{0, 50}, {0, 0}}, E::Fold)};
    ka::DielineFace right;
    right.faceID = 2;
    right.edges = {side(3, {{100, 0}, {150, 0}}, E::Cut), side(4, {{150, 0}, {150, 50}}, E::Cut),
                   side(5, {{150, 50}, {100, 50}}, E::Cut), side(fold, {{100, 50}, {100, 0}}, E::Fold)};
    ka::DielineFace left;
    left.faceID = 3;
    left.edges = {side(6, {{-40, 0}, {0, 0}}, E::Cut), side(other, {{0, 0}, {0, 50}}, E::Fold),
                  side(7, {{0, 50}, {-40, 50}}, E::Cut), side(8, {{-40, 50}, {-40, 0}}, E::Cut)};
    ka::Model model;
    QVector<QSet<int>> linked;
    QVector<ka::PCurveFaceData> curved;
    ka::BuildCurvedCarton({front, right, left}, 1, linked, curved, true, false, 0.5f,
                          {{foldEdge, 10.0f}, {otherEdge, 20.0f}}, &model, {});
    return model;
}

/// A document without the default background holding the given models.
inline QSharedPointer<ka::Document> DocumentWith(const QVector<ka::Model>& models)
{
    auto document = QSharedPointer<ka::Document>::create(false);
    document->models = models;
    return document;
}

/// The three-panel curved carton with a label on the first face that carries triangles, its origin on that
// face's first triangle.
inline QSharedPointer<Document> LabelledCurvedCarton(int foldEdge, int otherEdge, uint* labelId)
{
    auto document = DocumentWith({ThreePanelCurvedCarton(foldEdge, otherEdge)});
    ka::Model& model = document->models[0];
    for (const ka::Node& node : model.nodes) {
        if (node.meshes.isEmpty() || !model.NodeHasTriangles(node.Id()))
            continue;
        ka::Label label(QStringLiteral("Front"), 0, 40, 20);
        label.SetValidNodes({uint(node.Id())});
        const ka::Mesh& mesh = model.meshes[int(node.meshes[0])];
        label.origin = ka::Label::Origin(uint(node.Id()), uint(mesh.Id()), 0, 0.25f, 0.25f, 0.5f);
        model.labels.append(label);
        *labelId = label.id;
        break;
    }
    return document;
}

/// The label's origin names a triangle of a mesh of its own node, and the point it names.
inline QVector3D LabelPointOnItsFace(const Document& document, uint labelId)
{
    const ka::Label* label = document.LabelById(labelId);
    EXPECT_NE(label, nullptr);
    if (!label)
        return {};
    const ka::Model& model = document.models[0];
    const int node = model.NodeIndexFromId(int(label->origin.node));
    EXPECT_GE(node, 0) << "the label's face is gone";
    bool own = false;
    for (quint32 m : node >= 0 ? model.nodes[node].meshes : QVector<quint32>())
        own = own || uint(model.meshes[int(m)].Id()) == label->origin.mesh;
    EXPECT_TRUE(own) << "the label's origin names no mesh of its face";
    const ka::SurfacePointInfo point = model.SurfacePoint(int(label->origin.node), int(label->origin.mesh),
                                                          label->origin.face, label->origin.b0, label->origin.b1,
                                                          label->origin.b2, -1.0f);
    EXPECT_FALSE(point.faceVertexIndices.isEmpty()) << "the label names no face point";
    return point.position;
}


} // namespace ka::testing
