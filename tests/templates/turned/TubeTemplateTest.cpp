// The tube template: its stations and model, the dialog driven through its widgets (with the 3-D
// preview of the template base shown under Xvfb), its data files read back by an independent
// reader, and the model exported through the program's exporters and checked by assimp and admesh.

#include "common/AppGlobals.h"
#include "dialogs/DoubleSpinBox.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "templates/BagTemplateInfo.h"
#include "templates/Shape.h"
#include "templates/turned/LoftFixtures.h"
#include "templates/turned/Spinner3DObject.h"
#include "templates/turned/TubeTemplate.h"
#include "ui_tubeTemplateClass.h"

#include "support/ScriptedPrompts.h"
#include "support/StlChecks.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QRegularExpression>
#include <QSettings>
#include <QUndoStack>
#include <QVector2D>

#include <cmath>

namespace {

using ka::TubeTemplate;
using ka::testing::ScriptedPrompts;

constexpr double kTubeTestPi = 3.141592653589793;

void EnterTubeLength(ka::DoubleSpinBox* box, double mm)
{
    box->SetMetricValue(mm);
    Q_EMIT box->editingFinished();
}

QVector<float> StationPositions(const TubeTemplate& tube)
{
    QVector<float> out;
    for (const ka::Spinner3DObject* s : tube.Stations())
        out.append(s->verticalPosition);
    return out;
}

QVector<int> StationInterimCounts(const TubeTemplate& tube)
{
    QVector<int> out;
    for (const ka::Spinner3DObject* s : tube.Stations())
        out.append(s->InterimShapes().size());
    return out;
}

QVector<int> PartRange(int first, int last)
{
    QVector<int> out;
    for (int i = first; i <= last; ++i)
        out.append(i);
    return out;
}

/// Every triangle of the model's meshes in one list.
QVector<QVector3D> ModelTriangles(const ka::Model& model)
{
    QVector<QVector3D> out;
    for (const ka::Mesh& mesh : model.meshes) {
        for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
            const uint* face = mesh.faces.Face(f);
            for (int k = 0; k < mesh.faces.FaceVertexCount(f); ++k)
                out.append(mesh.vertices[int(face[k])]);
        }
    }
    return out;
}

int InfoCount(const QString& text, const QString& pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class TubeTemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), 0);
        ScriptedPrompts::Instance().Reset();
        document = QSharedPointer<ka::Document>::create(false);
    }
    void TearDown() override
    {
        ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), 0);
        ka::AppGlobals::UndoStack()->clear();
    }
    QSharedPointer<ka::Document> document;
};

// The stations, their interim sections and the loft's two mesh groups, for the defaults and for
// the changes that move them: a nozzle narrower than its base, and a top seal beyond the body,
// which is kept 2 mm inside it so the crimp never folds through the body.
TEST_F(TubeTemplateTest, StationsInterimSectionsAndGroups)
{
    struct Case
    {
        const char* name;
        const char* field;
        double value;
        QVector<float> positions;
        QVector<int> interim;
        double topSealShown;
    };
    const Case cases[] = {
        {"defaults", nullptr, 0, {0, 10, 20, 158, 160, 162, 170}, {0, 5, 69, 1, 1, 0, 0}, 10},
        {"narrow nozzle", "nozzleTubeWidthSpinBox", 12, {0, 10, 20, 158, 160, 162, 170}, {5, 5, 69, 1, 1, 0, 0}, 10},
        // T = H - 1 is kept at H - 2: the seal band starts at the cone base.
        {"seal beyond body", "topSealSpinBox", 149, {0, 10, 20, 20, 22, 24, 170}, {0, 5, 0, 1, 1, 0, 0}, 148},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TubeTemplate tube(document, QString());
        if (c.field)
            EnterTubeLength(tube.findChild<ka::DoubleSpinBox*>(QLatin1String(c.field)), c.value);
        EXPECT_EQ(StationPositions(tube), c.positions);
        EXPECT_EQ(StationInterimCounts(tube), c.interim);
        EXPECT_DOUBLE_EQ(tube.Form().topSealSpinBox->MetricValue(), c.topSealShown);
        int expanded = 0;
        for (int n : c.interim)
            expanded += n + 1;
        EXPECT_EQ(tube.ExpandedStations().size(), expanded);
        EXPECT_EQ(tube.Sweep().vertices.size(), expanded + 1);
        ASSERT_EQ(tube.SectionParts().size(), 2);
        const int coneBase = 1 + c.interim[0] + 1 + c.interim[1];
        EXPECT_EQ(tube.SectionParts()[0], PartRange(0, coneBase));
        EXPECT_EQ(tube.SectionParts()[1], PartRange(coneBase + 1, expanded));
        // The flat end is half the circumference wide.
        EXPECT_FLOAT_EQ(tube.Stations()[TubeTemplate::BaseShape]->width, 78.539818f);
        EXPECT_FLOAT_EQ(tube.Stations()[TubeTemplate::TopSealCentre]->width, 76.539818f);
        // Closed, consistently wound: every edge of the welded whole has exactly two triangles
        // that run along it in opposite directions.
        const ka::testing::EdgeCount edges = ka::testing::CountEdges(ModelTriangles(*tube.TemplateModel()));
        EXPECT_GT(edges.edges, 0);
        EXPECT_EQ(edges.nonManifold, 0);
        EXPECT_EQ(edges.sameDirection, 0);
    }
    // The default cross-section: a closed circle 50 across, centred on the origin.
    ka::Shape circle;
    ka::LoadSingleObject(QStringLiteral(":/resource/Circle50.shp"), circle);
    ASSERT_GT(circle.path3D.size(), 12);
    EXPECT_EQ(circle.path3D.first(), circle.path3D.last());
    for (const QVector3D& p : circle.path3D)
        EXPECT_NEAR(QVector2D(p.x(), p.z()).length(), 25.0f, 1e-4f);
    const QStringList names = {"Nozzle End", "Nozzle Base", "Cone Base", "Bottom of Top seal", "Top Seal Centre",
                               "Top of Top Seal", "Base Shape"};
    TubeTemplate tube(document, QString());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(tube.Stations()[i]->name, names[i]);
}

// Short top seals, down to none, built (and shown) as 1 mm: the stations rise all the way to the flat end, and no face of
// the tube turns inwards (a band that folded back past the end would; admesh cannot tell, as the
// folded band still closes the mesh).
TEST_F(TubeTemplateTest, ShortTopSealsKeepTheStationsInOrder)
{
    for (double seal : {0.0, 0.5, 1.0, 2.0}) {
        SCOPED_TRACE(seal);
        TubeTemplate tube(document, QString());
        EnterTubeLength(tube.Form().topSealSpinBox, seal);
        // The field shows the seal as built: at least the crimp's 1 mm.
        EXPECT_DOUBLE_EQ(tube.Form().topSealSpinBox->MetricValue(), std::max(seal, 1.0));
        const QVector<float> positions = StationPositions(tube);
        for (int i = 1; i < positions.size(); ++i)
            EXPECT_LT(positions[i - 1], positions[i]) << i;
        // Every face's normal leaves the axis (the loft runs along y): outwards from the middle of
        // its cross-section, or along the axis on the caps.
        int faces = 0, inward = 0;
        for (const ka::Mesh& mesh : tube.TemplateModel()->meshes) {
            for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
                const uint* c = mesh.faces.Face(f);
                const QVector3D a = mesh.vertices[int(c[0])], b = mesh.vertices[int(c[1])], d = mesh.vertices[int(c[2])];
                const QVector3D normal = QVector3D::crossProduct(b - a, d - a);
                const QVector3D centre = (a + b + d) / 3.0f;
                const QVector3D outward(centre.x(), 0.0f, centre.z());
                if (normal.length() < 1e-9f || outward.length() < 1e-6f)
                    continue;
                ++faces;
                inward += QVector3D::dotProduct(normal.normalized(), outward.normalized()) < -0.05f;
            }
        }
        EXPECT_GT(faces, 1000);
        EXPECT_EQ(inward, 0);
    }
}

// The model's records, and the model as other programs read it: OBJ through the scene exporter
// read by assimp, the whole tube as STL checked by admesh.
TEST_F(TubeTemplateTest, ModelRecordsAndExports)
{
    TubeTemplate tube(document, QString());
    const ka::Model& model = *tube.TemplateModel();
    EXPECT_EQ(model.metadata.name, QStringLiteral("Tube"));
    EXPECT_TRUE(model.metadata.filename.isEmpty());
    EXPECT_EQ(model.rootNode, 0);
    ASSERT_EQ(model.nodes.size(), 3);
    EXPECT_EQ(model.nodes[0].name, QStringLiteral("Root"));
    EXPECT_EQ(model.nodes[0].children, (QVector<quint32>{1, 2}));
    EXPECT_EQ(model.nodes[1].name, QStringLiteral("Nozzle"));
    EXPECT_EQ(model.nodes[1].meshes, QVector<quint32>{0});
    EXPECT_EQ(model.nodes[2].name, QStringLiteral("Tube"));
    EXPECT_EQ(model.nodes[2].meshes, QVector<quint32>{1});
    ASSERT_EQ(model.meshes.size(), 2);
    int triangles = 0;
    for (int s = 0; s < 2; ++s) {
        const ka::Mesh& mesh = model.meshes[s];
        EXPECT_EQ(mesh.name, QStringLiteral("Tube Section %1").arg(s));
        EXPECT_EQ(mesh.primitiveTypes, 4u);
        EXPECT_EQ(mesh.numUVComponents, (QVector<quint32>{2, 0}));
        EXPECT_EQ(mesh.faces.IndexCount() % 3, 0);
        EXPECT_EQ(mesh.faces.FaceCount(3), mesh.faces.FaceCount());
        EXPECT_EQ(mesh.normals.size(), mesh.vertices.size());
        ASSERT_EQ(mesh.textureCoords.size(), 1);
        EXPECT_EQ(mesh.textureCoords[0].size(), mesh.vertices.size());
        triangles += mesh.faces.FaceCount();
    }
    // The artwork (layout) material goes on the body, the nozzle keeps its plain grey.
    EXPECT_EQ(model.meshes[0].materialIndex, 0u);
    EXPECT_EQ(model.meshes[1].materialIndex, 1u);
    ASSERT_EQ(model.materials.size(), 2);
    EXPECT_EQ(model.materials[0].Source(0).colour, QColor(110, 110, 110, 255));
    // The nozzle is 20 mm from tip to shoulder, the body 150 mm: the nozzle mesh ends where the body starts.
    const ka::AABoundingBox nozzle(model.meshes[0].vertices, 0, -1);
    const ka::AABoundingBox body(model.meshes[1].vertices, 0, -1);
    EXPECT_NEAR(nozzle.minima.y(), 0.0f, 1e-4f);
    EXPECT_NEAR(nozzle.maxima.y(), 20.0f, 1e-4f);
    EXPECT_NEAR(body.minima.y(), 20.0f, 1e-4f);
    EXPECT_NEAR(body.maxima.y(), 170.0f, 1e-4f);
    EXPECT_NEAR(body.Size().x(), 78.54f, 0.05f);

    const QString folder = ka::testing::MakeTempFolder();
    auto project = QSharedPointer<ka::Document>::create(false);
    int index = -1;
    project->AddModel(model, &index);
    if (ka::testing::HaveTool(QStringLiteral("assimp"))) {
        const QString obj = folder + QStringLiteral("/tube.obj");
        ASSERT_EQ(project->ExportScene(obj, 1, QIcon(), QSize(-1, -1)), ka::Document::ExportDone);
        ka::testing::KeepArtifact(obj);
        QString info;
        EXPECT_EQ(ka::testing::RunProgram(QStringLiteral("assimp"), {QStringLiteral("info"), obj}, &info), 0);
        EXPECT_EQ(InfoCount(info, QStringLiteral("Meshes:\\s*(\\d+)")), 2) << info.toStdString();
        EXPECT_EQ(InfoCount(info, QStringLiteral("Faces:\\s*(\\d+)")), triangles) << info.toStdString();
        // Each mesh by name with its own triangles; the exporter shares the corners of neighbours.
        for (int s = 0; s < 2; ++s) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("\\(Tube Section %1\\): \\[(\\d+) / \\d+ / (\\d+)").arg(s)).match(info);
            ASSERT_TRUE(m.hasMatch()) << info.toStdString();
            EXPECT_EQ(m.captured(2).toInt(), model.meshes[s].faces.FaceCount()) << info.toStdString();
            EXPECT_GT(m.captured(1).toInt(), 0);
            EXPECT_LE(m.captured(1).toInt(), model.meshes[s].vertices.size());
        }
        // The flat end is the widest part, half the circumference across; the tube stands on y.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Minimum point\\s+\\(-39\\.2699\\d* 0\\.0+ -25\\.0+\\)"))))
            << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Maximum point\\s+\\(39\\.2699\\d* 170\\.0+ 25\\.0+\\)"))))
            << info.toStdString();
    } else {
        ADD_FAILURE() << "assimp (assimp-utils) is needed to read the exported OBJ";
    }
    if (ka::testing::HaveTool(QStringLiteral("admesh"))) {
        const QString stl = folder + QStringLiteral("/tube.stl");
        ASSERT_EQ(project->ExportStl(stl), ka::Document::ExportDone);
        ka::testing::KeepArtifact(stl);
        const ka::testing::AdmeshReport report = ka::testing::RunAdmesh(stl);
        EXPECT_EQ(report.facets, triangles) << report.output.toStdString();
        EXPECT_EQ(report.disconnectedFacets, 0) << report.output.toStdString();
        EXPECT_EQ(report.backwardsEdges, 0) << report.output.toStdString();
        EXPECT_EQ(report.facetsReversed, 0) << report.output.toStdString();
        // Outward normals: a positive volume, a little below the round body and its cone.
        EXPECT_GT(report.volume, 0.5 * kTubeTestPi * 25.0 * 25.0 * 20.0) << report.output.toStdString();
        EXPECT_LT(report.volume, kTubeTestPi * 25.0 * 25.0 * 150.0) << report.output.toStdString();
    } else {
        ADD_FAILURE() << "admesh is needed to check the exported STL";
    }
}

// "Add Model to Scene": one undo step adds the tube and its "Base Artwork" label on the body, and
// takes both away again.
TEST_F(TubeTemplateTest, AddModelToSceneIsOneUndoStep)
{
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    stack->clear();
    TubeTemplate tube(document, QString());
    EnterTubeLength(tube.Form().heightSpinBox, 120.0);
    tube.Form().addModelButton->click();
    EXPECT_EQ(tube.result(), QDialog::Accepted);
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("Add Template"));
    ASSERT_EQ(document->models.size(), 1);
    const ka::Model& added = document->models[0];
    EXPECT_EQ(added.metadata.name, QStringLiteral("Tube"));
    ASSERT_EQ(added.labels.size(), 1);
    const ka::Label& label = added.labels[0];
    EXPECT_EQ(label.name, QStringLiteral("Base Artwork"));
    EXPECT_FLOAT_EQ(label.width, float(50.0 * kTubeTestPi)) << "the whole circumference, not truncated";
    EXPECT_FLOAT_EQ(label.height, 120.0f);
    EXPECT_EQ(label.validNodes, QVector<quint32>{quint32(added.nodes[2].Id())}) << "on the body";
    EXPECT_EQ(added.nodes[2].name, QStringLiteral("Tube"));
    // Both meshes reach the project light grey.
    for (const ka::Material& m : added.materials)
        EXPECT_EQ(m.Source(0).colour, QColor(200, 200, 200, 255));
    stack->undo();
    EXPECT_TRUE(document->models.isEmpty());
    stack->redo();
    EXPECT_EQ(document->models.size(), 1);
    EXPECT_EQ(document->models[0].labels.size(), 1);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
}

// Diameter and artwork width follow each other; the layout scene is the body's artwork area; Reset
// brings the defaults back; in inches the boxes show the lengths in inches and store millimetres.
TEST_F(TubeTemplateTest, ParameterFieldsLayoutAndReset)
{
    {
        TubeTemplate tube(document, QString());
        ka::testing::KeepScreenshot(tube, QStringLiteral("tube-defaults.png"));
        // The layout for the defaults.
        QGraphicsRectItem* rect = nullptr;
        QVector<QGraphicsLineItem*> lines;
        for (QGraphicsItem* item : tube.LayoutScene()->items()) {
            if (auto* r = dynamic_cast<QGraphicsRectItem*>(item))
                rect = r;
            if (auto* l = dynamic_cast<QGraphicsLineItem*>(item))
                lines.append(l);
            EXPECT_FALSE(item->isEnabled());
        }
        ASSERT_NE(rect, nullptr);
        EXPECT_NEAR(rect->rect().width(), 157.079636, 1e-4);
        EXPECT_DOUBLE_EQ(rect->rect().height(), 150.0);
        EXPECT_EQ(rect->brush().color(), QColor(Qt::white));
        ASSERT_EQ(lines.size(), 2);
        for (QGraphicsLineItem* l : lines) {
            if (l->pen().color() == QColor(255, 0, 0)) {
                EXPECT_EQ(l->line(), QLineF(0.0, 10.0, double(float(50.0 * kTubeTestPi)), 10.0));
                EXPECT_EQ(l->zValue(), 1.0);
            } else {
                EXPECT_EQ(l->pen().color(), QColor(0, 0, 255));
                EXPECT_NEAR(l->line().x1(), 78.539818, 1e-4);
                EXPECT_EQ(l->line().y2(), 150.0);
                EXPECT_EQ(l->zValue(), 5.0);
            }
        }
        EXPECT_EQ(tube.LayoutScene()->backgroundBrush().color(), QColor(240, 240, 240));

        // The artwork width gives the diameter and the diameter the width.
        EnterTubeLength(tube.Form().widthSpinBox, 157.08);
        EXPECT_NEAR(tube.Stations()[TubeTemplate::ConeBase]->width, 50.0001f, 1e-4f);
        EXPECT_EQ(tube.Form().diameterSpinBox->cleanText(), QStringLiteral("50.00"));
        EXPECT_EQ(tube.Form().widthSpinBox->cleanText(), QStringLiteral("157.08"));
        EnterTubeLength(tube.Form().diameterSpinBox, 40.0);
        EXPECT_EQ(tube.Form().widthSpinBox->cleanText(), QStringLiteral("125.66"));
        EXPECT_FLOAT_EQ(tube.Stations()[TubeTemplate::ConeBase]->width, 40.0f);

        // The top seal style changes the artwork only: the model and the layout items stay.
        const ka::Model* model = tube.TemplateModel();
        const QList<QGraphicsItem*> items = tube.LayoutScene()->items();
        tube.Form().topSealStyleCombo->setCurrentIndex(1);
        EXPECT_EQ(tube.TemplateModel(), model);
        EXPECT_EQ(tube.LayoutScene()->items(), items);

        // Reset to the defaults.
        EnterTubeLength(tube.Form().heightSpinBox, 99.0);
        EnterTubeLength(tube.Form().nozzleBaseHeightSpinBox, 30.0);
        tube.Form().layoutCombo->setCurrentIndex(1);
        ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        tube.Form().resetButton->click();
        ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
        const struct
        {
            ka::DoubleSpinBox* box;
            double mm;
        } defaults[] = {{tube.Form().diameterSpinBox, 50},          {tube.Form().heightSpinBox, 150},
                        {tube.Form().topSealSpinBox, 10},           {tube.Form().nozzleTubeWidthSpinBox, 20},
                        {tube.Form().nozzleTubeHeightSpinBox, 10},  {tube.Form().nozzleBaseWidthtSpinBox, 20},
                        {tube.Form().nozzleBaseHeightSpinBox, 10},  {tube.Form().widthSpinBox, 157.08}};
        for (const auto& d : defaults)
            EXPECT_NEAR(d.box->MetricValue(), d.mm, 0.005) << qPrintable(d.box->objectName());
        EXPECT_EQ(tube.Form().layoutCombo->currentIndex(), 0);
        EXPECT_EQ(tube.Form().topSealStyleCombo->currentIndex(), 0);
        EXPECT_EQ(StationPositions(tube), (QVector<float>{0, 10, 20, 158, 160, 162, 170}));
    }

    ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), 1);
    TubeTemplate tube(document, QString());
    EXPECT_EQ(tube.Form().widthSpinBox->decimals(), 3);
    EXPECT_EQ(tube.Form().heightSpinBox->decimals(), 3);
    EXPECT_EQ(tube.Form().topSealSpinBox->decimals(), 3);
    EXPECT_EQ(tube.Form().diameterSpinBox->decimals(), 2);
    EXPECT_EQ(tube.Form().nozzleTubeWidthSpinBox->decimals(), 2);
    EXPECT_EQ(tube.Form().heightSpinBox->cleanText(), QStringLiteral("5.906"));
    EXPECT_EQ(tube.Form().diameterSpinBox->cleanText(), QStringLiteral("1.97"));
    EnterTubeLength(tube.Form().heightSpinBox, 254.0);
    EXPECT_EQ(tube.Form().heightSpinBox->cleanText(), QStringLiteral("10.000"));
    EXPECT_FLOAT_EQ(tube.Stations()[TubeTemplate::BaseShape]->verticalPosition, 274.0f) << "stored in millimetres";
    tube.Form().layoutCombo->setCurrentIndex(1);
    tube.show();
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(tube, QStringLiteral("tube-inches-front-back.png"));
    // "Front - Back" moves only the outline's seam: the same geometry, another start.
    EXPECT_EQ(StationPositions(tube), (QVector<float>{0, 10, 20, 262, 264, 266, 274}));
    const ka::Spinner3DObject* cone = tube.Stations()[TubeTemplate::ConeBase];
    EXPECT_NEAR(cone->Points(false).first().x(), -25.0f, 0.01f);
}

// Tube data files: a round trip gives the same fields, the file holds the tube's keys under
// "data" as an outside reader decodes them, a damaged file keeps the tube, a cancelled dialog
// changes nothing.
TEST_F(TubeTemplateTest, DataFiles)
{
    ScriptedPrompts& prompts = ScriptedPrompts::Instance();
    const QString folder = ka::testing::MakeTempFolder();
    const QString path = folder + QStringLiteral("/long tube.ttd");
    QSettings* settings = ka::AppGlobals::Settings();
    settings->remove(QStringLiteral("TubeTemplate"));

    TubeTemplate tube(document, QString());
    EnterTubeLength(tube.Form().diameterSpinBox, 35.0);
    EnterTubeLength(tube.Form().heightSpinBox, 180.0);
    EnterTubeLength(tube.Form().topSealSpinBox, 12.0);
    EnterTubeLength(tube.Form().nozzleTubeWidthSpinBox, 8.0);
    EnterTubeLength(tube.Form().nozzleTubeHeightSpinBox, 14.0);
    EnterTubeLength(tube.Form().nozzleBaseWidthtSpinBox, 16.0);
    EnterTubeLength(tube.Form().nozzleBaseHeightSpinBox, 6.0);
    tube.Form().layoutCombo->setCurrentIndex(1);
    tube.Form().topSealStyleCombo->setCurrentIndex(1);
    const QVector<float> positions = StationPositions(tube);
    const auto values = [&tube] {
        QStringList out;
        for (ka::DoubleSpinBox* box : tube.findChildren<ka::DoubleSpinBox*>())
            out << box->objectName() + QLatin1Char('=') + box->text();
        out << QString::number(tube.Form().layoutCombo->currentIndex())
            << QString::number(tube.Form().topSealStyleCombo->currentIndex());
        return out;
    };
    const QStringList saved = values();

    prompts.AnswerFiles({path});
    tube.Form().saveButton->click();
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(settings->value(QStringLiteral("TubeTemplate/lastsavefolder")).toString(), folder);
    EXPECT_FALSE(settings->contains(QStringLiteral("TubeTemplate/lastopenfolder")));
    ASSERT_EQ(prompts.FileRequests().size(), 1);
    EXPECT_EQ(prompts.FileRequests()[0].caption, QStringLiteral("Save Tube Data"));
    EXPECT_EQ(prompts.FileRequests()[0].filter, QStringLiteral("Tube Data Files (*.ttd)"));

    if (ka::testing::HaveTool(QStringLiteral("python3"))) {
        QString fields;
        const QStringList keys = {"m_templateFile:str", "m_width:f64",        "m_height:f64",        "m_origWidth:f64",
                                  "m_origHeight:f64",   "m_origDepth:f64",    "m_topSealHeight:f64", "m_topSealStyle:i32",
                                  "m_internalUpdate:bool", "m_hasRearSeam:bool", "m_artLayout:i32",  "m_baseShape:record",
                                  "m_backupBaseShape:record", "m_nozzleHeight:f64", "m_nozzleWidth:f64",
                                  "m_coneHeight:f64",   "m_coneWidth:f64"};
        EXPECT_EQ(ka::testing::RunProgram(QStringLiteral("python3"),
                                          QStringList{ka::testing::SourceDir() + QStringLiteral("/tests/scene/record_fields.py"),
                                                      path, QStringLiteral("data:fields")} + keys,
                                          &fields),
                  0)
            << fields.toStdString();
        QStringList lines = fields.trimmed().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 17) << fields.toStdString();
        EXPECT_TRUE(lines.filter(QStringLiteral("data.m_templateFile=")).value(0).endsWith(
            QStringLiteral("/Templates/Containers/Tube.tpm")))
            << fields.toStdString();
        for (const char* expected :
             {"data.m_width=35", "data.m_height=180", "data.m_origWidth=160", "data.m_origHeight=150",
              "data.m_origDepth=0", "data.m_topSealHeight=12", "data.m_topSealStyle=1", "data.m_internalUpdate=false",
              "data.m_hasRearSeam=true", "data.m_artLayout=1", "data.m_nozzleHeight=14", "data.m_nozzleWidth=8",
              "data.m_coneHeight=6", "data.m_coneWidth=16"})
            EXPECT_TRUE(lines.contains(QLatin1String(expected))) << expected << "\n" << fields.toStdString();
    } else {
        ADD_FAILURE() << "python3 is needed to read the tube data file";
    }

    // Back to the defaults, then the file: the tube of the file again.
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    tube.Form().resetButton->click();
    ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
    ASSERT_NE(values(), saved);
    prompts.AnswerFiles({path});
    tube.Form().loadButton->click();
    EXPECT_EQ(values(), saved);
    EXPECT_EQ(StationPositions(tube), positions);
    EXPECT_EQ(settings->value(QStringLiteral("TubeTemplate/lastopenfolder")).toString(), folder);
    EXPECT_TRUE(prompts.Messages().isEmpty());

    // A damaged file: said so, with the reason; the tube stays as it is.
    EnterTubeLength(tube.Form().heightSpinBox, 200.0);
    const QStringList before = values();
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    const QString damaged = ka::testing::WriteTempFile(QStringLiteral("damaged.ttd"), bytes.left(bytes.size() / 2));
    prompts.AnswerMessage(ka::PromptButton::Ok);
    prompts.AnswerFiles({damaged});
    tube.Form().loadButton->click();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Load Tube Failed"));
    EXPECT_TRUE(prompts.Messages()[0].text.startsWith(QStringLiteral("Failed to load the requested tube file.\n")))
        << prompts.Messages()[0].text.toStdString();
    EXPECT_GT(prompts.Messages()[0].text.size(), 40) << "with the reason";
    EXPECT_EQ(values(), before);
    EXPECT_FLOAT_EQ(tube.Stations()[TubeTemplate::BaseShape]->verticalPosition, 220.0f);

    // Cancelled file dialogs: no setting and no field changes.
    const QString savedFolder = settings->value(QStringLiteral("TubeTemplate/lastsavefolder")).toString();
    const QString openFolder = settings->value(QStringLiteral("TubeTemplate/lastopenfolder")).toString();
    prompts.AnswerFiles({});
    tube.Form().saveButton->click();
    prompts.AnswerFiles({});
    tube.Form().loadButton->click();
    EXPECT_EQ(settings->value(QStringLiteral("TubeTemplate/lastsavefolder")).toString(), savedFolder);
    EXPECT_EQ(settings->value(QStringLiteral("TubeTemplate/lastopenfolder")).toString(), openFolder);
    EXPECT_EQ(values(), before);
    EXPECT_EQ(prompts.Messages().size(), 1);

    // A record of the bag dialogs' parameter block that puts the artwork elsewhere: the tube takes
    // its lengths and keeps its artwork on the body.
    {
        ka::BagTemplateInfo info;
        info.m_width = 30.0f;
        info.m_height = 90.0f;
        info.m_topSealHeight = 5.0f;
        info.m_nozzleWidth = info.m_coneWidth = 10.0f;
        info.m_nozzleHeight = info.m_coneHeight = 10.0f;
        info.m_baseMeshIndex = 0;
        info.m_baseMaterialIndex = 0;
        info.m_templateFile = QStringLiteral("/elsewhere/Pillow.tpm");
        ka::BagTemplateWriter writer;
        writer.SetData(info);
        const QString other = folder + QStringLiteral("/other.ttd");
        ka::SaveSingleObject(other, writer);
        prompts.AnswerFiles({other});
        tube.Form().loadButton->click();
        EXPECT_EQ(prompts.Messages().size(), 1);
        EXPECT_FLOAT_EQ(tube.Stations()[TubeTemplate::BaseShape]->verticalPosition, 110.0f);
        const ka::Model& model = *tube.TemplateModel();
        EXPECT_EQ(model.meshes[0].materialIndex, 0u);
        EXPECT_EQ(model.meshes[1].materialIndex, 1u);
        EXPECT_EQ(model.materials[0].Source(0).colour, QColor(110, 110, 110, 255));
    }
}

} // namespace
