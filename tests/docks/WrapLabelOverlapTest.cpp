// A label a little longer than its pack's round, as the user puts one on: the 2D Spinner's own
// bottle, "Add Label" with the label's size typed in and a page of that size opened on it in the
// PDF editor. The label's ends meet round the back and overlap there, and its upper part runs onto
// the narrowing shoulder; each place of the body carries the same place of the page in the view,
// the plain OBJ, the 3D printer's OBJ and the ray tracer.

#include "artwork/LabelSettings.h"
#include "dialogs/Printer3DOptions.h"
#include "common/AppGlobals.h"
#include "docks/LabelledPackFixtures.h"
#include "docks/ObjectDockWidget.h"
#include "document/Document.h"
#include "geometry/primitives/Intersection.h"
#include "model/Label.h"
#include "model/Model.h"
#include "model/SegmentHit.h"
#include "raytrace/LumoRenderer.h"
#include "raytrace/RendererPlugins.h"
#include "raytrace/loader/Wrappers.h"
#include "templates/turned/BottleTemplate.h"
#include "view/RenderView.h"
#include "ui_labelDims.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace {

using ka::testing::ScriptedPrompts;

// How much longer than the body's round the label is, and its height (mm).
constexpr double kOverRound = 3.0;
constexpr double kLabelHeight = 110.0;

/// Triangles carrying label coordinates, in world space: three corners and coordinates each.
struct LabelSurface
{
    QVector<QVector3D> corners;
    QVector<QVector2D> coordinates;
};

/// The label coordinates where the segment first enters a triangle's front face.
std::optional<QVector2D> CoordinatesAt(const LabelSurface& surface, const QVector3D& from, const QVector3D& to)
{
    std::optional<QVector2D> found;
    float nearest = 2.0f;
    for (int i = 0; i + 2 < surface.corners.size(); i += 3) {
        float u = 0, v = 0, w = 0, t = 0;
        if (!ka::IntersectSegmentTriangle(from, to, surface.corners[i], surface.corners[i + 1], surface.corners[i + 2],
                                          u, v, w, t)
            || t >= nearest)
            continue;
        nearest = t;
        found = u * surface.coordinates[i] + v * surface.coordinates[i + 1] + w * surface.coordinates[i + 2];
    }
    return found;
}

/// The meshes of an exported file, read back by assimp, whose material is the label's (named
/// after it) and carries its picture, and that picture's size.
LabelSurface ReadLabelMeshes(const QString& path, const QString& labelName, QSize* texture = nullptr)
{
    LabelSurface surface;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path.toStdString(), aiProcess_Triangulate);
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    if (!scene)
        return surface;
    const std::function<void(const aiNode*, const aiMatrix4x4&)> walk = [&](const aiNode* node,
                                                                           const aiMatrix4x4& parent) {
        const aiMatrix4x4 world = parent * node->mTransformation;
        for (unsigned k = 0; k < node->mNumMeshes; ++k) {
            const aiMesh* mesh = scene->mMeshes[node->mMeshes[k]];
            const aiMaterial* material = scene->mMaterials[mesh->mMaterialIndex];
            aiString name, file;
            if (!mesh->HasTextureCoords(0) || material->Get(AI_MATKEY_NAME, name) != AI_SUCCESS
                || !QString::fromUtf8(name.C_Str()).startsWith(labelName)
                || material->GetTexture(aiTextureType_DIFFUSE, 0, &file) != AI_SUCCESS)
                continue;
            if (texture && texture->isEmpty())
                *texture = QImage(QFileInfo(path).dir().filePath(QString::fromUtf8(file.C_Str()))).size();
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                if (mesh->mFaces[f].mNumIndices != 3)
                    continue;
                for (unsigned c = 0; c < 3; ++c) {
                    const unsigned i = mesh->mFaces[f].mIndices[c];
                    const aiVector3D p = world * mesh->mVertices[i];
                    surface.corners.append(QVector3D(p.x, p.y, p.z));
                    surface.coordinates.append(QVector2D(mesh->mTextureCoords[0][i].x, mesh->mTextureCoords[0][i].y));
                }
            }
        }
        for (unsigned c = 0; c < node->mNumChildren; ++c)
            walk(node->mChildren[c], world);
    };
    walk(scene->mRootNode, aiMatrix4x4());
    return surface;
}

/// The label geometry the ray tracer hands its plug-in, read back from the recording plug-in,
/// which keeps the buffers as given (and logs each geometry's counts as it is made, then its
/// name). Its v runs the other way (the plug-in's textures hold the top row first): turned back.
LabelSurface TracedLabelGeometry(ka::Model* models, int count, const QHash<int, QMatrix4x4>& overrides)
{
    LabelSurface surface;
    ka::testing::LoadRendererPluginsOnce();
    ka::LumoRenderer renderer(ka::testing::kRecordingId, 20);
    ka::testing::ClearRecording();
    renderer.UpdateGeometry(models, count, overrides, 0);
    // The counts of each geometry named as a label's, in the order they were made.
    QVector<QPair<int, int>> counts;
    QPair<int, int> made;
    for (const QString& line : ka::testing::Recording().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() == 3 && words[0] == QLatin1String("luGeometryCreate"))
            made = {words[1].toInt(), words[2].toInt()};
        else if (words.size() == 2 && words[0] == QLatin1String("luGeometrySetName") && words[1].startsWith("Label"))
            counts.append(made);
    }
    QList<lu::Geometry> geometries;
    for (const auto& key : renderer.LabelGeometryKeys())
        geometries += renderer.LabelGeometries(key.first, key.second);
    EXPECT_EQ(geometries.size(), counts.size());
    for (int g = 0; g < geometries.size() && g < counts.size(); ++g) {
        const lu::Geometry& geometry = geometries[g];
        int ps = 0, ts = 0, is = 0;
        const auto* p = static_cast<const float*>(lu::GeometryMapBuffer(geometry, LU_BUFFER_POSITIONS, &ps));
        const auto* t = static_cast<const float*>(lu::GeometryMapBuffer(geometry, LU_BUFFER_TEXCOORDS, &ts));
        const auto* index = static_cast<const unsigned*>(lu::GeometryMapBuffer(geometry, LU_BUFFER_INDICES, &is));
        EXPECT_TRUE(p && t && index);
        for (int f = 0; p && t && index && f < counts[g].second; ++f) {
            const unsigned* corners = index + f * is;
            if (std::any_of(corners, corners + 3, [&](unsigned i) { return int(i) >= counts[g].first; })) {
                ADD_FAILURE() << "triangle " << f << " names a vertex past the " << counts[g].first;
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                const unsigned i = corners[c];
                surface.corners.append(QVector3D(p[i * ps], p[i * ps + 1], p[i * ps + 2]));
                surface.coordinates.append(QVector2D(t[i * ts], 1.0f - t[i * ts + 1]));
            }
        }
        lu::GeometryUnmapBuffer(geometry, LU_BUFFER_INDICES);
        lu::GeometryUnmapBuffer(geometry, LU_BUFFER_TEXCOORDS);
        lu::GeometryUnmapBuffer(geometry, LU_BUFFER_POSITIONS);
    }
    renderer.Shutdown();
    return surface;
}

/// The length once round the bottle's body along its facets (the ring of its widest vertices),
/// which the label follows; the axis is the vertical through the middle of the ring.
double BodyRound(const ka::Model& bottle, QVector3D* axis)
{
    float widest = 0.0f;
    QVector3D centre;
    QVector<QVector3D> all;
    for (const ka::Mesh& mesh : bottle.meshes)
        all += mesh.vertices;
    float lowX = 1e9f, highX = -1e9f, lowZ = 1e9f, highZ = -1e9f;
    for (const QVector3D& v : all) {
        lowX = std::min(lowX, v.x()), highX = std::max(highX, v.x());
        lowZ = std::min(lowZ, v.z()), highZ = std::max(highZ, v.z());
    }
    centre = QVector3D((lowX + highX) / 2, 0.0f, (lowZ + highZ) / 2);
    for (const QVector3D& v : all)
        widest = std::max(widest, std::hypot(v.x() - centre.x(), v.z() - centre.z()));
    QVector<double> angles;
    for (const QVector3D& v : all) {
        if (std::hypot(v.x() - centre.x(), v.z() - centre.z()) < widest - 0.01f)
            continue;
        const double a = std::atan2(double(v.z() - centre.z()), double(v.x() - centre.x()));
        if (std::none_of(angles.begin(), angles.end(), [a](double b) { return std::abs(a - b) < 1e-4; }))
            angles.append(a);
    }
    std::sort(angles.begin(), angles.end());
    double round = 0.0;
    for (int i = 0; i < angles.size(); ++i) {
        const double step = (i + 1 < angles.size() ? angles[i + 1] : angles[0] + 2 * M_PI) - angles[i];
        round += 2.0 * widest * std::sin(step / 2.0);
    }
    if (axis)
        *axis = centre;
    return round;
}

bool Black(QRgb p)
{
    return qGray(p) < 50;
}

// The page's yellow as either renderer shows it.
bool Yellow(QRgb p)
{
    return qRed(p) > 120 && qGreen(p) > 90 && qRed(p) - qBlue(p) > 70 && qGreen(p) - qBlue(p) > 50;
}

// The bottle's own glass as the ray tracer shows it: the grey or white round it seen through,
// neither the page's yellow (nor a mix of it with its black) nor its black, however grainy.
bool BareBody(QRgb p)
{
    return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) < 50 && qGray(p) > 80;
}

/// The mean grey of the pixel and the eight round it: the ray tracer's few samples leave grain.
int MeanGrey(const QImage& picture, const QPoint& p)
{
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += qGray(picture.pixel(p.x() + dx, p.y() + dy));
    return sum / 9;
}

class WrapLabelOverlap : public ka::testing::LabelledPackTest
{
protected:
    QImage Drawn()
    {
        view->update();
        return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }
};

// The page: yellow, two rows of black blocks along it standing for its text.
QByteArray PageMarks(double width)
{
    QByteArray marks = "0 0 0 rg";
    const double mm = ka::testing::kPdfPointsPerMm;
    for (int row = 0; row < 2; ++row)
        for (double x = 4.0 + row * 9.5; x + 8.0 < width; x += 19.0)
            marks += " " + QByteArray::number(x * mm, 'f', 3) + " " + QByteArray::number((25 + 35 * row) * mm, 'f', 3) +
                     " " + QByteArray::number(8 * mm, 'f', 3) + " " + QByteArray::number(18 * mm, 'f', 3) + " re f";
    return marks;
}

TEST_F(WrapLabelOverlap, IsTheSamePageAllRoundInTheViewTheExportsAndTheRayTracer)
{
    {
        ka::BottleTemplate dialog(document);
        dialog.findChild<QPushButton*>(QStringLiteral("addModelButton"))->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_EQ(document->models.size(), 1);
    QVector3D axis;
    const double round = BodyRound(document->models[0], &axis);
    EXPECT_NEAR(round, 2.0 * M_PI * 30.0, 0.2) << "the body's round, of radius 30";
    const double width = round + kOverRound;

    // Seen from the front, where the label goes.
    view = std::make_unique<ka::RenderView>(document, 0, nullptr);
    view->resize(300, 300);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    document->SetSelection({}, {});
    Drawn();
    const QVector3D target = document->models[0].BoundingBox(document->CurrentFrame().nodeMatrices).Centre();
    document->SetCameraPivot(-target);
    document->SetCameraPosition(QVector3D(0.0f, 0.0f, 360.0f));
    document->SetCameraYaw(0.0f);
    document->SetCameraPitch(0.0f);
    Drawn();

    // "Add Label" with the bottle selected, its size typed in; the view lays it where it looks.
    {
        ka::ObjectDockWidget dock(document, QStringLiteral("Objects"));
        const uint id = uint(document->models[0].Id());
        document->SetSelection({id}, document->IdsBelow(id));
        ScriptedPrompts::Instance().AnswerDialog([width](QDialog& dialog) {
            auto& settings = dynamic_cast<ka::LabelSettings&>(dialog);
            settings.Form()->widthSpinBox->SetMetricValue(width);
            settings.Form()->heightSpinBox->SetMetricValue(kLabelHeight);
            settings.accept();
            return settings.result();
        });
        dock.AddLabel();
    }
    ASSERT_EQ(document->models[0].labels.size(), 1);
    document->SetSelection({}, {});
    Drawn();
    ASSERT_TRUE(document->models[0].labels[0].origin.valid) << "laid where the view looks";
    ASSERT_NO_FATAL_FAILURE(
        ka::testing::SendPages(document, {{"1 0.85 0.1", 0.0, 0.0, false, PageMarks(width)}}));
    const ka::Label label = document->models[0].labels[0];
    EXPECT_NEAR(label.width, width, 0.01);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());

    // The plain OBJ (File > Export) and the 3D printer's OBJ at the options' defaults (labels
    // converted to meshes), read back by assimp; the ray tracer's label geometry.
    const QDir folder(ka::testing::MakeTempFolder(QStringLiteral("wrap-overlap")));
    const QString plainPath = folder.filePath(QStringLiteral("plain.obj"));
    ASSERT_EQ(document->ExportScene(plainPath, 1, QIcon(), QSize(-1, -1)), ka::Document::ExportDone);
    const QString printerPath = folder.filePath(QStringLiteral("printer.obj"));
    {
        ka::Printer3DOptions options({QStringLiteral("(Model) Bottle")}, {0}, {QStringLiteral("(Mesh) 0")}, {0}, -1, -1);
        options.findChild<QPushButton*>(QStringLiteral("exportButton"))->click();
        ASSERT_EQ(options.result(), QDialog::Accepted);
        ASSERT_EQ(options.labelStyle, 0) << "Convert Labels to Meshes";
        ASSERT_EQ(document->Export3DPrint(printerPath, QIcon(), options.bottleModel, options.bottleMesh,
                                          options.liquidModel, options.labelDepth, options.liquidMesh,
                                          options.labelStyle, options.bottleOptionsActive, options.removeInterior,
                                          options.adjustFill, options.cutOpening, options.splitBottle, false,
                                          options.groupMeshes, false, options.textureSize),
                  ka::Document::ExportDone);
    }
    QSize texture;
    const LabelSurface plain = ReadLabelMeshes(plainPath, label.name, &texture);
    const LabelSurface printer = ReadLabelMeshes(printerPath, label.name);
    QVector<ka::Model> models = document->models;
    const LabelSurface traced =
        TracedLabelGeometry(models.data(), models.size(), document->CurrentFrame().nodeMatrices);
    ASSERT_FALSE(plain.corners.isEmpty());
    ASSERT_FALSE(printer.corners.isEmpty());
    ASSERT_FALSE(traced.corners.isEmpty());
    ASSERT_FALSE(texture.isEmpty());

    // Rays onto the body from all round, at heights over the body's part of the label, each along
    // the surface's normal where it meets the body: the label layers are lifted along it, so each
    // ray meets every layer over the same place of the body (at the back, where the label lies
    // twice, the upper first). Equal within a texel of the plain OBJ's label picture.
    ka::Model& bottle = document->models[0];
    const QHash<int, QMatrix4x4>& poses = document->CurrentFrame().nodeMatrices;
    const ka::SurfacePointInfo origin = bottle.SurfacePoint(int(label.origin.node), int(label.origin.mesh),
                                                            label.origin.face, label.origin.b0, label.origin.b1,
                                                            label.origin.b2, -1.0f);
    const double front = std::atan2(double(origin.position.z() - axis.z()), double(origin.position.x() - axis.x()));
    int covered = 0;
    for (double up : {-40.0, -20.0, 0.0, 15.0}) {
        for (int degrees = 0; degrees < 360; degrees += 5) {
            SCOPED_TRACE(QStringLiteral("%1 mm up, %2 degrees round from the front").arg(up).arg(degrees).toStdString());
            const double a = front + degrees * M_PI / 180.0;
            const QVector3D level(axis.x(), origin.position.y() + float(up), axis.z());
            const QVector3D outside = level + 200.0f * QVector3D(float(std::cos(a)), 0.0f, float(std::sin(a)));
            QList<ka::SegmentHit*> hits = bottle.RayIntersect(outside, level, poses, 1);
            ASSERT_FALSE(hits.isEmpty());
            std::sort(hits.begin(), hits.end(), [](const auto* l, const auto* r) { return l->t < r->t; });
            const ka::SegmentHit& hit = *hits.first();
            const ka::SurfacePointInfo body = bottle.SurfacePoint(hit.nodeId, hit.meshId, hit.faceIndex, hit.weights[0],
                                                                  hit.weights[1], hit.weights[2], -1.0f);
            qDeleteAll(hits);
            const QVector3D from = body.position + 20.0f * body.normal, to = body.position - body.normal;
            const auto inPlain = CoordinatesAt(plain, from, to);
            EXPECT_TRUE(inPlain) << "the label goes all round the body";
            if (!inPlain)
                continue;
            ++covered;
            for (const auto& [what, surface] :
                 {std::pair{"the 3D printer's OBJ", &printer}, std::pair{"the ray tracer", &traced}}) {
                const auto there = CoordinatesAt(*surface, from, to);
                if (!there) {
                    ADD_FAILURE() << what << " has no label where the plain OBJ has " << inPlain->x() << ", "
                                  << inPlain->y();
                    continue;
                }
                EXPECT_LE(std::abs(there->x() - inPlain->x()) * texture.width(), 1.0)
                    << what << ": u " << there->x() << " where the plain OBJ has " << inPlain->x();
                EXPECT_LE(std::abs(there->y() - inPlain->y()) * texture.height(), 1.0)
                    << what << ": v " << there->y() << " where the plain OBJ has " << inPlain->y();
            }
        }
    }
    EXPECT_EQ(covered, 4 * 72);

    // The view and the ray-trace view's picture from the front and from a side: the page's black
    // where the view has it, and page, not bare body, wherever the view shows the page.
    for (const auto& [side, yaw] : {std::pair{"front", 0.0f}, std::pair{"side", 90.0f}}) {
        SCOPED_TRACE(side);
        document->SetCameraYaw(yaw);
        const QImage drawn = Drawn();
        const QImage shot = ka::testing::RayTraceViewPicture(document, view->size(), 16);
        ASSERT_FALSE(shot.isNull());
        ka::testing::KeepImage(drawn, QStringLiteral("wrap-overlap-%1-view.png").arg(QLatin1String(side)));
        ka::testing::KeepImage(shot, QStringLiteral("wrap-overlap-%1-traced.png").arg(QLatin1String(side)));
        const QVector<QPoint> black = ka::testing::InnerPixels(drawn, Black);
        const QVector<QPoint> page = ka::testing::InnerPixels(drawn, [](QRgb p) { return Yellow(p) || Black(p); });
        EXPECT_GT(black.size(), 400);
        EXPECT_GT(page.size(), 8000);
        int wrongBlack = 0, bare = 0;
        for (const QPoint& p : black)
            wrongBlack += std::abs(MeanGrey(shot, p) - qGray(drawn.pixel(p))) > 40;
        for (const QPoint& p : page)
            bare += BareBody(shot.pixel(p));
        EXPECT_EQ(wrongBlack, 0) << "of " << black.size() << " pixels of the page's black";
        EXPECT_EQ(bare, 0) << "of " << page.size() << " pixels of the page";
    }
}

} // namespace
