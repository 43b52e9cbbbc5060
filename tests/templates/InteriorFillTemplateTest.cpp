// The interior fill template driven through its own widgets on containers built in code: the
// working model, the container tests, the fill materials of a library written by the test, the
// apply and clear buttons, and "Add to Scene" into a real document and undo stack.

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "document/Document.h"
#include "model/SegmentHit.h"
#include "model/SingleObjectFile.h"
#include "templates/InteriorFillTemplate.h"
#include "templates/interior/InteriorBuilder.h"
#include "templates/interior/InteriorGeometry.h"
#include "view/MatPreview.h"

#include "support/ResourceCost.h"
#include "support/ScriptedPrompts.h"
#include "support/StlChecks.h"
#include "support/TestEnvironment.h"
#include "templates/interior/InteriorFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using ka::InteriorFillTemplate;
using ka::Material;
using ka::Mesh;
using ka::Model;
using ka::PromptButton;
using ka::testing::CylinderMesh;
using ka::testing::CylinderShape;
using ka::testing::ScriptedPrompts;

// Runs the model through the single object writer into memory, so comparing two results covers
// whatever the format stores, not just the fields a test names. The cancel and undo tests take one
// array before acting and compare it with a second one afterwards.
QByteArray Bytes(const Model& model)
{
    QByteArray out;
    ka::SaveSingleObjectToBytes(out, model);
    return out;
}

// The expected numbers of many tests come from these defaults: radius 30 and height 100 standing
// on y 0. With topCap false the same shape becomes an open jar, which the dialog reports as having
// a top opening.
Mesh Bottle(float radius = 30.0f, float height = 100.0f, bool topCap = true)
{
    CylinderShape shape;
    shape.radius = radius;
    shape.height = height;
    shape.topCap = topCap;
    // The Add to Scene test needs a container with texture coordinates, because it checks that the
    // merged interior's share of them is zero.
    shape.textured = true;
    return CylinderMesh(shape);
}

/// A container model whose material is a pale glass colour, so that the preview shows its shape.
Model GlassModel(const QVector<Mesh>& meshes, const QVector3D& offset = QVector3D())
{
    Model model = ka::testing::ContainerModel(meshes, offset);
    model.materials[0].SetSource(Material::Diffuse, Material::ColourSource(QColor(170, 200, 215)));
    model.materials[0].SetSource(Material::Specular, Material::ColourSource(QColor(255, 255, 255)));
    model.materials[0].SetSource(Material::Opacity, Material::ColourSource(0.35f));
    return model;
}

/// A glass modelled with both skins: outer r 30 from 0 to 100, inner r 28 from 5 up, both open.
Mesh DoubleWalledGlass()
{
    CylinderShape outer;
    outer.topCap = false;
    // The outer skin keeps the radius and height that CylinderShape starts with and gives up only
    // its top cap.
    Mesh glass = CylinderMesh(outer);
    CylinderShape inner;
    inner.radius = 28.0f;
    inner.bottom = 5.0f;
    // 5 + 95 = 100, so both skins end at the same rim height. The gap at the side is 30 - 28 = 2
    // and the one below is 5, the wall thickness and base height the dialog is expected to find.
    inner.height = 95.0f;
    inner.topCap = false;
    inner.inward = true;
    // Both matrices are identity, so the inner skin is appended where it was built and the result
    // is one mesh rather than two.
    glass.Merge(CylinderMesh(inner), QMatrix4x4(), QMatrix4x4());
    return glass;
}

/// Every position in the model points at something that exists, and the tree is consistent.
void ExpectValidIndices(const Model& model)
{
    // The ASSERT checks guard the indexing that follows them. In a helper like this a failed
    // ASSERT leaves just the helper: the test is marked as failed, but the caller runs on.
    ASSERT_GE(model.rootNode, 0);
    ASSERT_LT(model.rootNode, model.nodes.size());
    EXPECT_EQ(model.nodes[model.rootNode].parent, -1);
    for (int n = 0; n < model.nodes.size(); ++n) {
        const ka::Node& node = model.nodes[n];
        // The root is left out here because its parent is -1, as checked above. Other nodes must
        // be listed by the parent they name, and the loop below checks the opposite direction, so
        // removing a node and mending one side of the link is caught.
        if (n != model.rootNode) {
            ASSERT_GE(node.parent, 0) << node.name.toStdString();
            ASSERT_LT(node.parent, model.nodes.size());
            EXPECT_TRUE(model.nodes[node.parent].children.contains(quint32(n))) << node.name.toStdString();
        }
        for (quint32 child : node.children) {
            ASSERT_LT(child, quint32(model.nodes.size()));
            EXPECT_EQ(model.nodes[int(child)].parent, n);
        }
        for (quint32 mesh : node.meshes)
            EXPECT_LT(mesh, quint32(model.meshes.size())) << node.name.toStdString();
    }
    for (const Mesh& mesh : model.meshes)
        EXPECT_LT(mesh.materialIndex, quint32(model.materials.size())) << mesh.name.toStdString();
}

/// The node that carries the mesh of that name, -1 none.
int NodeOf(const Model& model, const QString& meshName)
{
    // The first node in index order wins. An index beyond the mesh list is skipped instead of
    // read, so a damaged model gives -1 or another node and not an access outside the vector.
    for (int n = 0; n < model.nodes.size(); ++n)
        for (quint32 m : model.nodes[n].meshes)
            if (m < quint32(model.meshes.size()) && model.meshes[int(m)].name == meshName)
                return n;
    return -1;
}

// Counts exact, case-sensitive matches. A search that returns one index cannot show a part left
// over from an earlier apply, while a count of 2 does. The overloads differ in what they count;
// materials are asked through Name().
int CountNamed(const QVector<Mesh>& meshes, const QString& name)
{
    return int(std::count_if(meshes.begin(), meshes.end(), [&](const Mesh& m) { return m.name == name; }));
}

int CountNamed(const QVector<ka::Node>& nodes, const QString& name)
{
    return int(std::count_if(nodes.begin(), nodes.end(), [&](const ka::Node& n) { return n.name == name; }));
}

int CountNamed(const QVector<Material>& materials, const QString& name)
{
    return int(std::count_if(materials.begin(), materials.end(), [&](const Material& m) { return m.Name() == name; }));
}

/// Writes a library material file: name, category and a diffuse colour to tell it by.
void WriteMaterial(const QString& path, const QString& name, const QString& category, const QColor& diffuse)
{
    // Missing folders are created first, so a test can place a material at whatever depth its case
    // needs.
    QDir().mkpath(QFileInfo(path).absolutePath());
    Material material(false, false);
    material.SetName(name);
    material.SetCategory(category);
    // The present source is taken, changed in its colour and put back, so its other settings stay
    // as the constructor left them.
    Material::ColourSource source = material.Source(0);
    source.SetColour(diffuse);
    material.SetSource(0, source);
    ka::SaveSingleObject(path, material, {}, 4);
}

/// Every file below folder with its content hash, to tell whether anything was written.
QMap<QString, QByteArray> FolderState(const QString& folder)
{
    // Two maps are equal if the same paths hold the same content, so added, removed and rewritten
    // files all show, while a file rewritten with identical bytes does not. A file that cannot be
    // opened is left out.
    QMap<QString, QByteArray> state;
    // FollowSymlinks is not among the flags, so the walk does not go down into linked folders. The
    // library test places a link back to the library's own root, which would otherwise lead round
    // in circles.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            state.insert(path, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return state;
}

/// Shows the dialog until its preview has drawn, keeps a screenshot of it and hides it again.
void KeepScreenshotShown(QDialog& dialog, const char* name)
{
    dialog.show();
    // Exposure means that the window is on screen, not that the preview has finished drawing; the
    // fixed wait of 400 ms after it gives the preview that time.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(400);
    ka::testing::KeepScreenshot(dialog, QLatin1String(name));
    dialog.hide();
}

class InteriorFillDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings, library folder and undo stack are shared by the whole process, and a dialog
        // stores its values even when cancelled. They are reset before each test so that the
        // expected defaults, such as base height 5 and wall thickness 2, do not depend on which
        // test ran before.
        QSettings* settings = ka::AppGlobals::Settings();
        settings->remove(QStringLiteral("InteriorFill"));
        settings->remove(QStringLiteral("Template/InteriorFill"));
        // 0 selects millimetres and 1 inches, as the table in the units test shows.
        settings->setValue(QStringLiteral("Preferences/systemUnits"), 0);
        settings->setValue(QStringLiteral("Preferences/AltMaterialPath/active"), false);
        settings->remove(QStringLiteral("Preferences/AltMaterialPath/location"));
        // Without the folder the scan finds no materials, which is why the fill list starts out
        // empty in tests that write none. Tests that need a library write it after this point and
        // before they open the dialog.
        QDir(MaterialsFolder()).removeRecursively();
        ka::AppGlobals::UndoStack()->clear();
    }

    void TearDown() override
    {
        // The shared settings go back to millimetres and no alternative folder, so that other
        // fixtures in the same process do not inherit the choice of the last test here.
        ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), 0);
        ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/AltMaterialPath/active"), false);
        // This runs before the fixture's members are destroyed, so the commands go while the
        // document they were made for is still held.
        ka::AppGlobals::UndoStack()->clear();
        QDir(MaterialsFolder()).removeRecursively();
    }

    static QString MaterialsFolder() { return ka::SharedDataFolder() + QStringLiteral("/Materials"); }

    // Makes a new document with the model at index 0 and opens the dialog on the given mesh of it,
    // not shown and without a parent. Settings, material files and the answer to a prompt raised
    // during opening must be in place before the call. The model is copied into the document, so a
    // test's own variable stays unchanged.
    std::unique_ptr<InteriorFillTemplate> Open(const Model& model, int meshIndex = 0)
    {
        // A second call replaces the document. A test that opens two dialogs therefore sees the
        // later one's model through this member, while the earlier dialog was given the earlier
        // document.
        document = QSharedPointer<ka::Document>::create(false);
        document->models.append(model);
        return std::make_unique<InteriorFillTemplate>(document, 0, meshIndex, nullptr);
    }

    std::unique_ptr<InteriorFillTemplate> OpenBottle()
    {
        return Open(GlassModel({Bottle()}));
    }

    static QUndoStack& Stack() { return *ka::AppGlobals::UndoStack(); }

    // The document of the dialog opened last; the tests read the committed result from its
    // models[0].
    QSharedPointer<ka::Document> document;
};

TEST_F(InteriorFillDialog, FormAfterSetUp)
{
    auto dialog = OpenBottle();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("interiorFillClass"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Zuno Template"));
    EXPECT_EQ(dialog->size(), QSize(1010, 838));
    EXPECT_TRUE(dialog->materialGlassRadio->isChecked());
    EXPECT_EQ(dialog->cornerStyleCombo->count(), 4);
    EXPECT_EQ(dialog->cornerStyleCombo->currentText(), QStringLiteral("Curved"));
    EXPECT_EQ(dialog->cornerStyleCombo->itemText(3), QStringLiteral("Flat"));
    // With no library the list is empty and does not even hold the "Default" item, which appears
    // once there are materials to choose from.
    EXPECT_EQ(dialog->fillMaterialCombo->count(), 0);
    EXPECT_EQ(dialog->interiorVolumeLabel->text(), QStringLiteral("Unknown"));
    EXPECT_EQ(dialog->fillVolumeLabel->text(), QStringLiteral("Unknown"));
    EXPECT_EQ(dialog->addModelButton->text(), QStringLiteral(" Add to Scene  "));
    EXPECT_EQ(dialog->clearInteriorButton->text(), QStringLiteral("  Clear Interior  "));
    EXPECT_EQ(dialog->label_6->text(), QStringLiteral("Top Angle "));
    // The dialog has not been shown, so isVisible() would be false for each of its children.
    // isVisibleTo() tells whether the widget would appear if the dialog did, which is the state
    // under test.
    EXPECT_FALSE(dialog->previewProgressBar->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->updatingLabel->isVisibleTo(dialog.get()));
    for (QWidget* w : {static_cast<QWidget*>(dialog->baseHeightSpinBox), static_cast<QWidget*>(dialog->cornerStyleCombo),
                       static_cast<QWidget*>(dialog->cornerSpinBox)})
        EXPECT_TRUE(w->isEnabled());
    // Plastic switches off the base and corner controls that glass uses. Going back to glass below
    // shows that they are enabled again and not just at the start.
    dialog->materialPlasticRadio->setChecked(true);
    EXPECT_FALSE(dialog->baseHeightSpinBox->isEnabled());
    EXPECT_FALSE(dialog->cornerStyleCombo->isEnabled());
    EXPECT_FALSE(dialog->bottomRadiusLabel->isEnabled());
    dialog->materialGlassRadio->setChecked(true);
    EXPECT_TRUE(dialog->cornerSpinBox->isEnabled());
    EXPECT_EQ(dialog->Preview()->parentWidget(), dialog->previewWidget);
}

TEST_F(InteriorFillDialog, WorkingModelKeepsOnlyTheChosenMeshAndCancelLeavesTheDocumentAlone)
{
    CylinderShape small;
    small.radius = 5.0f;
    small.height = 10.0f;
    Mesh cap = CylinderMesh(small);
    cap.name = QStringLiteral("Cap");
    Mesh body = Bottle();
    body.name = QStringLiteral("Body");
    Mesh label = CylinderMesh(small);
    label.name = QStringLiteral("Label part");
    // The chosen mesh stands between two others, so the working copy has to renumber it from 1 to
    // 0 and drop a part on either side. A copy that kept the first or the last mesh would fail on
    // the name.
    Model model = ka::testing::ContainerModel({cap, body, label}, QVector3D(10, 20, 30));
    // This node carries mesh 1. Its own shift comes on top of the root's, so the world position is
    // (10, 20 + 5, 30), and a result that used just one of the two would be 5 or 20 off in y.
    model.nodes[2].transformation.translate(0, 5, 0);
    const QByteArray before = Bytes(model);
    auto dialog = Open(model, 1);
    Model& work = dialog->WorkingModel();
    ASSERT_EQ(work.meshes.size(), 1);
    EXPECT_EQ(work.meshes[0].name, QStringLiteral("Body"));
    ExpectValidIndices(work);
    // Baked into world space: the body's lowest point moved by the root and its node.
    EXPECT_NEAR(work.BoundingBox().minima.y(), 25.0f, 1e-4f);
    QMatrix4x4 expected;
    expected.translate(10, 25, 30);
    EXPECT_EQ(dialog->ContainerNodeMatrix(), expected);
    // The placement now sits in the vertices. A matrix left on a node would apply it a second
    // time.
    for (const ka::Node& node : work.nodes)
        EXPECT_TRUE(node.transformation.isIdentity());
    dialog->cancelButton->click();
    // Cancel must leave the document's model equal to the last byte, and the empty stack below
    // shows that no command was pushed to achieve that.
    EXPECT_EQ(Bytes(document->models[0]), before);
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(InteriorFillDialog, FlexibleModelIsFrozenOnlyInTheCopy)
{
    Model model = ka::testing::ContainerModel({Bottle()});
    model.metadata.modelType = ka::ModelMetaData::Flexible;
    model.metadata.interpolation = 0.5f;
    Mesh wide = model.meshes[0];
    // The animated shape is twice as wide in x: 120 against 60. At interpolation 0.5 the model is
    // shown halfway between, 90 wide, which is the 2 * 30 * 1.5 expected below.
    for (QVector3D& v : wide.vertices)
        v.setX(v.x() * 2.0f);
    model.animMeshes = {wide};
    const QByteArray before = Bytes(model);
    auto dialog = Open(model);
    const ka::AABoundingBox box = dialog->WorkingModel().BoundingBox();
    EXPECT_NEAR(box.maxima.x() - box.minima.x(), 2.0f * 30.0f * 1.5f, 0.1f) << "shown at its fill amount";
    EXPECT_EQ(dialog->WorkingModel().metadata.modelType, ka::ModelMetaData::Standard);
    dialog->cancelButton->click();
    EXPECT_EQ(Bytes(document->models[0]), before);
    EXPECT_EQ(document->models[0].metadata.modelType, ka::ModelMetaData::Flexible);

    // Committed, the freeze is part of the one macro and undone with it.
    auto second = Open(model);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes); // "No Interior Warning"
    second->applyFillButton->click();
    second->addModelButton->click();
    // One entry holds both the freeze and the fill. If the freeze were pushed separately, a single
    // undo would leave the model in a half-changed state.
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(document->models[0].metadata.modelType, ka::ModelMetaData::Standard);
    Stack().undo();
    EXPECT_EQ(Bytes(document->models[0]), before);
}

TEST_F(InteriorFillDialog, MaximaFollowTheContainerInTheShownUnits)
{
    // For the bottle of height 100 the base may reach 99 and the head space 95. In inches these
    // are 99 / 25.4 = 3.8976 and 95 / 25.4 = 3.7402, which become 3.898 and 3.740 at the three
    // decimals shown.
    const struct
    {
        int units;
        double base, headSpace;
        const char* suffix;
        int decimals;
    } cases[] = {{0, 99.0, 95.0, " mm", 2}, {1, 3.898, 3.740, " in", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        // The unit is set before opening because limits, suffix and decimals are all checked on a
        // dialog that has just been set up.
        ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), c.units);
        auto dialog = OpenBottle();
        EXPECT_DOUBLE_EQ(dialog->baseHeightSpinBox->maximum(), c.base);
        EXPECT_DOUBLE_EQ(dialog->headSpaceSpinBox->maximum(), c.headSpace);
        EXPECT_EQ(dialog->baseHeightSpinBox->suffix(), QLatin1String(c.suffix));
        EXPECT_EQ(dialog->baseHeightSpinBox->decimals(), c.decimals);
        EXPECT_EQ(dialog->cornerSpinBox->decimals(), 2);
        // A base beyond the container is refused whatever the units.
        dialog->baseHeightSpinBox->setValue(c.base * 10.0);
        // The spin box clamps to its maximum. In inches that maximum is already rounded, 3.898 *
        // 25.4 = 99.009, hence the tolerance of 0.02.
        EXPECT_NEAR(dialog->baseHeightSpinBox->MetricValue(), 99.0, 0.02);
        // 12.7 mm is 0.5 in and 2.54 mm is 0.1 in, so both values survive the rounding to the
        // shown decimals. The settings are then expected in millimetres for either unit.
        dialog->baseHeightSpinBox->SetMetricValue(12.7);
        dialog->thicknessSpinBox->SetMetricValue(2.54);
        // Cancelling stores the entered values as well; it discards the changes to the model, not
        // the form's values.
        dialog->cancelButton->click();
        QSettings* settings = ka::AppGlobals::Settings();
        EXPECT_NEAR(settings->value(QStringLiteral("InteriorFill/BaseHeight")).toDouble(), 12.7, 1e-3);
        EXPECT_NEAR(settings->value(QStringLiteral("InteriorFill/WallThickness")).toDouble(), 2.54, 1e-3);
        if (c.units == 1) {
            KeepScreenshotShown(*dialog, "inches.png");
        }
    }
}

TEST_F(InteriorFillDialog, TopOpeningDecidesTheCutBox)
{
    // The stored choice is on for both dialogs. The capped bottle takes it over, while the open
    // jar has nothing to cut and must ignore it, with its box unticked and disabled.
    ka::AppGlobals::Settings()->setValue(QStringLiteral("InteriorFill/CutOpening"), true);
    auto capped = OpenBottle();
    EXPECT_FALSE(capped->HasTopOpening());
    EXPECT_TRUE(capped->cutOpeningCheckBox->isEnabled());
    EXPECT_TRUE(capped->cutOpeningCheckBox->isChecked()) << "follows the stored choice";
    auto jar = Open(ka::testing::ContainerModel({Bottle(30, 100, false)}));
    EXPECT_TRUE(jar->HasTopOpening());
    EXPECT_FALSE(jar->cutOpeningCheckBox->isEnabled());
    EXPECT_FALSE(jar->cutOpeningCheckBox->isChecked());
}

TEST_F(InteriorFillDialog, DoubleWalledGlassIsFoundAtSetUp)
{
    // The message appears while the dialog is being set up, so its answer has to be waiting before
    // Open is called.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    auto dialog = Open(GlassModel({DoubleWalledGlass()}));
    const auto& messages = ScriptedPrompts::Instance().Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, QStringLiteral("Interior Found"));
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("An existing interior has been found")));
    // 30 - 28 = 2 for the wall and 5 for the raised inner floor, both read from the mesh and
    // entered into the form in place of the defaults.
    EXPECT_NEAR(dialog->thicknessSpinBox->MetricValue(), 2.0, 0.02);
    EXPECT_NEAR(dialog->baseHeightSpinBox->MetricValue(), 5.0, 0.02);
    EXPECT_FALSE(dialog->applyInteriorButton->isEnabled());
    float wall = 0.0f;
    // With false the container is measured by itself; the single skin test passes true to include
    // the generated interior.
    EXPECT_TRUE(dialog->MeasureWallThickness(false, wall));
    EXPECT_NEAR(wall, 2.0f, 0.02f);
    // The fill asks nothing: the glass has its own inner wall.
    dialog->applyFillButton->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    ASSERT_NE(dialog->FindFillMesh(), -1);
    EXPECT_TRUE(dialog->FillApplied());
    KeepScreenshotShown(*dialog, "double-walled.png");
}

TEST_F(InteriorFillDialog, SingleSkinAsksBeforeTheFirstFill)
{
    auto dialog = OpenBottle();
    // Starts at a value other than zero, so the check two lines down proves that a failed
    // measurement sets the output to 0 and does not leave it untouched.
    float wall = 1.0f;
    EXPECT_FALSE(dialog->MeasureWallThickness(false, wall));
    EXPECT_EQ(wall, 0.0f);
    // No means that the fill is not built at all, so the working model gets no fill mesh and the
    // flag stays false.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
    dialog->applyFillButton->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("No Interior Warning"));
    EXPECT_EQ(dialog->FindFillMesh(), -1);
    EXPECT_FALSE(dialog->FillApplied());
    // With the generated interior as inner wall, the fill asks nothing.
    dialog->applyInteriorButton->click();
    ASSERT_NE(dialog->FindInteriorMesh(), -1);
    // The same bottle that gave no wall before now gives 2, the default thickness, because the
    // generated interior supplies the second surface.
    EXPECT_TRUE(dialog->MeasureWallThickness(true, wall));
    EXPECT_NEAR(wall, 2.0f, 0.05f);
    dialog->applyFillButton->click();
    // The count is still the 1 from the refused attempt, so this fill went through without a
    // question.
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_NE(dialog->FindFillMesh(), -1);
}

TEST_F(InteriorFillDialog, WallGroupsByTenths)
{
    // Slices are grouped by their tenths and the largest group wins. In the first row five slices
    // of 1.96 beat four zeros; in the second five zeros beat four walls, so no wall is found and
    // the result is 0. In the third 1.96, 1.91 and 1.99 form a group of three against two of 2.5
    // and two zeros, and the group's first value is returned, not its mean. Rounding instead of
    // cutting would have split 1.91 from the other two.
    const struct
    {
        QVector<float> slices;
        float wall;
        bool found;
    } cases[] = {
        {{1.96f, 0, 1.96f, 0, 1.96f, 0, 1.96f, 0, 1.96f}, 1.96f, true},
        {{0, 1.96f, 0, 1.96f, 0, 1.96f, 0, 1.96f, 0}, 0.0f, false},
        // 1.91 and 1.99 share their tenths with the group's first value 1.96.
        {{1.96f, 1.91f, 1.99f, 2.5f, 2.5f, 0, 0}, 1.96f, true},
        // A tie goes to the group formed first.
        {{2.5f, 2.5f, 1.0f, 1.0f}, 2.5f, true},
    };
    for (const auto& c : cases) {
        // A start value that none of the cases expects shows that the output is written even if no
        // wall is found.
        float wall = -1.0f;
        EXPECT_EQ(InteriorFillTemplate::GroupWallThickness(c.slices, wall), c.found);
        EXPECT_FLOAT_EQ(wall, c.wall);
    }
}

TEST_F(InteriorFillDialog, ContainerFarFromTheOriginIsMeasured)
{
    Mesh glass = DoubleWalledGlass();
    // At 40000 neighbouring floats are about 0.004 apart, so the wall of 2 is still well resolved
    // at this distance.
    for (QVector3D& v : glass.vertices)
        v.setX(v.x() + 40000.0f);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    auto dialog = Open(ka::testing::ContainerModel({glass}));
    const qint64 start = ka::testing::ProcessorMs();
    float wall = 0.0f;
    dialog->MeasureWallThickness(false, wall);
    // The limit is on the processor time used, not on the clock, so waiting on a busy machine does
    // not count. It guards against measuring work that grows with the distance from the origin.
    EXPECT_LT(ka::testing::ProcessorMs() - start, 1000);
}

TEST_F(InteriorFillDialog, VolumesInMillilitres)
{
    Mesh tetra;
    tetra.name = QStringLiteral("Tetrahedron");
    tetra.primitiveTypes = 4;
    tetra.vertices = {QVector3D(0, 0, 0), QVector3D(10, 0, 0), QVector3D(0, 10, 0), QVector3D(0, 0, 10)};
    tetra.normals = {QVector3D(-1, -1, -1).normalized(), QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(0, 0, 1)};
    // Outward windings.
    const uint faces[] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    tetra.faces.SetTriangles(faces, 4);
    // A corner tetrahedron with edges of 10 has the volume 10 * 10 * 10 / 6 = 166.667 cubic
    // millimetres, and a factor of 0.001 turns that into 0.166667 millilitres, the text of the
    // label below.
    EXPECT_NEAR(InteriorFillTemplate::MeshVolumeMl(tetra), 1000.0 / 6.0 * 0.001, 1e-6);
    // A mesh without vertices or faces gives zero, not an error.
    EXPECT_EQ(InteriorFillTemplate::MeshVolumeMl(Mesh()), 0.0f);
    auto dialog = Open(ka::testing::ContainerModel({tetra}));
    // The form test reads "Unknown" from a dialog that was never shown, so this one is shown
    // before its label is read.
    dialog->show();
    EXPECT_EQ(dialog->interiorVolumeLabel->text(), QStringLiteral("0.166667 ML"));
    dialog->hide();

    // The glass fill of the r 28 interior of an r 30 bottle: the label is the interior stack's
    // volume up to the fill point.
    auto bottle = OpenBottle();
    bottle->applyInteriorButton->click();
    bottle->applyFillButton->click();
    // These values repeat the form's defaults after SetUp. They must stay equal to them, because
    // the stack built here is compared with the volume the dialog worked out from its own form.
    ka::InteriorParameters parameters;
    parameters.wallThickness = 2.0f;
    parameters.baseHeight = 5.0f;
    parameters.cornerStyle = ka::CornerCurved;
    parameters.cornerRadius = 5.0f;
    parameters.headSpace = 20.0f;
    parameters.fillInset = 1.0f;
    Model reference = bottle->ReferenceModel();
    // The builder works on copies of the dialog's model, so building the comparison stack does not
    // disturb the dialog.
    Model working = reference;
    ka::InteriorBuilder builder(reference, working, parameters);
    QVector<ka::AABoundingBox> boxes;
    QVector<ka::InteriorGeometry::Ring> rings;
    QVector<float> heights;
    int baseRings = 0;
    builder.BuildSectionStack(true, 0.0f, boxes, rings, heights, true, baseRings);
    ASSERT_FALSE(rings.isEmpty());
    // Ring i lies at height i, and the integration below relies on that pairing.
    ASSERT_EQ(rings.size(), heights.size());
    // The stack integrated on its own: each ring's area by the shoelace formula, the slices
    // between rings by the trapezium rule.
    const auto area = [](const ka::InteriorGeometry::Ring& ring) {
        // Sums the cross products of neighbouring corners, which gives twice the area with a sign
        // that depends on the winding. A square with the corners (0,0), (2,0), (2,2), (0,2) gives
        // 0 + 4 + 4 + 0 = 8 and so the area 4.
        double twice = 0.0;
        for (int j = 0; j < ring.size(); ++j) {
            // The remainder joins the last corner to the first; without it the closing edge would
            // be missing from the sum.
            const QVector2D a = ring[j], b = ring[(j + 1) % ring.size()];
            twice += double(a.x()) * b.y() - double(b.x()) * a.y();
        }
        return std::fabs(twice) / 2.0;
    };
    double integral = 0.0;
    // Starts at 1 because a slice lies between two rings. Areas of 2400 and 2460 at heights 5 and
    // 6 add (2400 + 2460) / 2 * 1 = 2430.
    for (int i = 1; i < rings.size(); ++i)
        integral += (area(rings[i - 1]) + area(rings[i])) / 2.0 * (double(heights[i]) - heights[i - 1]);
    // A stack listed from top to bottom gives a negative sum, so the absolute value is used before
    // converting to millilitres.
    const double integralMl = std::fabs(integral) * 0.001;
    const QString shown = bottle->fillVolumeLabel->text();
    ASSERT_TRUE(shown.endsWith(QLatin1String(" ML"))) << shown.toStdString();
    bool number = false;
    // Removes the three characters of " ML". The flag makes a label without a number fail clearly
    // instead of being read as 0.
    const double shownMl = shown.chopped(3).toDouble(&number);
    ASSERT_TRUE(number) << shown.toStdString();
    EXPECT_NEAR(shownMl, integralMl, 0.005 * integralMl);
    // About pi r^2 h of the liquid column (r 28, from the base to 20 below the top).
    EXPECT_NEAR(integralMl, M_PI * 28.0 * 28.0 * 75.0 * 0.001, 10.0);
}

// Fill materials.

TEST_F(InteriorFillDialog, EmptyLibraryGivesTheDefaultMaterial)
{
    auto dialog = OpenBottle();
    EXPECT_EQ(dialog->fillMaterialCombo->count(), 0);
    EXPECT_TRUE(QFileInfo(MaterialsFolder()).isDir()) << "the library folder is made";
    const Material& fill = dialog->DefaultFillMaterial();
    EXPECT_EQ(fill.Name(), QStringLiteral("Default"));
    EXPECT_TRUE(fill.Transparent());
    EXPECT_TRUE(fill.TwoSided());
    EXPECT_EQ(fill.Template(), 5);
    const float refraction = fill.Source(5).value;
    quint32 bits = 0;
    // The value is compared bit by bit because EXPECT_FLOAT_EQ accepts a few steps of difference
    // and would not tell it from 0.1f, whose bits are 0x3DCCCCCD. memcpy reads them without
    // breaking the aliasing rules.
    std::memcpy(&bits, &refraction, sizeof bits);
    EXPECT_EQ(bits, 0x3DCCCCCBu);
    EXPECT_FLOAT_EQ(fill.Source(4).value, 0.83f);
    EXPECT_EQ(fill.Source(10).colour, QColor(255, 180, 87, 255));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    dialog->applyFillButton->click();
    const int index = dialog->FindFillMaterial();
    ASSERT_NE(index, -1);
    // In the working model the material carries a fixed name by which the dialog finds it again.
    // Everything else must equal the default, and the name that was chosen is kept apart and read
    // through ChosenMaterialName().
    Material expected = fill;
    expected.SetName(InteriorFillTemplate::FillMaterialName());
    EXPECT_TRUE(dialog->WorkingModel().materials[index] == expected);
    EXPECT_EQ(dialog->ChosenMaterialName(), QStringLiteral("Default"));
}

TEST_F(InteriorFillDialog, LibraryListAndResolution)
{
    const QString lib = MaterialsFolder();
    const QString alt = ka::testing::MakeTempFolder(QStringLiteral("alt-materials"));
    // Same name in both folders: one item, the alternative folder's record.
    WriteMaterial(lib + "/Liquids/Water.mat", "Water", "Liquids", Qt::blue);
    WriteMaterial(alt + "/Drinks/Water.mat", "Water", "Drinks", Qt::cyan);
    // Stored under another name and deeper: found where it lies.
    WriteMaterial(lib + "/Glass/Deep/odd file name.mat", "Amber", "Glass", QColor(200, 120, 10));
    // Filed in a folder that differs from its category.
    WriteMaterial(lib + "/Glass/Milk.mat", "Milk", "General", Qt::white);
    // A truncated file and a loop of links do not stop the scan.
    WriteMaterial(lib + "/Oils/Olive.mat", "Olive", "Oils", Qt::darkGreen);
    QFile whole(lib + "/Oils/Olive.mat");
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // Closed before the shortened copy is written, so the good file and the broken one are handled
    // one after the other.
    whole.close();
    QFile broken(lib + "/Oils/Broken.mat");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(bytes.left(16));
    broken.close();
    // The link leads from a subfolder back to the library root, so a scan that follows links
    // without care would see Oils/loop/Oils/loop and so on without end.
    ASSERT_TRUE(QFile::link(lib, lib + "/Oils/loop"));
    QSettings* settings = ka::AppGlobals::Settings();
    settings->setValue(QStringLiteral("Preferences/AltMaterialPath/active"), true);
    settings->setValue(QStringLiteral("Preferences/AltMaterialPath/location"), alt);
    // Taken after the last file is written and before the dialog opens, so a difference can only
    // come from the dialog.
    const QMap<QString, QByteArray> libraryBefore = FolderState(lib);
    const QMap<QString, QByteArray> altBefore = FolderState(alt);

    auto dialog = OpenBottle();
    EXPECT_EQ(FolderState(lib), libraryBefore) << "opening the dialog writes nothing";
    EXPECT_EQ(FolderState(alt), altBefore);
    QStringList items;
    for (int i = 0; i < dialog->fillMaterialCombo->count(); ++i)
        items << dialog->fillMaterialCombo->itemText(i);
    // "Default" leads and the rest are in alphabetical order. Water appears once although both
    // folders have it, and the truncated file adds no item.
    EXPECT_EQ(items, (QStringList{"Default", "Amber", "Milk", "Olive", "Water"}));
    EXPECT_EQ(dialog->FillMaterials().value("Water").filename, alt + "/Drinks/Water.mat");
    // The file itself says "General"; the folder it was found in decides the category.
    EXPECT_EQ(dialog->FillMaterials().value("Milk").category, QStringLiteral("Glass"));

    const struct
    {
        const char* text;
        QColor diffuse;
    } resolved[] = {{"Water", Qt::cyan}, {"Amber", QColor(200, 120, 10)}, {"Milk", Qt::white}, {"Olive", Qt::darkGreen}};
    for (const auto& r : resolved) {
        SCOPED_TRACE(r.text);
        const Material material = dialog->ResolveFillMaterial(QLatin1String(r.text));
        EXPECT_EQ(material.Name(), QLatin1String(r.text));
        EXPECT_EQ(material.Source(0).colour, r.diffuse);
    }
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 0);
    // A name that is not in the list falls back to the default without a message. The count of 1
    // further down confirms it, since that message belongs to the missing file.
    EXPECT_EQ(dialog->ResolveFillMaterial(QStringLiteral("Not listed")).Name(), QStringLiteral("Default"));

    // A file gone from where it was found: "Material Error" and the default.
    QFile::remove(lib + "/Oils/Olive.mat");
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    EXPECT_EQ(dialog->ResolveFillMaterial(QStringLiteral("Olive")).Name(), QStringLiteral("Default"));
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Material Error"));
}

TEST_F(InteriorFillDialog, AlternativeFolderFallbacks)
{
    // Entries whose file moved since the scan are looked for under the alternative folder: in a
    // subfolder named after the category, or straight inside a folder that ends with it.
    const QString root = ka::testing::MakeTempFolder(QStringLiteral("alt-fallbacks"));
    const struct
    {
        QString alt, found, moved;
    } cases[] = {
        {root + "/one", root + "/one/Liquids/stored.mat", root + "/one/Liquids/Amber.mat"},
        {root + "/Liquids", root + "/Liquids/stored.mat", root + "/Liquids/Amber.mat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alt.toStdString());
        // The file is scanned as stored.mat and renamed afterwards, so the path recorded for Amber
        // is out of date when it is resolved. The new name matches the material's name, by which
        // the fallback can find it: for the first case under Liquids inside the alternative
        // folder, for the second directly in that folder.
        WriteMaterial(c.found, "Amber", "Liquids", QColor(10, 20, 30));
        QSettings* settings = ka::AppGlobals::Settings();
        settings->setValue(QStringLiteral("Preferences/AltMaterialPath/active"), true);
        settings->setValue(QStringLiteral("Preferences/AltMaterialPath/location"), c.alt);
        auto dialog = OpenBottle();
        ASSERT_TRUE(dialog->FillMaterials().contains("Amber"));
        // Must follow the opening of the dialog. Renamed earlier, the file would be scanned under
        // its new path and the fallback would not be exercised.
        ASSERT_TRUE(QFile::rename(c.found, c.moved));
        const Material material = dialog->ResolveFillMaterial(QStringLiteral("Amber"));
        EXPECT_EQ(material.Name(), QStringLiteral("Amber"));
        EXPECT_EQ(material.Source(0).colour, QColor(10, 20, 30));
    }
}

TEST_F(InteriorFillDialog, ChangingTheMaterialAfterAFillSwapsOnlyTheMaterial)
{
    WriteMaterial(MaterialsFolder() + "/Liquids/Cola.mat", "Cola", "Liquids", QColor(60, 20, 0));
    auto dialog = OpenBottle();
    EXPECT_EQ(dialog->fillMaterialCombo->currentText(), QStringLiteral("Default"));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    dialog->applyFillButton->click();
    const int fill = dialog->FindFillMesh();
    ASSERT_NE(fill, -1);
    // A copy, because a reference into the working model would later be compared with itself and
    // could not show a rebuilt mesh.
    const Mesh before = dialog->WorkingModel().meshes[fill];
    const int materials = dialog->WorkingModel().materials.size();
    dialog->fillMaterialCombo->setCurrentText(QStringLiteral("Cola"));
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("InteriorFill/Material")).toString(),
              QStringLiteral("Cola"));
    ASSERT_EQ(dialog->FindFillMesh(), fill);
    EXPECT_TRUE(dialog->WorkingModel().meshes[fill] == before) << "the mesh is not rebuilt";
    // An unchanged count shows that the old fill material was replaced in its place and that no
    // second one was added beside it.
    EXPECT_EQ(dialog->WorkingModel().materials.size(), materials);
    const Material& material = dialog->WorkingModel().materials[dialog->FindFillMaterial()];
    EXPECT_EQ(material.Name(), InteriorFillTemplate::FillMaterialName());
    EXPECT_EQ(material.Source(0).colour, QColor(60, 20, 0));
    EXPECT_EQ(dialog->ChosenMaterialName(), QStringLiteral("Cola"));
}

// Fills and clearing.

TEST_F(InteriorFillDialog, FillsAndClearingKeepOnePartEachAndEveryIndexValid)
{
    WriteMaterial(MaterialsFolder() + "/Liquids/Cola.mat", "Cola", "Liquids", QColor(60, 20, 0));
    const QString interiorMesh = InteriorFillTemplate::InteriorMeshName();
    const QString fillMesh = InteriorFillTemplate::FillMeshName();
    const QString fillMaterial = InteriorFillTemplate::FillMaterialName();
    // The actions a case can string together, each standing for one click or one choice in the
    // list.
    enum Step { Interior, Fill, ClearInterior, ClearFill, ChooseCola, ChooseDefault };
    const struct
    {
        const char* name;
        QVector<Step> steps;
        // How many parts must be left at the end, 0 or 1 each. Mesh and material totals are
        // derived from them: "fill, interior, clear fill" ends with 1 + 1 + 0 = 2 meshes and 1 + 0
        // = 1 material, the container's own.
        int interiors, fills;
        // The library name of the fill that remains, empty if none does.
        QString lastMaterial;
    } cases[] = {
        {"fill twice", {Fill, Fill}, 0, 1, "Default"},
        {"clear fill, other material, fill", {Fill, ClearFill, ChooseCola, Fill}, 0, 1, "Cola"},
        {"fill, interior, clear fill", {Fill, Interior, ClearFill}, 1, 0, ""},
        {"fill, interior, clear interior", {Fill, Interior, ClearInterior}, 0, 1, "Default"},
        {"interior, fill, clear interior", {Interior, Fill, ClearInterior}, 0, 1, "Default"},
        {"clearing twice", {Interior, Fill, ClearFill, ClearFill, ClearInterior, ClearInterior}, 0, 0, ""},
        {"fill, interior, fill again", {Fill, Interior, Fill}, 1, 1, "Default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = OpenBottle();
        // The dialog stores the chosen material in the settings, so a case that ended on Cola
        // would otherwise hand it on to the next one.
        dialog->fillMaterialCombo->setCurrentText(QStringLiteral("Default"));
        Model& work = dialog->WorkingModel();
        // Copies of the part that a clearing step is meant to leave alone, taken just before the
        // click. They stay empty in cases without such a step, and the comparisons at the end are
        // then skipped.
        Mesh keptInterior, keptFill;
        for (Step step : c.steps) {
            // A fill with neither a fill nor an interior before it asks first.
            if (step == Fill && dialog->FindFillMesh() == -1 && dialog->FindInteriorMesh() == -1)
                ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
            switch (step) {
            case Interior: dialog->applyInteriorButton->click(); break;
            case Fill: dialog->applyFillButton->click(); break;
            case ClearInterior:
                // The index is looked up again for each step, because adding and removing meshes
                // can move the others.
                if (dialog->FindFillMesh() != -1)
                    keptFill = work.meshes[dialog->FindFillMesh()];
                dialog->clearInteriorButton->click();
                break;
            case ClearFill:
                if (dialog->FindInteriorMesh() != -1)
                    keptInterior = work.meshes[dialog->FindInteriorMesh()];
                dialog->clearFillButton->click();
                break;
            case ChooseCola: dialog->fillMaterialCombo->setCurrentText(QStringLiteral("Cola")); break;
            case ChooseDefault: dialog->fillMaterialCombo->setCurrentText(QStringLiteral("Default")); break;
            }
            // Checked after each step, not just at the end, so that an index left wrong for a
            // while is not hidden by a later step.
            ExpectValidIndices(work);
        }
        // No prompt may have come up without a scripted answer, which shows that the condition
        // above matches the dialog's own rule for asking.
        EXPECT_EQ(ScriptedPrompts::Instance().Unexpected(), 0);
        EXPECT_EQ(CountNamed(work.meshes, interiorMesh), c.interiors);
        EXPECT_EQ(CountNamed(work.nodes, InteriorFillTemplate::InteriorNodeName()), c.interiors);
        EXPECT_EQ(CountNamed(work.meshes, fillMesh), c.fills);
        EXPECT_EQ(CountNamed(work.nodes, InteriorFillTemplate::FillNodeName()), c.fills);
        EXPECT_EQ(CountNamed(work.materials, fillMaterial), c.fills) << "no stale fill material";
        EXPECT_EQ(work.meshes.size(), 1 + c.interiors + c.fills);
        // The interior adds a mesh but no material of its own; only the fill brings one.
        EXPECT_EQ(work.materials.size(), 1 + c.fills);
        EXPECT_EQ(dialog->InteriorApplied(), c.interiors == 1);
        EXPECT_EQ(dialog->FillApplied(), c.fills == 1);
        if (c.interiors == 1) {
            EXPECT_NE(NodeOf(work, interiorMesh), -1);
            if (!keptInterior.vertices.isEmpty()) {
                EXPECT_TRUE(work.meshes[dialog->FindInteriorMesh()] == keptInterior) << "left intact";
            }
        }
        if (c.fills == 1) {
            EXPECT_NE(NodeOf(work, fillMesh), -1);
            if (!keptFill.vertices.isEmpty()) {
                EXPECT_TRUE(work.meshes[dialog->FindFillMesh()] == keptFill) << "left intact";
            }
            EXPECT_EQ(dialog->ChosenMaterialName(), c.lastMaterial);
        }
        // Prompts and answers are cleared for the next case, so each starts with an empty record.
        ScriptedPrompts::Instance().Reset();
        if (c.fills == 1) {
            // The committed fill carries the material chosen last.
            dialog->addModelButton->click();
            const Model& committed = document->models[0];
            int fillNode = -1;
            for (int n = 0; n < committed.nodes.size(); ++n)
                if (committed.nodes[n].name == QStringLiteral("Fill"))
                    fillNode = n;
            ASSERT_NE(fillNode, -1);
            const Mesh& mesh = committed.meshes[int(committed.nodes[fillNode].meshes.first())];
            EXPECT_TRUE(mesh.isFillMesh);
            // On committing, the fixed working name gives way to the library name, so the document
            // shows the material the user picked.
            EXPECT_EQ(committed.materials[int(mesh.materialIndex)].Name(), c.lastMaterial);
            Stack().clear();
        }
    }
}

// Add to Scene.

TEST_F(InteriorFillDialog, AddToSceneIsOneMacroThatUndoesByteForByte)
{
    auto dialog = OpenBottle();
    const QByteArray before = Bytes(document->models[0]);
    dialog->applyInteriorButton->click();
    // The interior is already there to serve as inner wall, so no answer needs to be scripted
    // here.
    dialog->applyFillButton->click();
    EXPECT_EQ(Bytes(document->models[0]), before) << "applying changes only the working model";
    dialog->addModelButton->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Apply Interior Fill"));
    const Model& model = document->models[0];
    // The container with its merged interior counts as one mesh and the fill as the other.
    ASSERT_EQ(model.meshes.size(), 2);
    // The interior was merged into the container; its vertices carry no texture mapping.
    const Mesh& container = model.meshes[0];
    // This offset is the index of the first vertex that came from the interior; those before it
    // belong to the container itself.
    ASSERT_LT(model.interiorMeshOffset, quint32(container.vertices.size()));
    ASSERT_FALSE(container.textureCoords.isEmpty());
    int mapped = 0;
    // Each comparison adds 0 or 1, so the sum is the number of interior vertices with a texture
    // position, and it must be 0.
    for (int v = int(model.interiorMeshOffset); v < container.textureCoords[0].size(); ++v)
        mapped += container.textureCoords[0][v] != QVector3D();
    EXPECT_EQ(mapped, 0);
    EXPECT_EQ(container.materialIndex, 0u);
    Stack().undo();
    EXPECT_EQ(Bytes(document->models[0]), before);
}

TEST_F(InteriorFillDialog, AddToScenePushesNothingWithoutParts)
{
    auto dialog = OpenBottle();
    dialog->addModelButton->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Accepting without an interior or a fill must not leave an empty entry that the user would
    // have to undo.
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_EQ(Stack().index(), 0);
}

TEST_F(InteriorFillDialog, FillOfAContainerWithoutParentNodeIsRefusedWithAWarning)
{
    Model model;
    model.meshes = {Bottle()};
    model.materials = {Material(false, false)};
    ka::Node root;
    root.name = QStringLiteral("Root");
    // The mesh hangs on the root itself, so its node has no parent, unlike in the models built by
    // ContainerModel.
    root.meshes = {0};
    model.nodes = {root};
    model.rootNode = 0;
    const QByteArray before = Bytes(model);
    auto dialog = Open(model);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes); // "No Interior Warning"
    // The fill can be built in the working model; the refusal comes later, when it is to be added
    // to the document.
    dialog->applyFillButton->click();
    ExpectValidIndices(dialog->WorkingModel());
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    // The dialog has to be on screen for this test, because the visible state afterwards tells a
    // refusal from an accepted commit.
    dialog->show();
    dialog->addModelButton->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[1].title, QStringLiteral("Fill Error"));
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    EXPECT_EQ(Stack().count(), 0) << "no empty macro";
    EXPECT_EQ(Bytes(document->models[0]), before);
    // Without the fill, the interior alone goes in.
    dialog->clearFillButton->click();
    dialog->applyInteriorButton->click();
    dialog->addModelButton->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Stack().count(), 1);
}

/// The y of the first hit of a segment in world space, NaN for none.
float FirstHitY(Model& model, const QVector3D& from, const QVector3D& to)
{
    // The caller owns the hits and deletes them below, so the height is copied out first. No order
    // is assumed among them.
    QList<ka::SegmentHit*> hits = model.RayIntersect(from, to, Model::NoOverrides(), 3);
    float y = std::numeric_limits<float>::quiet_NaN();
    // Positions on the segment run from 0 to 1, so 2 is beyond them all and the first hit replaces
    // it. On a segment from y 160 down to y 0 a hit at 110 has t = 50 / 160 = 0.3125.
    float best = 2.0f;
    for (const ka::SegmentHit* hit : qAsConst(hits)) {
        const float t = (hit->point - from).length() / (to - from).length();
        if (t < best) {
            best = t;
            y = hit->point.y();
        }
    }
    qDeleteAll(hits);
    return y;
}

/// Corner positions of the mesh's triangles, as the STL exporter writes them.
QVector<QVector3D> Triangles(const Mesh& mesh, const QMatrix4x4& world)
{
    // Corners are written out per triangle and not shared, three for each face, with the world
    // matrix already applied.
    QVector<QVector3D> corners;
    for (int f = 0; f < mesh.faces.FaceCount(-1); ++f) {
        const uint* c = mesh.faces.Face(f);
        for (int k = 0; k < 3; ++k)
            corners.append(world.map(mesh.vertices[int(c[k])]));
    }
    return corners;
}

// Writes the mesh as an STL file and has admesh judge it. The mesh counts as closed if no facet
// lacks a neighbour on an edge and no edge runs backwards, which means that neighbouring triangles
// agree on their winding.
void ExpectClosed(const Mesh& mesh, const QMatrix4x4& world, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("interior-stl")) + "/" + name + ".stl";
    const QVector<QVector3D> corners = Triangles(mesh, world);
    QVector<QVector3D> normals;
    for (int i = 0; i + 2 < corners.size(); i += 3) {
        // One flat normal per triangle, repeated for its three corners so that both lists have the
        // same length.
        const QVector3D n = QVector3D::normal(corners[i], corners[i + 1], corners[i + 2]);
        normals << n << n << n;
    }
    ASSERT_TRUE(ka::testing::WriteStl(path, corners, normals));
    const ka::testing::AdmeshReport report = ka::testing::RunAdmesh(path);
    // An equal number of facets shows that the whole mesh reached the tool before its other
    // figures are trusted.
    EXPECT_EQ(report.facets, corners.size() / 3) << report.output.toStdString();
    EXPECT_EQ(report.disconnectedFacets, 0) << report.output.toStdString();
    EXPECT_EQ(report.backwardsEdges, 0) << report.output.toStdString();
}

TEST_F(InteriorFillDialog, OpeningCutReachesTheContainerInItsNodeFrame)
{
    if (!ka::testing::HaveTool(QStringLiteral("admesh")))
        GTEST_SKIP() << "admesh is not installed";
    // Mesh 0 is an unrelated part; the container is mesh 1, in a node of its own that is moved.
    CylinderShape small;
    small.radius = 5.0f;
    small.height = 10.0f;
    Mesh other = CylinderMesh(small);
    other.name = QStringLiteral("Other");
    Model model = GlassModel({other, Bottle()}, QVector3D(0, 10, 0));
    // The container is moved sideways as well as up, so a cut or an interior placed in the wrong
    // frame would miss it by 200 and not by a hair.
    model.nodes[2].transformation.translate(200, 0, -50);
    const QByteArray otherBefore = Bytes(model);
    auto dialog = Open(model, 1);
    ka::AppGlobals::Settings()->setValue(QStringLiteral("InteriorFill/CutOpening"), true);
    dialog->cutOpeningCheckBox->setChecked(true);
    dialog->applyInteriorButton->click();
    ASSERT_TRUE(dialog->OpeningCut());
    dialog->applyFillButton->click();
    // A copy that keeps its identifier, so the checks after the commit can tell an untouched mesh
    // from one replaced by an equal one.
    const Mesh mesh0 = document->models[0].meshes[0];
    // The segment runs down the container's axis from y 160 to y 0. The container stands from 10
    // to 110, so the segment starts 50 above its top and ends 10 below its base.
    const QVector3D top(200, 10 + 150, -50), floor(200, 10 - 10, -50);
    // The cut has already been made in the working model, yet the document still answers with the
    // closed top at 10 + 100 = 110.
    EXPECT_NEAR(FirstHitY(document->models[0], top, floor), 110.0f, 0.01f) << "closed before";
    KeepScreenshotShown(*dialog, "glass-bottle.png");
    dialog->addModelButton->click();
    Model& committed = document->models[0];
    EXPECT_TRUE(committed.meshes[0] == mesh0) << "the unrelated mesh is left alone";
    EXPECT_EQ(committed.meshes[0].Id(), mesh0.Id());
    // Down the axis in world space the ray now passes the cut top and meets the interior's floor.
    const float y = FirstHitY(committed, top, floor);
    // The range runs from the interior's floor at 15 to 105, just under the old top. A top that is
    // still closed gives 110 and fails, and so does a ray that hits nothing, because comparisons
    // with NaN are false.
    EXPECT_GT(y, 10.0f + 5.0f - 0.01f);
    EXPECT_LT(y, 10.0f + 100.0f - 5.0f);
    ASSERT_EQ(committed.meshes.size(), 3);
    // The container keeps its node index through the commit, as its interior goes into the
    // existing mesh and the fill gets a node of its own.
    const QMatrix4x4 world = committed.NodeWorldMatrix(2);
    ExpectClosed(committed.meshes[1], world, QStringLiteral("container-with-interior"));
    int fillNode = -1;
    for (int n = 0; n < committed.nodes.size(); ++n)
        if (committed.nodes[n].name == QStringLiteral("Fill"))
            fillNode = n;
    ASSERT_NE(fillNode, -1);
    ExpectClosed(committed.meshes[int(committed.nodes[fillNode].meshes.first())], committed.NodeWorldMatrix(fillNode),
                 QStringLiteral("fill"));
    Stack().undo();
    // A single undo takes back the cut, the interior and the fill together, for the whole model
    // including the unrelated part.
    EXPECT_EQ(Bytes(document->models[0]), otherBefore);
}

} // namespace
