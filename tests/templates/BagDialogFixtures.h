#pragma once

// What the tests of the bag dialogs share: the generated template models in the shared data
// folder, typing into the fields, reading the flat layout back and checking the shaped bodies.

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/DoubleSpinBox.h"
#include "document/Document.h"
#include "model/Mesh.h"
#include "model/Model.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>
#include <QSettings>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <tuple>
#include <vector>

namespace ka::testing {

inline QString Flexibles()
{
    return SharedDataFolder() + QStringLiteral("/Templates/Flexibles");
}

/// Works in inches ("Preferences/systemUnits" 1) while it lives.
struct InchesScope
{
    InchesScope() { AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), 1); }
    ~InchesScope() { AppGlobals::Settings()->remove(QStringLiteral("Preferences/systemUnits")); }
};

/// A length field of a dialog and the parameter it stores.
struct LengthField
{
    const char* name;
    DoubleSpinBox* field;
    const float* stored;
};

/// While the user works in inches, each field shows its parameter in inches and stores a quarter
/// inch typed there as 6.35 mm.
inline void ExpectLengthFieldsInInches(std::initializer_list<LengthField> fields)
{
    for (const LengthField& f : fields) {
        SCOPED_TRACE(f.name);
        const double tolerance = 0.5 * std::pow(10.0, -f.field->decimals());
        EXPECT_NEAR(f.field->value(), *f.stored / 25.4, tolerance) << "shown in inches";
        f.field->setValue(0.25);
        EXPECT_NEAR(*f.stored, 6.35f, 1e-4f) << "stored in millimetres";
    }
}

class BagDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The dialog reads the generated template models from the shared data folder, as the
        // installed program does.
        const QDir generated(BinaryDir() + QStringLiteral("/generated/Templates/Flexibles"));
        QDir().mkpath(Flexibles());
        for (const QString& name : generated.entryList(QDir::Files)) {
            QFile::remove(Flexibles() + QLatin1Char('/') + name);
            QFile::copy(generated.filePath(name), Flexibles() + QLatin1Char('/') + name);
        }
    }
    void SetUp() override
    {
        document = QSharedPointer<Document>::create(false);
        AppGlobals::UndoStack()->clear();
    }
    void TearDown() override { AppGlobals::UndoStack()->clear(); }

    QSharedPointer<Document> document;
};

inline /// Types a length into a field and commits it, as the user does.
void Enter(DoubleSpinBox* box, double mm)
{
    box->SetMetricValue(mm);
    Q_EMIT box->editingFinished();
}

struct LayoutItems
{
    QRectF web;
    std::multimap<QRgb, qreal> vertical; // colour -> x
    std::map<QRgb, qreal> horizontal;    // colour -> y
    QRectF marker;
};

inline LayoutItems ReadLayout(const QGraphicsScene& scene)
{
    LayoutItems items;
    for (const QGraphicsItem* item : scene.items()) {
        if (const auto* line = qgraphicsitem_cast<const QGraphicsLineItem*>(item)) {
            const QLineF l = line->line().translated(line->pos());
            const QRgb colour = line->pen().color().rgb();
            if (l.x1() == l.x2())
                items.vertical.emplace(colour, l.x1());
            else
                items.horizontal[colour] = l.y1();
        } else if (const auto* rect = qgraphicsitem_cast<const QGraphicsRectItem*>(item)) {
            if (rect->brush().color() == Qt::white)
                items.web = rect->boundingRect();
            else
                items.marker = rect->rect();
        }
    }
    return items;
}

inline std::vector<qreal> Xs(const LayoutItems& items, QRgb colour)
{
    std::vector<qreal> xs;
    const auto range = items.vertical.equal_range(colour);
    for (auto it = range.first; it != range.second; ++it)
        xs.push_back(it->second);
    std::sort(xs.begin(), xs.end());
    return xs;
}

/// The boundary of a mesh welded by position (points closer than a hundredth of a millimetre are
/// one): the edges an odd number of faces use, and how many closed loops they make end to end
/// (-1 when they do not join into loops).
struct WeldedBoundary
{
    int edges = 0;
    std::vector<std::pair<QVector3D, QVector3D>> open;
    int loops = 0;
};

inline WeldedBoundary OpenBoundary(const Mesh& mesh)
{
    std::map<std::tuple<long, long, long>, int> ids;
    QVector<int> weld;
    QVector<QVector3D> points;
    for (const QVector3D& v : mesh.vertices) {
        const auto key = std::make_tuple(std::lround(v.x() * 100.0f), std::lround(v.y() * 100.0f), std::lround(v.z() * 100.0f));
        const auto inserted = ids.emplace(key, int(ids.size()));
        if (inserted.second)
            points.append(v);
        weld.append(inserted.first->second);
    }
    std::map<std::pair<int, int>, int> edges;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* face = mesh.faces.Face(f);
        const int n = mesh.faces.FaceVertexCount(f);
        for (int i = 0; i < n; ++i) {
            int a = weld[int(face[i])], b = weld[int(face[(i + 1) % n])];
            if (a != b)
                ++edges[std::minmax(a, b)];
        }
    }
    WeldedBoundary boundary;
    boundary.edges = int(edges.size());
    // Loops by joining the open edges' ends; every end of a loop meets exactly two open edges.
    std::map<int, int> degree, parent;
    const std::function<int(int)> root = [&](int i) { return parent[i] == i ? i : parent[i] = root(parent[i]); };
    for (const auto& e : edges) {
        if (e.second % 2 == 0)
            continue;
        boundary.open.emplace_back(points[e.first.first], points[e.first.second]);
        for (int end : {e.first.first, e.first.second}) {
            ++degree[end];
            parent.emplace(end, end);
        }
        parent[root(e.first.first)] = root(e.first.second);
    }
    for (const auto& d : degree) {
        if (d.second != 2)
            boundary.loops = -1;
        else if (boundary.loops >= 0 && root(d.first) == d.first)
            ++boundary.loops;
    }
    return boundary;
}

inline bool ClosedWhenWelded(const Mesh& mesh)
{
    const WeldedBoundary boundary = OpenBoundary(mesh);
    return boundary.edges > 0 && boundary.open.empty();
}

/// The filled state (or the empty one, for a model without) is w x h (x d when d > 0) within half a
/// millimetre, every vertex finite, every texture coordinate within 0..1, the body closed.
inline void ExpectShapedBody(const Model& model, const AABoundingBox& empty, const AABoundingBox& filled, float w,
                             float h, float d)
{
    const AABoundingBox& box = model.animMeshes.isEmpty() ? empty : filled;
    EXPECT_NEAR(box.maxima.x() - box.minima.x(), w, 0.5f);
    EXPECT_NEAR(box.maxima.y() - box.minima.y(), h, 0.5f);
    if (d > 0.0f) {
        EXPECT_NEAR(box.maxima.z() - box.minima.z(), d, 0.5f);
    }
    for (const QVector<Mesh>* list : {&model.meshes, &model.animMeshes}) {
        for (const Mesh& mesh : *list) {
            for (const QVector3D& v : mesh.vertices)
                ASSERT_TRUE(std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()));
            for (const QVector<QVector3D>& set : mesh.textureCoords) {
                for (const QVector3D& uv : set)
                    ASSERT_TRUE(uv.x() >= 0.0f && uv.x() <= 1.0f && uv.y() >= 0.0f && uv.y() <= 1.0f)
                        << uv.x() << " " << uv.y();
            }
        }
    }
    ASSERT_FALSE(model.meshes.isEmpty());
    EXPECT_TRUE(ClosedWhenWelded(model.meshes[0]));
}

/// The lines of a flat layout (all of one colour), split into the vertical ones (their x) and the
/// horizontal ones (their y), with the web's rectangle.
struct LayoutLines {
    QVector<double> vertical, horizontal;
    QRectF web;
};

inline LayoutLines ReadLayoutLines(const QGraphicsScene* scene)
{
    LayoutLines lines;
    if (!scene)
        return lines;
    for (const QGraphicsItem* item : scene->items()) {
        if (const auto* line = qgraphicsitem_cast<const QGraphicsLineItem*>(item)) {
            const QLineF l = line->line().translated(line->pos());
            if (l.x1() == l.x2())
                lines.vertical.append(l.x1());
            else if (l.y1() == l.y2())
                lines.horizontal.append(l.y1());
        } else if (const auto* rect = qgraphicsitem_cast<const QGraphicsRectItem*>(item)) {
            lines.web = rect->rect();
        }
    }
    std::sort(lines.vertical.begin(), lines.vertical.end());
    std::sort(lines.horizontal.begin(), lines.horizontal.end());
    return lines;
}

inline void ExpectValues(const QVector<double>& actual, const QVector<double>& expected, double tolerance = 1e-3)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}

/// "title / text" of the last message box shown; empty when none was shown.
inline QString LastMessageText()
{
    const QList<MessageRequest>& messages = ScriptedPrompts::Instance().Messages();
    return messages.isEmpty() ? QString() : messages.last().title + QStringLiteral(" / ") + messages.last().text;
}

/// Whether every position is finite and every texture coordinate of set 0 lies in [0, 1].
inline bool FiniteWithUnitUVs(const Mesh& mesh)
{
    for (const QVector3D& v : mesh.vertices) {
        if (!std::isfinite(v.x()) || !std::isfinite(v.y()) || !std::isfinite(v.z()))
            return false;
    }
    if (mesh.textureCoords.isEmpty())
        return true;
    for (const QVector3D& uv : mesh.textureCoords[0]) {
        if (!(uv.x() >= -1e-6f && uv.x() <= 1.0f + 1e-6f && uv.y() >= -1e-6f && uv.y() <= 1.0f + 1e-6f))
            return false;
    }
    return true;
}

} // namespace ka::testing
