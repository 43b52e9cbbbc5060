/*
 * Builds a six-node model and drives the label dimensions dialog over it through its own widgets.
 * The tests get a dialog from the fixture's Make, change spin boxes, selections or buttons, and
 * read the outcome from widgets and public fields. The two lists hold one text per mesh, while
 * includedNodes holds node ids, so one click can move several texts. Warnings go to scripted
 * prompts, whose answer is given before the click that raises them.
 */
#include "artwork/LabelSettings.h"
#include "dialogs/DoubleSpinBox.h"
#include "model/Model.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include "ui_labelDims.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>

namespace {

using ka::LabelSettings;

ka::Mesh LabelSettingsMesh(const QString& name, quint32 material, bool withTriangle, qint32 flags = 0)
{
    ka::Mesh mesh(flags);
    mesh.name = name;
    mesh.materialIndex = material;
    mesh.vertices = {QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0)};
    if (withTriangle) {
        const uint triangle[] = {0, 1, 2};
        mesh.faces.SetTriangles(triangle, 1);
    }
    return mesh;
}

// Nodes: 0 "Cap" (material 1) and an unnamed mesh (material 0); 1 a mesh without triangles and an
// unnamed one; 2 deleted; 3 a clone; 4 a second "Cap"; 5 a deleted mesh only.
ka::Model LabelSettingsModel()
{
    ka::Model model;
    model.materials = {ka::Material(false, false), ka::Material(false, false)};
    model.meshes = {LabelSettingsMesh("Cap", 1, true),  LabelSettingsMesh("", 0, true),
                    LabelSettingsMesh("", 0, false),    LabelSettingsMesh("", 0, true),
                    LabelSettingsMesh("Gone", 0, true), LabelSettingsMesh("Copy", 0, true),
                    LabelSettingsMesh("Cap", 1, true),  LabelSettingsMesh("Deleted", 0, true, 1)};
    // The nodes must exist before the lines below index them, and node 3 takes its clone source
    // from the id of node 0.
    model.nodes.resize(6);
    model.nodes[0].meshes = {0, 1};
    model.nodes[1].meshes = {2, 3};
    model.nodes[2].meshes = {4};
    model.nodes[2].deleted = true;
    model.nodes[3].meshes = {5};
    model.nodes[3].cloneSource = model.nodes[0].Id();
    model.nodes[4].meshes = {6};
    model.nodes[5].meshes = {7};
    return model;
}

QStringList LabelSettingsTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

class LabelSettingsTest : public ka::testing::EmptySettingsTest
{
protected:
    // An empty included list starts with all eligible nodes included. The dialog gets the address
    // of the fixture's model and so must not outlive the fixture; the tests keep it in a local
    // pointer that goes first. The gap of 12.7 appears as 12 in its spin box.
    std::unique_ptr<LabelSettings> Make(const QVector<uint>& included, float width = 100, float height = 50,
                                        bool twoInch = false, bool disableDoubleSided = false)
    {
        return std::make_unique<LabelSettings>(QStringLiteral("Front"), &model, included, true, true,
                                               disableDoubleSided, true, false, twoInch, nullptr, width, height,
                                               12.7f);
    }
    uint Node(int i) const { return uint(model.nodes[i].Id()); }

    ka::Model model = LabelSettingsModel();
};

TEST_F(LabelSettingsTest, SizesFollowTheSystemUnits)
{
    QSettings settings;
    struct Case
    {
        int units;
        bool twoInch;
        float width;
        double shownWidth, shownHeight, minimum;
    };
    // A width of 3 is raised to the minimum of 5 in the first two cases. With units 1 the sizes
    // appear in inches: 254 / 25.4 = 10 and 50 / 25.4 = about 1.97. There twoInch sets both sides
    // to 2.0, whatever the width of 300 says; with units 0 it has no effect and the height stays
    // 50.
    const Case cases[] = {
        {0, false, 3, 5.0, 50.0, 5.0},
        {0, true, 3, 5.0, 50.0, 5.0},
        {1, true, 300, 2.0, 2.0, 0.2},
        {1, false, 254, 10.0, 50.0 / 25.4, 0.2},
    };
    for (const Case& c : cases) {
        settings.setValue(QStringLiteral("Preferences/systemUnits"), c.units);
        auto dialog = Make({}, c.width, 50, c.twoInch);
        EXPECT_NEAR(dialog->Form()->widthSpinBox->value(), c.shownWidth, 0.01) << c.units << c.twoInch;
        EXPECT_NEAR(dialog->Form()->heightSpinBox->value(), c.shownHeight, 0.01) << c.units << c.twoInch;
        EXPECT_DOUBLE_EQ(dialog->Form()->widthSpinBox->minimum(), c.minimum);
    }
    // EXPECT does not leave the function on a failure, so this line still runs and the units key
    // does not stay behind.
    settings.remove(QStringLiteral("Preferences/systemUnits"));
}

TEST_F(LabelSettingsTest, ListsEveryListableMeshOnceInMaterialOrder)
{
    auto dialog = Make({});
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Label dimensions"));
    EXPECT_EQ(dialog->objectName(), QStringLiteral("labelDimsClass"));
    // Nodes 2, 3 and 5 are missing: one is deleted, one is a clone and one has just a deleted
    // mesh.
    EXPECT_EQ(dialog->includedNodes, (QVector<uint>{Node(0), Node(1), Node(4)}));
    // Unnamed meshes count every listable mesh before them, triangles or not; the second "Cap"
    // belongs to another node and keeps its own entry.
    EXPECT_EQ(LabelSettingsTexts(dialog->Form()->meshIncludeListWidget),
              (QStringList{"Cap", "Cap (2)", "Mesh - 0", "Mesh - 2"}));
    EXPECT_EQ(dialog->meshMap.value("Cap"), Node(0));
    EXPECT_EQ(dialog->meshMap.value("Cap (2)"), Node(4));
    EXPECT_EQ(dialog->meshMap.value("Mesh - 2"), Node(1));
    EXPECT_EQ(dialog->Form()->meshExcludeListWidget->count(), 0);
    EXPECT_FALSE(dialog->Form()->includeButton->isEnabled());
    EXPECT_FALSE(dialog->Form()->excludeButton->isEnabled());
    // The dialog is not shown here, so isVisible would be false even for controls in use; isHidden
    // tells that these two were hidden explicitly.
    EXPECT_TRUE(dialog->Form()->gapCheckBox->isHidden());
    EXPECT_TRUE(dialog->Form()->gapSpinBox->isHidden());
    EXPECT_EQ(dialog->Form()->gapSpinBox->value(), 12);
    EXPECT_TRUE(dialog->Form()->overlapLeftCheckBox->isChecked());

    // A given list decides what is included.
    auto partial = Make({Node(4)});
    EXPECT_EQ(partial->includedNodes, QVector<uint>{Node(4)});
    EXPECT_EQ(LabelSettingsTexts(partial->Form()->meshIncludeListWidget), QStringList{"Cap (2)"});
    EXPECT_EQ(LabelSettingsTexts(partial->Form()->meshExcludeListWidget), (QStringList{"Cap", "Mesh - 0", "Mesh - 2"}));
}

TEST_F(LabelSettingsTest, ExcludeAndIncludeKeepAtLeastOneMesh)
{
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    auto dialog = Make({});
    QListWidget* include = dialog->Form()->meshIncludeListWidget;
    QListWidget* exclude = dialog->Form()->meshExcludeListWidget;

    include->item(0)->setSelected(true);
    EXPECT_TRUE(dialog->Form()->excludeButton->isEnabled());
    EXPECT_FALSE(dialog->Form()->includeButton->isEnabled());
    // One item is selected, but node 0 leaves as a whole: "Cap" and "Mesh - 0" both belong to it,
    // so both change lists.
    dialog->Form()->excludeButton->click();
    EXPECT_EQ(dialog->includedNodes, (QVector<uint>{Node(1), Node(4)}));
    EXPECT_EQ(LabelSettingsTexts(exclude), (QStringList{"Cap", "Mesh - 0"}));

    // Every remaining item selected: refused with the warning, nothing changes.
    include->selectAll();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    dialog->Form()->excludeButton->click();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Exclusion Error"));
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("At least one mesh must be left available to flow this label over."));
    EXPECT_EQ(dialog->includedNodes, (QVector<uint>{Node(1), Node(4)}));
    EXPECT_EQ(include->count(), 2);

    // Double clicks move one item each way.
    Q_EMIT include->itemDoubleClicked(include->item(0));
    EXPECT_EQ(dialog->includedNodes, QVector<uint>{Node(1)});
    prompts.AnswerMessage(ka::PromptButton::Ok);
    Q_EMIT include->itemDoubleClicked(include->item(0));
    EXPECT_EQ(prompts.Messages().size(), 2);
    EXPECT_EQ(dialog->includedNodes, QVector<uint>{Node(1)});
    Q_EMIT exclude->itemDoubleClicked(exclude->item(0));
    // An included node is appended, so node 0 now follows node 1 instead of returning to its
    // former place.
    EXPECT_EQ(dialog->includedNodes, (QVector<uint>{Node(1), Node(0)}));
    exclude->selectAll();
    EXPECT_TRUE(dialog->Form()->includeButton->isEnabled());
    dialog->Form()->includeButton->click();
    EXPECT_EQ(dialog->includedNodes, (QVector<uint>{Node(1), Node(0), Node(4)}));
    EXPECT_EQ(exclude->count(), 0);
}

TEST_F(LabelSettingsTest, OkReturnsNameSizeAndChoices)
{
    auto dialog = Make({}, 100, 50, false, true);
    EXPECT_FALSE(dialog->Form()->doubleSidedCheckBox->isChecked());
    EXPECT_FALSE(dialog->Form()->doubleSidedCheckBox->isEnabled());
    dialog->Form()->nameLineEdit->setText(QStringLiteral("Neck"));
    dialog->Form()->widthSpinBox->setValue(120);
    dialog->Form()->overlapRightCheckBox->setChecked(true);
    dialog->Form()->gapSpinBox->setValue(30);
    dialog->show();
    const QString shots = qEnvironmentVariable("ZUNO_SCREENSHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        dialog->grab().save(shots + QStringLiteral("/labelsettings.png"));
    }
    dialog->Form()->okButton->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->resultName, QStringLiteral("Neck"));
    EXPECT_FLOAT_EQ(dialog->resultWidth, 120.0f);
    EXPECT_FLOAT_EQ(dialog->resultHeight, 50.0f);
    EXPECT_FALSE(dialog->doubleSided);
    EXPECT_TRUE(dialog->overlapRight);
    EXPECT_FLOAT_EQ(dialog->gapDistance, 30.0f);

    auto cancelled = Make({});
    // Without this call the dialog would be invisible from the start, and the last check would
    // prove nothing.
    cancelled->show();
    cancelled->Form()->cancelButton->click();
    EXPECT_EQ(cancelled->result(), QDialog::Rejected);
    EXPECT_FALSE(cancelled->isVisible());
}

} // namespace
