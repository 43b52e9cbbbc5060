#include "editors/points/PointEditor.h"

#include "common/AppGlobals.h"
#include "dialogs/ImagePositioner.h"
#include "document/Document.h"
#include "editors/points/PointEditorCommands.h"
#include "editors/points/PointEditorOps.h"
#include "editors/points/PointEditorPreview.h"
#include "support/HostileInput.h"
#include "support/ResourceCost.h"
#include "support/PointEditorTestMeshes.h"
#include "gl/GLFormats.h"
#include "support/GoldenImage.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "templates/TemplateCmdStack.h"
#include "dialogs/ImagePositioner.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QUndoStack>

#include <algorithm>
#include <iostream>
#include <memory>
#include <numeric>

namespace point_editor_dock_test {

using ka::Mesh;
using ka::Model;
using ka::PointEditor;
using point_editor_test_meshes::ModelOf;
using ka::PromptButton;
using ka::testing::ScriptedPrompts;

/// A w x h rectangle of two triangles in the x-y plane, centred on the origin, facing +z.
Mesh Rectangle(const QString& name, float w = 100.0f, float h = 50.0f)
{
    Mesh mesh;
    mesh.name = name;
    mesh.primitiveTypes = 4;
    mesh.vertices = {{-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}};
    mesh.normals = QVector<QVector3D>(4, QVector3D(0, 0, 1));
    mesh.faces.AddTriangle(0, 1, 2);
    mesh.faces.AddTriangle(0, 2, 3);
    return mesh;
}

/// The rectangle with a vertex no face uses in the middle of its list, and every kind of channel.
Mesh RectangleWithStray()
{
    Mesh mesh = Rectangle(QStringLiteral("Stray"));
    mesh.vertices.insert(2, QVector3D(300, 300, 300));
    mesh.normals.insert(2, QVector3D(0, 0, 1));
    mesh.faces.SetTriangles(QVector<uint>({0, 1, 3, 0, 3, 4}).constData(), 2);
    for (int i = 0; i < 5; ++i) {
        mesh.tangents.append(QVector3D(1, 0, 0));
        mesh.bitangents.append(QVector3D(0, 1, 0));
    }
    mesh.textureCoords = {{}, {}};
    mesh.numUVComponents = {2, 2};
    mesh.colors = {{}};
    for (int i = 0; i < 5; ++i) {
        mesh.textureCoords[0].append(QVector3D(float(i) / 4, 0, 0));
        mesh.textureCoords[1].append(QVector3D(0, float(i) / 4, 0));
        mesh.colors[0].append(QColor(10 * i, 0, 0));
    }
    ka::PhysicsConstraint lock(mesh.vertices[3], mesh.vertices[4]);
    lock.pointAIndexes = {3};
    lock.pointBIndexes = {4};
    mesh.constraints = {lock};
    return mesh;
}

class PointEditorDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::AppGlobals::Settings()->clear();
        ScriptedPrompts::Instance().Reset();
        document = QSharedPointer<ka::Document>::create(true);
    }

    void TearDown() override
    {
        editor.reset();
        window.reset();
    }

    PointEditor& Open(const QVector<int>& models, const QVector<int>& meshes, bool show = false)
    {
        editor = std::make_unique<PointEditor>(document, models, meshes, QStringLiteral("Point Editor"), nullptr);
        if (show) {
            editor->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
            editor->Preview()->grabFramebuffer(); // the view's context and first frame exist
        }
        return *editor;
    }

    int AddModel(const Model& model)
    {
        int index = -1;
        document->AddModel(model, &index);
        return index;
    }

    QSharedPointer<ka::Document> document;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<PointEditor> editor;
};

TEST_F(PointEditorDockTest, OpeningNamesAndColoursTheRecords)
{
    AddModel(ModelOf({Rectangle("Box"), Rectangle("Box")}));
    AddModel(ModelOf({Rectangle("")}));
    PointEditor& dock = Open({0, 0, 1}, {0, 1, 0});
    ASSERT_EQ(dock.currentMeshComboBox->count(), 3);
    EXPECT_EQ(dock.currentMeshComboBox->itemText(0), "Box");
    EXPECT_EQ(dock.currentMeshComboBox->itemText(1), "Box0");
    EXPECT_EQ(dock.currentMeshComboBox->itemText(2), "Mesh");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dock.Records()[i].colour, ka::PointEditorOps::RecordColour(i));
    EXPECT_EQ(dock.Records()[1].colour, QColor(240, 156, 156));
    EXPECT_EQ(dock.meshColorWidget->Color(), QColor(192, 230, 255));
    EXPECT_EQ(dock.setComboBox->count(), 1);
    EXPECT_EQ(dock.label_9->text(), "0");
    EXPECT_TRUE(dock.delButton->shortcut() == QKeySequence(QObject::tr("Backspace, Del")));
    EXPECT_TRUE(dock.addPrimitiveButton->shortcut().isEmpty());
    EXPECT_TRUE(dock.deleteMeshButton->shortcut().isEmpty());
    EXPECT_TRUE(dock.resetExtrudeButton->shortcut().isEmpty());

    QVector<Mesh> many;
    for (int i = 0; i < 17; ++i)
        many.append(Rectangle(QStringLiteral("Panel")));
    const int big = AddModel(ModelOf(many));
    QVector<int> models(17, big);
    QVector<int> meshes;
    for (int i = 0; i < 17; ++i)
        meshes.append(i);
    EXPECT_EQ(Open(models, meshes).Records()[16].colour, QColor(192, 230, 255));

    // A model index outside the document opens nothing.
    EXPECT_TRUE(Open({7}, {0}).Records().isEmpty());
    EXPECT_TRUE(Open({0}, {5}).Records().isEmpty());
}

TEST_F(PointEditorDockTest, MorphModelOpensBlendedAndCancelGivesItBack)
{
    Model morph = ModelOf({Rectangle("A"), Rectangle("B", 40, 40)});
    morph.metadata.modelType = ka::ModelMetaData::Flexible;
    morph.metadata.interpolation = 0.5f;
    for (const Mesh& m : morph.meshes) {
        Mesh target = m;
        for (QVector3D& v : target.vertices)
            v += QVector3D(0, 10, 0);
        morph.animMeshes.append(target);
    }
    const int index = AddModel(morph);
    const Model original = document->models[index];

    for (const PromptButton::Value answer : {PromptButton::No, PromptButton::Yes}) {
        SCOPED_TRACE(answer == PromptButton::Yes ? "Yes" : "No");
        PointEditor& dock = Open({index}, {0});
        ASSERT_EQ(dock.Records().size(), 1);
        EXPECT_TRUE(dock.Records()[0].morphBaked);
        EXPECT_EQ(dock.Records()[0].mesh.vertices[0], QVector3D(-50, -20, 0));
        // Both meshes of the model keep their blended shape, and the model is a plain one now.
        const Model& baked = document->models[index];
        EXPECT_EQ(baked.metadata.modelType, ka::ModelMetaData::Standard);
        EXPECT_EQ(baked.meshes[1].vertices[0], QVector3D(-20, -15, 0));
        EXPECT_TRUE(baked.animMeshes.isEmpty());
        document->models[index].labels.append(ka::Label()); // the main window adds a label meanwhile
        const Model beforeCancel = document->models[index];

        // Without edits Cancel closes without a question; with one it asks.
        dock.CommandStack()->Push(new ka::HideFacesCmd(QStringLiteral("Hide Faces"), &dock, {0}, {}, 0));
        ScriptedPrompts::Instance().AnswerMessage(answer);
        dock.on_cancelButton_clicked();
        const Model& after = document->models[index];
        if (answer == PromptButton::No) {
            EXPECT_TRUE(after.meshes == beforeCancel.meshes);
            EXPECT_EQ(after.metadata.modelType, ka::ModelMetaData::Standard);
        } else {
            EXPECT_TRUE(after.meshes == original.meshes);
            EXPECT_TRUE(after.animMeshes == original.animMeshes);
            EXPECT_EQ(after.metadata.interpolation, 0.5f);
            EXPECT_EQ(after.metadata.modelType, ka::ModelMetaData::Flexible);
        }
        EXPECT_EQ(after.labels.size(), 1);
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), answer == PromptButton::No ? 1 : 2);
        EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, "Cancel Warning");
        if (answer == PromptButton::No) {
            // Back to the start for the Yes round.
            editor.reset();
            document->models[index] = original;
            document->models[index].labels.clear();
        }
    }
}

TEST_F(PointEditorDockTest, CancelAsksOnlyWhenThereAreEditsToLose)
{
    const int index = AddModel(ModelOf({Rectangle("Box")}));
    const Model original = document->models[index];
    PointEditor& dock = Open({index}, {0}, true);
    dock.on_cancelButton_clicked();
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << "nothing edited, nothing asked";
    EXPECT_FALSE(dock.isVisible());

    // An edit: Cancel asks, in plain words; No keeps the editor and its step.
    PointEditor& edited = Open({index}, {0}, true);
    edited.CommandStack()->Push(new ka::HideFacesCmd(QStringLiteral("Hide Faces"), &edited, {0}, {}, 0));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
    edited.on_cancelButton_clicked();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text,
              QStringLiteral("Cancelling will lose all your current edits.\n\nAre you sure you want to continue?"));
    EXPECT_TRUE(edited.isVisible());
    // The step undone again: nothing to lose, no question.
    edited.CommandStack()->Stack()->undo();
    edited.on_cancelButton_clicked();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_FALSE(edited.isVisible());
    EXPECT_TRUE(document->models[index].meshes == original.meshes);
}

TEST_F(PointEditorDockTest, AnimMeshOfAnotherVertexCountIsRefused)
{
    Model morph = ModelOf({Rectangle("A")});
    morph.metadata.modelType = ka::ModelMetaData::Flexible;
    morph.metadata.interpolation = 0.5f;
    Mesh shorter = morph.meshes[0];
    shorter.vertices.removeLast();
    morph.animMeshes = {shorter};
    const int index = AddModel(morph);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    PointEditor& dock = Open({index}, {0});
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(dock.Records()[0].mesh.vertices, Rectangle("A").vertices);
}

TEST_F(PointEditorDockTest, SaveWritesEveryChangedMeshAndNothingElse)
{
    const int moved = AddModel(ModelOf({Rectangle("Moved")}));
    const int stray = AddModel(ModelOf({RectangleWithStray()}));
    const int clean = AddModel(ModelOf({Rectangle("Clean")}));
    Mesh cloud = Rectangle("Cloud");
    cloud.faces = ka::FaceArray();
    const int points = AddModel(ModelOf({cloud}));
    PointEditor& dock = Open({moved, stray, clean, points}, {0, 0, 0, 0}, true);
    dock.autoUpdateCheckBox->setChecked(false);

    // A drag's step with the live updates off: the document does not see it until Save.
    dock.Preview()->SetSelectionLists({{-50, -25, 0}}, {0}, {}, {}, true, {}, false);
    dock.UserStoreUndoData();
    dock.CommandStack()->Push(new ka::TransformPartialVertsCmd(
        QStringLiteral("Transform Points"), &dock, {{0, QVector3D(-60, -25, 0)}}, dock.undoPositions, {}, {}, {0}, {},
        {}, {}, QVector3D(), 0, true));
    EXPECT_EQ(document->models[moved].meshes[0].vertices[0], QVector3D(-50, -25, 0));

    QSignalSpy written(document.data(), &ka::Document::resetVBOs);
    dock.on_saveButton_clicked();
    EXPECT_FALSE(dock.isVisible());
    EXPECT_EQ(document->models[moved].meshes[0].vertices[0], QVector3D(-60, -25, 0));

    const Mesh& cleaned = document->models[stray].meshes[0];
    ASSERT_EQ(cleaned.vertices.size(), 4);
    EXPECT_EQ(cleaned.normals.size(), 4);
    EXPECT_EQ(cleaned.tangents.size(), 4);
    EXPECT_EQ(cleaned.bitangents.size(), 4);
    ASSERT_EQ(cleaned.textureCoords.size(), 2);
    EXPECT_EQ(cleaned.textureCoords[0].size(), 4);
    EXPECT_EQ(cleaned.textureCoords[1].size(), 4);
    ASSERT_EQ(cleaned.colors.size(), 1);
    EXPECT_EQ(cleaned.colors[0].size(), 4);
    EXPECT_EQ(cleaned.colors[0][3], QColor(40, 0, 0));
    ASSERT_EQ(cleaned.constraints.size(), 1);
    EXPECT_EQ(cleaned.constraints[0].pointAIndexes, QVector<int>({2}));
    EXPECT_EQ(cleaned.constraints[0].pointBIndexes, QVector<int>({3}));
    EXPECT_EQ(document->models[points].meshes[0].vertices.size(), 4);

    // Two models were written; the clean one and the point cloud were not.
    QVector<uint> ids;
    for (const QList<QVariant>& call : written)
        ids += call.at(0).value<QVector<uint>>();
    EXPECT_TRUE(ids.contains(uint(document->models[moved].Id())));
    EXPECT_TRUE(ids.contains(uint(document->models[stray].Id())));
    EXPECT_FALSE(ids.contains(uint(document->models[clean].Id())));
    EXPECT_FALSE(ids.contains(uint(document->models[points].Id())));

    // The saved mesh through the OBJ exporter, read back by assimp.
    for (int i = document->models.size() - 1; i >= 0; --i)
        if (i != stray)
            document->RemoveModel(uint(i));
    const QString path = ka::testing::MakeTempFolder() + QStringLiteral("/saved.obj");
    ASSERT_EQ(document->ExportScene(path, 1, QIcon(), QSize(-1, -1)), ka::Document::ExportDone);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path.toStdString(), aiProcess_JoinIdenticalVertices);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh* mesh = scene->mMeshes[0];
    EXPECT_EQ(mesh->mNumVertices, 4u);
    EXPECT_EQ(mesh->mNumFaces, 2u);
    EXPECT_TRUE(mesh->HasNormals());
    EXPECT_TRUE(mesh->HasTextureCoords(0));
}

TEST_F(PointEditorDockTest, DeleteFacesRemovesTheSelectedTriangleOnly)
{
    const int index = AddModel(ModelOf({Rectangle("Box")}));
    PointEditor& dock = Open({index}, {0}, true);
    dock.selectTriButton->setChecked(true);
    dock.Preview()->SetSelectionLists({{-50, -25, 0}, {50, -25, 0}, {50, 25, 0}}, {0, 1, 2}, {0, 1, 2}, {}, true, {},
                                      false);
    dock.Preview()->NotifySelectionCentre();
    EXPECT_EQ(dock.selectionCountTotalLabel->text(), "3 Index: 0,1,2");
    EXPECT_TRUE(dock.delButton->isEnabled());
    for (const PromptButton::Value answer : {PromptButton::No, PromptButton::Yes}) {
        ScriptedPrompts::Instance().AnswerMessage(answer);
        dock.on_delButton_clicked();
    }
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, "Delete Faces");
    const Mesh& mesh = document->models[index].meshes[0];
    ASSERT_EQ(mesh.faces.FaceCount(), 1);
    // Vertex 1 belonged only to the deleted triangle: the clean-up took it out.
    EXPECT_EQ(mesh.vertices.size(), 3);
    EXPECT_EQ(dock.CommandStack()->Stack()->count(), 1);
    EXPECT_EQ(dock.CommandStack()->Stack()->text(0), "Delete Faces");
    dock.UndoStep();
    EXPECT_EQ(document->models[index].meshes[0].faces.FaceCount(), 2);
}

TEST_F(PointEditorDockTest, SettingsAreReadAndWritten)
{
    QSettings& settings = *ka::AppGlobals::Settings();
    const int index = AddModel(ModelOf({Rectangle("Box")}));
    struct Case
    {
        int opacity;
        int read;
    };
    for (const Case c : {Case{150, 100}, Case{-5, 100}, Case{40, 40}}) {
        settings.setValue("PointEditor/BackgroundImageOpacity", c.opacity);
        EXPECT_EQ(Open({index}, {0}).BackgroundImageOpacity(), c.read) << c.opacity;
    }
    settings.setValue("PointEditing/xSize", 1400);
    settings.setValue("PointEditing/ySize", 900);
    settings.setValue("PointEditor/BackgroundImageName", "/nowhere/picture.png");
    settings.setValue("PointEditor/BackgroundImagePos", QRectF(1, 2, 3, 4));
    settings.setValue("PointEditor/RenderMode", 1);
    settings.setValue("PointEditor/SelectMode", 2);
    settings.setValue("PointEditor/ShowNormals", true);
    settings.setValue("PointEditor/NormalLength", 3.5);
    settings.setValue("PointEditor/SelectSimilar", true);
    settings.setValue("PointEditor/AcceptPointEditorSelection", true);
    PointEditor& dock = Open({index}, {0});
    EXPECT_EQ(dock.size(), QSize(1400, 900));
    EXPECT_EQ(dock.BackgroundImageName(), "/nowhere/picture.png");
    EXPECT_EQ(dock.BackgroundImageRect(), QRectF(1, 2, 3, 4));
    EXPECT_TRUE(dock.solidButton->isChecked());
    EXPECT_EQ(dock.Preview()->renderer.renderMode, 1);
    EXPECT_TRUE(dock.selectTriButton->isChecked());
    EXPECT_EQ(dock.Preview()->selectionType, 2);
    EXPECT_TRUE(dock.showNormalsCheckBox->isChecked());
    EXPECT_TRUE(dock.Preview()->renderer.showNormals);
    EXPECT_DOUBLE_EQ(dock.normalLengthSpinBox->value(), 3.5);
    EXPECT_FLOAT_EQ(dock.Preview()->renderer.normalLength, 3.5f);
    EXPECT_TRUE(dock.selectSimilarCheckBox->isChecked());
    EXPECT_TRUE(dock.Preview()->selectSimilar);
    EXPECT_TRUE(dock.uvEditorSelectionCheckBox->isChecked());

    // Written: the check box at once, the mode buttons when clicked, the size on resize, the
    // placement on close, the geometry by Save.
    dock.uvEditorSelectionCheckBox->setChecked(false);
    EXPECT_FALSE(settings.value("PointEditor/AcceptPointEditorSelection").toBool());
    dock.wireFrameButton->click();
    EXPECT_EQ(settings.value("PointEditor/RenderMode").toInt(), 0);
    dock.selectEdgeButton->click();
    EXPECT_EQ(settings.value("PointEditor/SelectMode").toInt(), 1);
    window = std::make_unique<QMainWindow>();
    window->resize(1600, 1000);
    dock.setParent(window.get());
    window->addDockWidget(Qt::LeftDockWidgetArea, &dock);
    dock.setFloating(false);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    dock.resize(1380, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(settings.value("PointEditing/xSize").toInt(), dock.width());
    EXPECT_EQ(settings.value("PointEditing/ySize").toInt(), dock.height());
    dock.on_saveButton_clicked();
    EXPECT_FALSE(settings.value("PointEditing/Geometry").toByteArray().isEmpty());
    EXPECT_FALSE(settings.value("PointEditing/isFloating", true).toBool());
    EXPECT_EQ(settings.value("PointEditing/lastDockWidgetArea").toInt(), int(Qt::LeftDockWidgetArea));
    editor.release(); // the window owns it now
}

TEST_F(PointEditorDockTest, StoredReferencePictureIsShownAndAFileThatIsNoneIsLeftAlone)
{
    const int index = AddModel(ModelOf({Rectangle("Box", 100, 50)}));
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::yellow);
    const QString folder = ka::testing::MakeTempFolder();
    ASSERT_TRUE(picture.save(folder + "/picture.png"));
    const QString notAPicture = ka::testing::WriteTempFile("picture.png", "not a picture at all");
    QSettings& settings = *ka::AppGlobals::Settings();
    settings.setValue("PointEditor/BackgroundImageName", notAPicture);
    {
        PointEditor& dock = Open({index}, {0}, true);
        EXPECT_FALSE(dock.Preview()->renderer.BackdropShown());
        EXPECT_TRUE(dock.BackgroundImageRect().isNull());
        EXPECT_FALSE(settings.contains("PointEditor/BackgroundImagePos"));
    }
    settings.setValue("PointEditor/BackgroundImageName", folder + "/picture.png");
    PointEditor& dock = Open({index}, {0}, true);
    EXPECT_TRUE(dock.Preview()->renderer.BackdropShown());
    // No stored placement: 1.2 times the mesh's height, the picture's aspect, centred.
    EXPECT_EQ(dock.BackgroundImageRect(), QRectF(-60, -30, 120, 60));
    // A placement made up when the dock is shown is not a choice of the user: it is not stored.
    EXPECT_FALSE(settings.contains("PointEditor/BackgroundImagePos"));
}

TEST_F(PointEditorDockTest, ClosingByTheTitleBarAsksLikeCancel)
{
    const int index = AddModel(ModelOf({Rectangle("Box")}));
    const Mesh opened = document->models[index].meshes[0];
    PointEditor& dock = Open({index}, {0}, true);
    Mesh changed = opened;
    changed.vertices[0] = QVector3D(-70, -25, 0);
    auto* step = new ka::TransformMeshVertsCmd(QStringLiteral("Mirror"), &dock);
    step->meshBefore = opened;
    step->meshAfter = changed;
    dock.CommandStack()->Push(step);
    ASSERT_EQ(document->models[index].meshes[0].vertices[0], QVector3D(-70, -25, 0));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
    dock.close();
    EXPECT_TRUE(dock.isVisible());
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    dock.close();
    EXPECT_FALSE(dock.isVisible());
    EXPECT_TRUE(document->models[index].meshes[0] == opened);
}

TEST_F(PointEditorDockTest, OutsideChangeFoldsIntoTheSnapshotAndClearsTheSteps)
{
    const int index = AddModel(ModelOf({Rectangle("Box"), Rectangle("Lid")}));
    PointEditor& dock = Open({index, index}, {0, 1}, true);
    auto* step = new ka::HideFacesCmd(QStringLiteral("Hide Faces"), &dock, {0}, {}, 0);
    dock.CommandStack()->Push(step);
    Mesh outside = document->models[index].meshes[1];
    outside.textureCoords = {QVector<QVector3D>(4, QVector3D(0.5f, 0.5f, 0))};
    document->SetMesh(index, 1, outside, true);
    dock.ExternalMeshChanged(index, 1);
    EXPECT_EQ(dock.CommandStack()->Stack()->count(), 0);
    EXPECT_TRUE(dock.Records()[1].mesh == document->models[index].meshes[1]);
    EXPECT_TRUE(dock.Records()[0].hiddenFaces.isEmpty());
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    dock.on_cancelButton_clicked();
    // Cancel keeps the outside change and gives back the rest.
    EXPECT_EQ(document->models[index].meshes[1].textureCoords.size(), 1);
}

TEST_F(PointEditorDockTest, CommandsRoundTrip)
{
    const int index = AddModel(ModelOf({Rectangle("Box"), Rectangle("Lid", 20, 20)}));
    PointEditor& dock = Open({index, index}, {0, 1}, true);
    ka::TemplateCmdStack& stack = *dock.CommandStack();
    const QVector<Model> start = document->models;
    const QVector<ka::PointEditorMeshState> startRecords = dock.Records();
    auto box = [&] { return document->models[index].meshes[0]; };

    // 1: moved points.
    auto* move = new ka::TransformPartialVertsCmd(QStringLiteral("Transform Points"), &dock,
                                                  {{2, QVector3D(60, 30, 0)}}, {{2, QVector3D(50, 25, 0)}}, {}, {},
                                                  {2}, {}, {}, {}, QVector3D(), 0, true);
    // 2: a whole mesh.
    Mesh shifted = start[index].meshes[0];
    shifted.vertices[0] = QVector3D(-55, -25, 0);
    auto* whole = new ka::TransformMeshVertsCmd(QStringLiteral("Mirror"), &dock);
    whole->meshBefore = start[index].meshes[0];
    whole->meshAfter = shifted;
    // 3: models replaced.
    QVector<Model> after = document->models;
    after[index].meshes[1].vertices[0] = QVector3D(-15, -10, 0);
    auto* models = new ka::TransformModelsCmd(QStringLiteral("Merge Meshes"), &dock, after, start, {index}, {},
                                              startRecords, startRecords, 0);
    // 4: a model added.
    Model added = ModelOf({Rectangle("Detached", 10, 10)});
    QVector<ka::PointEditorMeshState> withAdded = startRecords;
    ka::PointEditorMeshState record;
    record.modelIndex = document->models.size();
    record.meshIndex = 0;
    record.mesh = added.meshes[0];
    record.name = QStringLiteral("Detached");
    withAdded.append(record);
    auto* adds = new ka::AddModelsCmd(QStringLiteral("Detach To Mesh"), &dock, {added}, {record.modelIndex},
                                      withAdded, startRecords, 0);
    // 5: a primitive.
    auto* primitive = new ka::AddPrimitiveCmd(QStringLiteral("Add Primitive"), &dock);
    primitive->width = primitive->height = primitive->depth = 10.0f;
    // 6: a mesh deleted (the lid, its model keeps the box).
    auto* remove = new ka::DeleteMeshCmd(QStringLiteral("Delete Mesh"), &dock);
    // 7: faces hidden.
    auto* hide = new ka::HideFacesCmd(QStringLiteral("Hide Faces"), &dock, {1}, {}, 0);

    struct Case
    {
        QUndoCommand* command;
        int id;
        std::function<bool()> done;
        std::function<bool()> undone;
    };
    const int models0 = document->models.size();
    const Case cases[] = {
        {move, 1, [&] { return box().vertices[2] == QVector3D(60, 30, 0); },
         [&] { return box().vertices[2] == QVector3D(50, 25, 0); }},
        {whole, 2, [&] { return box().vertices[0] == QVector3D(-55, -25, 0); },
         [&] { return box().vertices[0] == QVector3D(-50, -25, 0); }},
        {models, 3, [&] { return document->models[index].meshes[1].vertices[0] == QVector3D(-15, -10, 0); },
         [&] { return document->models[index].meshes[1].vertices[0] == QVector3D(-10, -10, 0); }},
        {adds, 4,
         [&] { return document->models.size() == models0 + 1 && dock.Records().size() == 3 && dock.CurrentIndex() == 2; },
         [&] { return document->models.size() == models0 && dock.Records().size() == 2 && dock.CurrentIndex() == 0; }},
        {primitive, 5,
         [&] {
             return document->models.size() == models0 + 1 && dock.Records().size() == 3 && primitive->recordIndex == 2
                    && primitive->modelIndex == models0;
         },
         [&] { return document->models.size() == models0 && dock.Records().size() == 2; }},
        {remove, 6,
         [&] { return document->models[index].meshes.size() == 1 && dock.Records().size() == 1; },
         [&] { return document->models[index].meshes.size() == 2 && dock.Records().size() == 2; }},
        {hide, 7, [&] { return dock.Records()[0].hiddenFaces == QVector<int>({1}); },
         [&] { return dock.Records()[0].hiddenFaces.isEmpty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.command == remove) {
            remove->records = dock.Records();
            remove->currentIndex = 1;
        }
        EXPECT_EQ(c.command->id(), c.id);
        EXPECT_FALSE(c.command->mergeWith(c.command));
        stack.Push(c.command);
        EXPECT_TRUE(c.done());
        dock.UndoStep();
        EXPECT_TRUE(c.undone());
        dock.RedoStep();
        EXPECT_TRUE(c.done());
        dock.UndoStep();
        EXPECT_TRUE(c.undone());
    }
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 0);

    // A step whose mesh is gone does nothing but say so.
    document->RemoveModel(uint(index));
    const QVector<Model> left = document->models;
    for (int i = 0; i < 2; ++i)
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    auto* stale = new ka::TransformMeshVertsCmd(QStringLiteral("Mirror"), &dock);
    stale->meshAfter = shifted;
    stack.Push(stale);
    stack.Push(new ka::TransformPartialVertsCmd(QStringLiteral("Transform Points"), &dock, {{0, QVector3D()}}, {}, {},
                                                {}, {0}, {}, {}, {}, QVector3D(), 1, true));
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
    EXPECT_EQ(document->models.size(), left.size());
}

TEST_F(PointEditorDockTest, PreviewFitsTheMeshAndKeepsItsScaleOnResize)
{
    QVector<ka::PointEditorMeshState> records(1);
    records[0].mesh = Rectangle("Box", 100, 50);
    records[0].colour = QColor(192, 230, 255);
    ka::PointEditorPreview preview(&records, 0, ka::SurfaceFormat(false), nullptr);
    preview.backgroundColour = QColor(128, 128, 128, 255);
    preview.renderer.renderMode = 1;
    preview.resize(160, 120);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const QImage first = preview.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(ka::testing::MatchesGolden(first, QStringLiteral("editors/points"),
                                           QStringLiteral("point_editor_preview_fit"), 3, 8));

    // Where the mesh is: its box, fitted across the width with a margin of a tenth of the diagonal.
    auto meshColumns = [](const QImage& image, int* left, int* right) {
        *left = image.width();
        *right = -1;
        const int y = image.height() / 2;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(128, 128, 128)) {
                *left = std::min(*left, x);
                *right = std::max(*right, x);
            }
    };
    EXPECT_EQ(first.pixelColor(0, 0), QColor(128, 128, 128));
    EXPECT_EQ(first.pixelColor(159, 119), QColor(128, 128, 128));
    int left = 0;
    int right = 0;
    meshColumns(first, &left, &right);
    const double diagonal = std::sqrt(100.0 * 100.0 + 50.0 * 50.0);
    const double margin = 0.1 * diagonal;
    const double pixelsPerUnit = 160.0 / (100.0 + 2 * margin);
    EXPECT_NEAR(left, margin * pixelsPerUnit, 1.5);
    EXPECT_NEAR(right, 159 - margin * pixelsPerUnit, 1.5);
    EXPECT_NEAR(preview.cameraDistance, 200 + diagonal, 1e-3);
    const QVector2D scale = preview.UnitsPerPixel();
    EXPECT_NEAR(scale.x(), 1.0 / pixelsPerUnit, 1e-4);

    preview.resize(240, 150);
    const QImage wider = preview.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(wider.width(), 240);
    EXPECT_NEAR(preview.UnitsPerPixel().x(), scale.x(), 1e-5);
    EXPECT_NEAR(preview.UnitsPerPixel().y(), scale.y(), 1e-5);
    int wideLeft = 0;
    int wideRight = 0;
    meshColumns(wider, &wideLeft, &wideRight);
    EXPECT_NEAR(wideRight - wideLeft, right - left, 1.0);
    // The home camera is the fitted one and stays so on ordinary frames.
    EXPECT_EQ(preview.homeViewport, QRect(0, 0, 160, 120));
}

TEST_F(PointEditorDockTest, ClicksAndBandsInTheViewReachTheReadOut)
{
    const int index = AddModel(ModelOf({Rectangle("Box")}));
    PointEditor& dock = Open({index}, {0}, true);
    ka::PointEditorPreview& view = *dock.Preview();
    QVector<int> told;
    QObject::connect(&dock, &PointEditor::pointSelectionChanged,
                     [&](const QVector<int>& points, int) { told = points; });
    // Where a corner is drawn, from the fitted window alone (front view).
    auto px = [&](const QVector3D& p) {
        const QRectF& w = view.viewRect;
        const double x = p.x() + view.modelOffset.x() + view.pan.x();
        const double y = p.y() + view.modelOffset.y() + view.pan.y();
        return QPointF((x - w.x()) / w.width() * view.width(), (y - w.y()) / w.height() * view.height()).toPoint();
    };
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, px({50, 25, 0}));
    EXPECT_EQ(dock.selectionCountTotalLabel->text(), "1 Index:2");
    EXPECT_EQ(told, QVector<int>({2}));
    EXPECT_TRUE(dock.delButton->isEnabled());
    // A band round the left edge takes its two corners.
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, px({-60, 35, 0}));
    QMouseEvent move(QEvent::MouseMove, QPointF(px({-40, -35, 0})), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, px({-40, -35, 0}));
    EXPECT_EQ(dock.selectionCountTotalLabel->text(), "2");
    EXPECT_EQ(told, QVector<int>({0, 3}));
    // The face button makes a click take the triangle under the pointer.
    dock.selectTriButton->setChecked(true);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, px({30, -15, 0}));
    EXPECT_EQ(dock.selectionCountTotalLabel->text(), "3 Index: 0,1,2");
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(dock.selectionCountTotalLabel->text(), "0");
    EXPECT_FALSE(dock.delButton->isEnabled());
}

TEST_F(PointEditorDockTest, DockScreenshots)
{
    const int index = AddModel(ModelOf({Rectangle("Front"), Rectangle("Back", 60, 80)}));
    PointEditor& dock = Open({index, index}, {0, 1}, true);
    dock.solidButton->click();
    dock.Preview()->SelectAll();
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(dock, QStringLiteral("floating.png"));
    EXPECT_EQ(dock.selectionCountTotalLabel->text(), "4");
    EXPECT_TRUE(dock.delButton->isEnabled());
    EXPECT_TRUE(dock.attachButton->isEnabled());
}

/// Pixels of the frame close to the colour.
int PixelsOf(const QImage& frame, QColor colour)
{
    int count = 0;
    const QImage image = frame.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12
                && std::abs(c.blue() - colour.blue()) < 12)
                ++count;
        }
    return count;
}

// The reference picture chosen in the Background Image Manager, behind the program's picture checks.
TEST_F(PointEditorDockTest, ReferencePicturesTakeTheImageChecks)
{
    const int index = AddModel(ModelOf({Rectangle("Box", 100, 50)}));
    PointEditor& dock = Open({index}, {0}, true);
    ScriptedPrompts& prompts = ScriptedPrompts::Instance();
    prompts.AnswerDialog([&](QDialog& dialog) {
        auto* add = dialog.findChild<QPushButton*>("addImageButton");
        ka::testing::ExpectPictureRoad(QStringLiteral("reference"), [&](const QString& path, bool refused) {
            ka::testing::ChooseTracingPicture(add, path, refused);
            if (refused)
                return QImage();
            EXPECT_EQ(dock.BackgroundImageName(), path);
            return dock.Preview()->renderer.BackdropImage();
        }, QSize(640, 480), ka::ImagePositioner::Filter());
        return int(QDialog::Rejected);
    });
    dock.bitmapButton->click();
}

TEST_F(PointEditorDockTest, ReferencePictureIsPlacedRefusedRemovedAndStored)
{
    const int index = AddModel(ModelOf({Rectangle("Box", 100, 50)}));
    const QString folder = ka::testing::MakeTempFolder();
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 255));
    ASSERT_TRUE(picture.save(folder + "/picture.png"));
    QImage huge(20000, 10, QImage::Format_Mono);
    huge.fill(0);
    ASSERT_TRUE(huge.save(folder + "/huge.png"));
    const QString text = ka::testing::WriteTempFile("text.png", "only words in here");
    PointEditor& dock = Open({index}, {0}, true);
    dock.wireFrameButton->click();
    const int baseline = PixelsOf(dock.Preview()->grabFramebuffer(), QColor(255, 0, 255));

    ScriptedPrompts& prompts = ScriptedPrompts::Instance();
    int magentaShown = 0;
    prompts.AnswerDialog([&](QDialog& dialog) {
        auto* add = dialog.findChild<QPushButton*>("addImageButton");
        for (const QString& refused : {text, folder + "/huge.png"}) {
            prompts.AnswerFiles({refused});
            prompts.AnswerMessage(PromptButton::Ok);
            const int before = prompts.Messages().size();
            add->click();
            EXPECT_EQ(prompts.Messages().size(), before + 1) << refused.toStdString();
            EXPECT_TRUE(dock.BackgroundImageName().isEmpty());
            EXPECT_TRUE(dock.BackgroundImageRect().isNull());
            EXPECT_FALSE(dock.Preview()->renderer.BackdropShown());
        }
        prompts.AnswerFiles({folder + "/picture.png"});
        add->click();
        EXPECT_EQ(dock.BackgroundImageRect(), QRectF(-60, -30, 120, 60));
        EXPECT_EQ(dock.BackgroundImageName(), folder + "/picture.png");
        EXPECT_TRUE(dock.Preview()->renderer.BackdropShown());
        magentaShown = PixelsOf(dock.Preview()->grabFramebuffer(), QColor(255, 0, 255));
        dialog.findChild<QSlider*>("transparencySlider")->setValue(100);
        return int(QDialog::Accepted);
    });
    dock.bitmapButton->click();
    // The picture is 20 % wider than the 100 wide mesh and sits behind its wire frame.
    EXPECT_GT(magentaShown, baseline + 1000);
    QSettings& settings = *ka::AppGlobals::Settings();
    EXPECT_EQ(settings.value("PointEditor/BackgroundImageName").toString(), folder + "/picture.png");
    EXPECT_EQ(settings.value("PointEditor/BackgroundImagePos").toRectF(), QRectF(-60, -30, 120, 60));
    EXPECT_EQ(settings.value("PointEditor/BackgroundImageOpacity").toInt(), 100);

    prompts.AnswerDialog([&](QDialog& dialog) {
        dialog.findChild<QSlider*>("transparencySlider")->setValue(40);
        EXPECT_EQ(dock.BackgroundImageOpacity(), 40);
        EXPECT_EQ(settings.value("PointEditor/BackgroundImageOpacity").toInt(), 40);
        auto& positioner = static_cast<ka::ImagePositioner&>(dialog);
        Q_EMIT positioner.bitmapPosChanged(QRectF(-10, -5, 20, 10));
        EXPECT_EQ(settings.value("PointEditor/BackgroundImagePos").toRectF(), QRectF(-10, -5, 20, 10));
        return int(QDialog::Rejected);
    });
    dock.bitmapButton->click();
    {
        // A new dock reads the placement and the opacity back.
        PointEditor again(document, {index}, {0}, QStringLiteral("Point Editor"), nullptr);
        EXPECT_EQ(again.BackgroundImageRect(), QRectF(-10, -5, 20, 10));
        EXPECT_EQ(again.BackgroundImageOpacity(), 40);
    }

    prompts.AnswerDialog([&](QDialog& dialog) {
        dialog.findChild<QPushButton*>("clearImageButton")->click();
        EXPECT_FALSE(dock.Preview()->renderer.BackdropShown());
        return int(QDialog::Accepted);
    });
    dock.bitmapButton->click();
    EXPECT_EQ(PixelsOf(dock.Preview()->grabFramebuffer(), QColor(255, 0, 255)), baseline);
    EXPECT_EQ(settings.value("PointEditor/BackgroundImageName").toString(), QString());
    EXPECT_EQ(settings.value("PointEditor/BackgroundImagePos").toRectF(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(prompts.Unexpected(), 0);
}

TEST_F(PointEditorDockTest, NormalDisplaySettingsReachTheRenderer)
{
    const int index = AddModel(ModelOf({Rectangle("Box")}));
    PointEditor& dock = Open({index}, {0});
    dock.normalLengthSpinBox->setValue(4.5);
    dock.showNormalsCheckBox->setChecked(true);
    EXPECT_TRUE(dock.Preview()->renderer.showNormals);
    EXPECT_FLOAT_EQ(dock.Preview()->renderer.normalLength, 4.5f);
    QSettings& settings = *ka::AppGlobals::Settings();
    EXPECT_TRUE(settings.value("PointEditor/ShowNormals").toBool());
    EXPECT_FLOAT_EQ(settings.value("PointEditor/NormalLength").toFloat(), 4.5f);
    dock.showNormalsCheckBox->setChecked(false);
    EXPECT_FALSE(dock.Preview()->renderer.showNormals);
    EXPECT_FALSE(settings.value("PointEditor/ShowNormals").toBool());
}

TEST_F(PointEditorDockTest, RecalculatedCornerNormalAndItsUndo)
{
    // Three faces of a box corner at the origin with outward normals +z, +x and +y, and a second,
    // larger triangle in the +z plane: a normal met twice counts once.
    Mesh corner;
    corner.name = QStringLiteral("Corner");
    corner.primitiveTypes = 4;
    corner.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-2, 0, 0}};
    corner.normals = QVector<QVector3D>(5, QVector3D(1, 0, 0));
    corner.faces.AddTriangle(0, 1, 2);
    corner.faces.AddTriangle(0, 2, 3);
    corner.faces.AddTriangle(0, 3, 1);
    corner.faces.AddTriangle(0, 2, 4);
    const int index = AddModel(ModelOf({corner}));
    PointEditor& dock = Open({index}, {0}, true);
    dock.Preview()->SetSelectedPoints({0, 0});
    dock.recalcNormalsButton->click();
    const Mesh& mesh = dock.Records()[0].mesh;
    const QVector3D expected = QVector3D(1, 1, 1).normalized();
    EXPECT_LT((mesh.normals[0] - expected).length(), 1e-5f);
    EXPECT_EQ(mesh.normals[1], QVector3D(1, 0, 0)); // not selected
    EXPECT_EQ(mesh.vertices, corner.vertices);
    EXPECT_EQ(dock.CommandStack()->Stack()->undoText(), "Recalculate Selected Normals");
    EXPECT_EQ(dock.Preview()->renderer.SelectedPointIndices(), QVector<int>({0, 0}));
    dock.CommandStack()->Stack()->undo();
    EXPECT_EQ(dock.Records()[0].mesh.normals, corner.normals);
}

TEST_F(PointEditorDockTest, RecalculatedNormalsOfALargeMeshStayQuick)
{
    // 160,000 vertices, every one selected: each vertex looks at its own triangles only.
    Mesh grid = point_editor_test_meshes::Grid(399, 0.5f);
    ASSERT_EQ(grid.vertices.size(), 160000);
    grid.normals.fill(QVector3D(1, 0, 0));
    const int index = AddModel(ModelOf({grid}));
    PointEditor& dock = Open({index}, {0}, true);
    QVector<int> all(grid.vertices.size());
    std::iota(all.begin(), all.end(), 0);
    dock.Preview()->SetSelectedPoints(all);
    const qint64 start = ka::testing::ProcessorMs();
    dock.recalcNormalsButton->click();
    const qint64 elapsed = ka::testing::ProcessorMs() - start;
    std::cout << "recalculate normals, 160k vertices: " << elapsed << " ms" << std::endl;
    EXPECT_LT(elapsed, 5000); // under the sanitizers; a scan of every face per vertex takes hours
    const QVector<QVector3D>& normals = dock.Records()[0].mesh.normals;
    EXPECT_EQ(std::count(normals.begin(), normals.end(), QVector3D(0, 0, 1)), grid.vertices.size());
    // The document has them too, and its search tree (kept: the positions did not change) still
    // finds the grid.
    ka::Model& model = document->models[index];
    EXPECT_EQ(model.meshes[0].normals, normals);
    QList<ka::SegmentHit*> hits = model.RayIntersect(QVector3D(10.3f, 20.6f, 5), QVector3D(10.3f, 20.6f, -5),
                                                     ka::Model::NoOverrides(), 3);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_NEAR(hits[0]->point.z(), 0.0f, 1e-5f);
    qDeleteAll(hits);
}

/// A strip of two squares: six vertices, four triangles.
Mesh Strip()
{
    Mesh mesh;
    mesh.name = QStringLiteral("Strip");
    mesh.primitiveTypes = 4;
    mesh.vertices = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {0, 10, 0}, {10, 10, 0}, {20, 10, 0}};
    mesh.normals = QVector<QVector3D>(6, QVector3D(0, 0, 1));
    mesh.faces.AddTriangle(0, 1, 4);
    mesh.faces.AddTriangle(0, 4, 3);
    mesh.faces.AddTriangle(1, 2, 5);
    mesh.faces.AddTriangle(1, 5, 4);
    return mesh;
}

TEST_F(PointEditorDockTest, SelectionSetsAreNamedRestoredOnAnotherMeshAndDeleted)
{
    const int index = AddModel(ModelOf({Strip(), Rectangle("Small")}));
    PointEditor& dock = Open({index, index}, {0, 1}, true);
    ScriptedPrompts& prompts = ScriptedPrompts::Instance();

    // Nothing selected: refused with a message, no dialog.
    prompts.AnswerMessage(PromptButton::Ok);
    dock.addSetButton->click();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].text, "Cannot save selection set as no vertices or faces have been selected");

    dock.Preview()->SetSelectedPoints({1, 4, 5});
    prompts.AnswerDialog([&](QDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("nameLineEdit");
        EXPECT_EQ(name->text(), "New Selection Set");
        // An empty name is refused and the dialog stays open.
        name->setText(QString());
        prompts.AnswerMessage(PromptButton::Ok);
        QMetaObject::invokeMethod(&dialog, "accept");
        EXPECT_NE(dialog.result(), int(QDialog::Accepted));
        name->setText("Right");
        QMetaObject::invokeMethod(&dialog, "accept");
        return dialog.result();
    });
    dock.addSetButton->click();
    ASSERT_EQ(dock.SelectionSets().size(), 1);
    EXPECT_EQ(dock.SelectionSets()[0].points, QVector<int>({1, 4, 5}));
    EXPECT_EQ(dock.setComboBox->currentText(), "Right");

    // The same name again is refused.
    prompts.AnswerDialog([&](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("nameLineEdit")->setText("Right");
        QMetaObject::invokeMethod(&dialog, "accept");
        return dialog.result();
    });
    prompts.AnswerMessage(PromptButton::Ok);
    dock.addSetButton->click();
    EXPECT_EQ(prompts.Messages().last().text, "Cannot save Selection Set as name already used");
    EXPECT_EQ(dock.SelectionSets().size(), 1);

    // On the four-vertex rectangle only vertex 1 exists.
    dock.SwitchToMesh(1);
    dock.Preview()->ClearSelection();
    dock.setComboBox->setCurrentIndex(1);
    dock.selectSetButton->click();
    EXPECT_EQ(dock.Preview()->renderer.SelectedPointIndices(), QVector<int>({1}));
    dock.SwitchToMesh(0);
    dock.selectSetButton->click();
    EXPECT_EQ(dock.Preview()->renderer.SelectedPointIndices(), QVector<int>({1, 4, 5}));

    dock.delSetButton->click();
    EXPECT_TRUE(dock.SelectionSets().isEmpty());
    EXPECT_EQ(dock.setComboBox->count(), 1);
    EXPECT_EQ(dock.setComboBox->currentText(), "None");
    EXPECT_EQ(prompts.Unexpected(), 0);
}

TEST(PointEditorSelectionSetTest, FollowsARenumberingAndDropsWholeTriangles)
{
    ka::PointEditorSelectionSet set;
    set.points = {0, 1, 2, 3, 4, 5};
    set.weights = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    set.faces = {0, 1, 2, 3, 4, 5};
    set.seeds = {2, 4};
    // A weld: vertex 4 went into 1, vertex 2 went away, the rest moved down.
    set.Remap({0, 1, -1, 2, 1, 3});
    EXPECT_EQ(set.points, QVector<int>({0, 1, 2, 1, 3}));
    EXPECT_EQ(set.weights, QVector<float>({0, 0.1f, 0.3f, 0.4f, 0.5f}));
    EXPECT_EQ(set.faces, QVector<int>({2, 1, 3}));
    EXPECT_EQ(set.seeds, QVector<int>({1}));
}

/// A selection as the view's tools make it: the dock hears of it.
void Select(PointEditor& dock, const QVector<int>& points)
{
    dock.Preview()->SetSelectedPoints(points);
    dock.UserSelectionCentreChanged(dock.Preview()->SelectionCentre());
}

TEST_F(PointEditorDockTest, HiddenFacesAreStoredOnceAndShownAgainInOneStep)
{
    const int index = AddModel(ModelOf({Strip(), Rectangle("Small")}));
    PointEditor& dock = Open({index, index}, {0, 1}, true);
    QUndoStack& stack = *dock.CommandStack()->Stack();
    Select(dock, {2});
    dock.hideButton->click();
    EXPECT_EQ(dock.Records()[0].hiddenFaces, QVector<int>({2}));
    Select(dock, {2, 5});
    dock.hideButton->click();
    EXPECT_EQ(dock.Records()[0].hiddenFaces, QVector<int>({3, 2}));
    EXPECT_EQ(dock.Preview()->renderer.DrawIndexCount(), 2 * 3);
    stack.undo();
    EXPECT_EQ(dock.Records()[0].hiddenFaces, QVector<int>({2}));
    stack.redo();
    // Faces chosen as triangles hide exactly those, whatever corner they are listed from.
    dock.SwitchToMesh(1);
    dock.Preview()->SetSelectionLists({}, {0, 2, 3}, {3, 0, 2}, {}, true, {}, true);
    dock.UserSelectionCentreChanged(QVector3D());
    dock.hideButton->click();
    EXPECT_EQ(dock.Records()[1].hiddenFaces, QVector<int>({1}));

    ScriptedPrompts::Instance().AnswerMessage(2); // Cancel
    dock.showButton->click();
    EXPECT_EQ(dock.Records()[1].hiddenFaces, QVector<int>({1}));
    const int steps = stack.count();
    ScriptedPrompts::Instance().AnswerMessage(1); // All Meshes
    dock.showButton->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().customButtons,
              QStringList({"  Current Mesh  ", "  All Meshes  ", "  Cancel  "}));
    EXPECT_TRUE(dock.Records()[0].hiddenFaces.isEmpty());
    EXPECT_TRUE(dock.Records()[1].hiddenFaces.isEmpty());
    EXPECT_EQ(stack.count(), steps + 1);
    stack.undo();
    EXPECT_EQ(dock.Records()[0].hiddenFaces, QVector<int>({3, 2}));
    EXPECT_EQ(dock.Records()[1].hiddenFaces, QVector<int>({1}));
    EXPECT_EQ(ScriptedPrompts::Instance().Unexpected(), 0);
}

TEST_F(PointEditorDockTest, SupportToolsScreenshot)
{
    const int index = AddModel(ModelOf({Rectangle("Front"), Rectangle("Back", 60, 80)}));
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    const QString folder = ka::testing::MakeTempFolder();
    ASSERT_TRUE(picture.save(folder + "/picture.png"));
    ka::AppGlobals::Settings()->setValue("PointEditor/BackgroundImageName", folder + "/picture.png");
    PointEditor& dock = Open({index, index}, {0, 1}, true);
    dock.solidButton->click();
    Select(dock, {1});
    dock.hideButton->click();
    Select(dock, {0});
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(dock, QStringLiteral("support-tools.png"));
    EXPECT_TRUE(dock.Preview()->renderer.BackdropShown());
    EXPECT_EQ(dock.Preview()->renderer.DrawIndexCount(), 3);
}

TEST_F(PointEditorDockTest, DeletingMeshesRenumbersTheRestAndTheLastAsksFirst)
{
    const int first = AddModel(ModelOf({Rectangle("A"), Rectangle("B", 60, 80), Rectangle("C", 20, 20)}));
    const int second = AddModel(ModelOf({Rectangle("Alone", 30, 30)}));
    const QVector<Model> before = document->models;
    PointEditor& dock = Open({first, first, second}, {0, 2, 0}, true);
    QUndoStack& stack = *dock.CommandStack()->Stack();
    dock.deleteMeshButton->click();
    ASSERT_EQ(dock.Records().size(), 2);
    EXPECT_EQ(document->models[first].meshes.size(), 2);
    // "C" moved down to mesh 1 of its model; a later edit on it must land there.
    EXPECT_EQ(dock.Records()[0].meshIndex, 1);
    EXPECT_EQ(dock.Records()[0].mesh.name, "C");
    EXPECT_EQ(document->models[first].meshes[1].name, "C");
    stack.undo();
    EXPECT_EQ(document->models[first].meshes.size(), 3);
    EXPECT_EQ(dock.Records()[1].meshIndex, 2);
    stack.redo();

    // The only mesh of a model takes the model with it; undo puts it back at its index.
    dock.SwitchToMesh(1);
    dock.deleteMeshButton->click();
    EXPECT_EQ(document->models.size(), before.size() - 1);
    stack.undo();
    ASSERT_EQ(document->models.size(), before.size());
    EXPECT_EQ(document->models[second].meshes[0].name, "Alone");
    stack.redo();

    // The last mesh: No keeps everything, Yes deletes and closes without another question.
    ScriptedPrompts& prompts = ScriptedPrompts::Instance();
    prompts.AnswerMessage(PromptButton::No);
    dock.deleteMeshButton->click();
    EXPECT_EQ(prompts.Messages().last().title, "Mesh Deletion Error");
    EXPECT_EQ(dock.Records().size(), 1);
    EXPECT_EQ(document->models[first].meshes.size(), 2);
    EXPECT_TRUE(dock.isVisible());
    prompts.AnswerMessage(PromptButton::Yes);
    dock.deleteMeshButton->click();
    EXPECT_TRUE(dock.Records().isEmpty());
    EXPECT_EQ(document->models[first].meshes.size(), 1);
    EXPECT_FALSE(dock.isVisible());
    EXPECT_EQ(prompts.Unexpected(), 0);
}

/// Models equal member by member, as far as the mesh list's operations change them.
void ExpectSameModels(const QVector<Model>& a, const QVector<Model>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (int m = 0; m < a.size(); ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(a[m].Id(), b[m].Id());
        EXPECT_EQ(a[m].rootNode, b[m].rootNode);
        EXPECT_EQ(a[m].meshes, b[m].meshes);
        ASSERT_EQ(a[m].meshes.size(), b[m].meshes.size());
        for (int k = 0; k < a[m].meshes.size(); ++k) {
            EXPECT_EQ(a[m].meshes[k].Id(), b[m].meshes[k].Id());
            EXPECT_EQ(a[m].meshes[k].flags, b[m].meshes[k].flags);
            EXPECT_EQ(a[m].meshes[k].materialIndex, b[m].meshes[k].materialIndex);
        }
        EXPECT_EQ(a[m].materials, b[m].materials);
        EXPECT_EQ(a[m].labels.size(), b[m].labels.size());
        ASSERT_EQ(a[m].nodes.size(), b[m].nodes.size());
        for (int n = 0; n < a[m].nodes.size(); ++n) {
            EXPECT_EQ(a[m].nodes[n].name, b[m].nodes[n].name);
            EXPECT_EQ(a[m].nodes[n].parent, b[m].nodes[n].parent);
            EXPECT_EQ(a[m].nodes[n].children, b[m].nodes[n].children);
            EXPECT_EQ(a[m].nodes[n].meshes, b[m].nodes[n].meshes);
        }
    }
}

/// Answers the merge dialog by ticking the given rows of its list (row 0 is the heading).
void TickAndAccept(const QVector<int>& rows)
{
    ScriptedPrompts::Instance().AnswerDialog([rows](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>("optionListWidget");
        EXPECT_EQ(dialog.windowTitle(), "Merge Meshes");
        EXPECT_EQ(list->item(0)->text(), "Mesh List");
        for (int row : rows)
            list->item(row)->setCheckState(Qt::Checked);
        QMetaObject::invokeMethod(&dialog, "accept");
        return dialog.result();
    });
}

TEST_F(PointEditorDockTest, MergedMeshesLeaveEveryRecordOnItsOwnMesh)
{
    const int first = AddModel(ModelOf({Rectangle("A"), Rectangle("B", 60, 80), Rectangle("C", 20, 20)}));
    const int alone = AddModel(ModelOf({Rectangle("Alone", 30, 30)}));
    const int last = AddModel(ModelOf({Rectangle("D", 10, 10)}));
    PointEditor& dock = Open({first, first, first, alone, last}, {0, 1, 2, 0, 0}, true);
    QUndoStack& stack = *dock.CommandStack()->Stack();
    const QVector<Model> before = document->models;
    const auto records = dock.Records();

    // Fewer than two ticked meshes change nothing.
    TickAndAccept({2});
    dock.attachButton->click();
    EXPECT_EQ(dock.Records().size(), 5);
    EXPECT_EQ(stack.count(), 0);

    // A and B of one model, and the only mesh of another model.
    TickAndAccept({1, 2, 4});
    dock.attachButton->click();
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Merge Meshes");
    ASSERT_EQ(dock.Records().size(), 3);
    ASSERT_EQ(document->models.size(), 2);
    EXPECT_EQ(document->models[0].meshes.size(), 2);
    EXPECT_EQ(document->models[0].meshes[0].vertices.size(), 12);
    EXPECT_EQ(dock.Records()[0].mesh.vertices, document->models[0].meshes[0].vertices);
    const QVector<Model> after = document->models;

    stack.undo();
    ExpectSameModels(document->models, before);
    ASSERT_EQ(dock.Records().size(), records.size());
    for (int r = 0; r < records.size(); ++r) {
        EXPECT_EQ(dock.Records()[r].modelIndex, records[r].modelIndex);
        EXPECT_EQ(dock.Records()[r].meshIndex, records[r].meshIndex);
    }
    stack.redo();
    ExpectSameModels(document->models, after);

    // Every remaining record writes its own mesh: C is now mesh 1 of model 0, D sits in model 1.
    EXPECT_EQ(dock.Records()[1].mesh.name, "C");
    EXPECT_EQ(dock.Records()[1].meshIndex, 1);
    EXPECT_EQ(dock.Records()[2].modelIndex, 1);
    QSignalSpy written(&dock, &PointEditor::pointEditorChangedMesh);
    for (int r = 0; r < dock.Records().size(); ++r) {
        Mesh moved = dock.Records()[r].mesh;
        for (QVector3D& v : moved.vertices)
            v += QVector3D(float(r + 1), 0, 0);
        dock.ApplyMeshVertexTransform(moved, {}, dock.SelectionSets(), r, 0.0f);
        const auto& record = dock.Records()[r];
        ASSERT_EQ(written.size(), r + 1);
        EXPECT_EQ(written.last()[0].toInt(), record.modelIndex);
        EXPECT_EQ(written.last()[1].toInt(), record.meshIndex);
        const Mesh& inDocument = document->models[record.modelIndex].meshes[record.meshIndex];
        EXPECT_EQ(inDocument.Id(), record.mesh.Id());
        EXPECT_EQ(inDocument.vertices, moved.vertices);
    }
    EXPECT_EQ(ScriptedPrompts::Instance().Unexpected(), 0);
}

TEST_F(PointEditorDockTest, DetachMakesAModelOfTheSelectedTrianglesInTwoSteps)
{
    const int index = AddModel(ModelOf({Strip()}));
    PointEditor& dock = Open({index}, {0}, true);
    QUndoStack& stack = *dock.CommandStack()->Stack();
    const Mesh strip = dock.Records()[0].mesh;
    const int faces = strip.faces.FaceCount();
    const uint* second = strip.faces.Face(1);
    dock.selectTriButton->click();
    dock.Preview()->SetSelectionLists({}, {int(second[0]), int(second[1]), int(second[2])},
                                      {int(second[1]), int(second[2]), int(second[0])}, {}, true, {}, true);
    dock.UserSelectionCentreChanged(QVector3D());
    dock.detachButton->click();
    ASSERT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.text(0), "Delete Faces");
    EXPECT_EQ(stack.text(1), "Detach To Mesh");
    ASSERT_EQ(document->models.size(), index + 2);
    const Model& part = document->models.last();
    EXPECT_EQ(part.metadata.name, "Detached Model");
    ASSERT_EQ(part.meshes.size(), 1);
    EXPECT_EQ(part.meshes[0].faces.FaceCount(), 1);
    EXPECT_EQ(document->models[index].meshes[0].faces.FaceCount(), faces - 1);
    ASSERT_EQ(dock.Records().size(), 2);
    EXPECT_EQ(dock.CurrentIndex(), 1);
    EXPECT_EQ(dock.Records()[1].modelIndex, index + 1);
    EXPECT_EQ(dock.currentMeshComboBox->count(), 2);
    stack.undo();
    stack.undo();
    EXPECT_EQ(document->models.size(), index + 1);
    EXPECT_EQ(document->models[index].meshes[0].faces.FaceCount(), faces);
    EXPECT_EQ(dock.Records().size(), 1);
}

TEST_F(PointEditorDockTest, AddedPrimitiveComesBackAtTheSameIndex)
{
    AddModel(ModelOf({Rectangle("A")}));
    PointEditor& dock = Open({0}, {0}, true);
    QUndoStack& stack = *dock.CommandStack()->Stack();
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) { return QDialog::Rejected + 0 * dialog.result(); });
    dock.addPrimitiveButton->click();
    EXPECT_EQ(stack.count(), 0);
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        QMetaObject::invokeMethod(&dialog, "accept");
        return dialog.result();
    });
    dock.addPrimitiveButton->click();
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Add Primitive");
    ASSERT_EQ(document->models.size(), 2);
    ASSERT_EQ(dock.Records().size(), 2);
    EXPECT_EQ(dock.CurrentIndex(), 1);
    EXPECT_EQ(dock.Records()[1].modelIndex, 1);
    const Mesh cube = document->models[1].meshes[0];
    EXPECT_EQ(dock.Records()[1].mesh.vertices, cube.vertices);
    // A 50 mm cube by default.
    QVector3D low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (const QVector3D& v : cube.vertices) {
        low = QVector3D(std::min(low.x(), v.x()), std::min(low.y(), v.y()), std::min(low.z(), v.z()));
        high = QVector3D(std::max(high.x(), v.x()), std::max(high.y(), v.y()), std::max(high.z(), v.z()));
    }
    EXPECT_NEAR((high - low).x(), 50.0f, 1e-3f);
    EXPECT_NEAR((high - low).y(), 50.0f, 1e-3f);
    for (int round = 0; round < 2; ++round) {
        stack.undo();
        EXPECT_EQ(document->models.size(), 1);
        EXPECT_EQ(dock.Records().size(), 1);
        EXPECT_EQ(dock.CurrentIndex(), 0);
        stack.redo();
        ASSERT_EQ(document->models.size(), 2);
        EXPECT_EQ(dock.Records().size(), 2);
        EXPECT_EQ(dock.Records()[1].modelIndex, 1);
        EXPECT_EQ(document->models[1].meshes[0].vertices, cube.vertices);
    }
    EXPECT_EQ(ScriptedPrompts::Instance().Unexpected(), 0);
}

TEST_F(PointEditorDockTest, MeshListScreenshot)
{
    const int index = AddModel(ModelOf({Rectangle("Front"), Rectangle("Back", 60, 80)}));
    AddModel(ModelOf({Rectangle("Other", 30, 30)}));
    PointEditor& dock = Open({index, index, index + 1}, {0, 1, 0}, true);
    dock.solidButton->click();
    TickAndAccept({1, 3});
    dock.attachButton->click();
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(dock, QStringLiteral("mesh-list.png"));
    EXPECT_EQ(dock.currentMeshComboBox->count(), 2);
}

} // namespace point_editor_dock_test
