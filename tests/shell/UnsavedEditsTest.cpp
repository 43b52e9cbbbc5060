// Every edit a dock or an editor makes to the open project marks the window modified, File > New
// then asks before anything is lost, and undoing back to the saved state clears the mark again.

#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/CollapsibleGroupBox.h"
#include "docks/AnimationDockWidget.h"
#include "docks/BackgroundDockWidget.h"
#include "docks/CartonDockFixtures.h"
#include "docks/CartonDockWidget.h"
#include "docks/CartonFoldWidget.h"
#include "docks/LabelDockWidget.h"
#include "docks/LayerDockWidget.h"
#include "docks/LayerWidget.h"
#include "docks/LightingEditorDockWidget.h"
#include "docks/MaterialDockWidget.h"
#include "docks/ObjectDockWidget.h"
#include "docks/ObjectStandardItemModel.h"
#include "docks/SFXDockWidget.h"
#include "docks/ShelfDockWidget.h"
#include "docks/TransformDockWidget.h"
#include "document/Document.h"
#include "editors/points/PointEditor.h"
#include "editors/uv/UVEditor.h"
#include "editors/uv/UVPreview.h"
#include "model/Material.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "dialogs/prompt/Prompt.h"
#include "ui_materialDW.h"
#include "raytrace/ui/LumoRenderWidget.h"
#include "ui_animationDW.h"
#include "view/TemplateFactory.h"

#include "support/ScriptedPrompts.h"
#include "support/ShownMessageBoxes.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QSettings>
#include <QStandardItemModel>
#include <QTest>
#include <QThreadPool>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace {

using ka::PromptButton;
using ka::testing::ScriptedPrompts;

// Types as a user does instead of calling setValue, so that the box handles the input itself.
// Selecting everything first makes the text replace the old value, and Return commits it.
void TypeInto(QAbstractSpinBox* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// A box of 100 x 60 x 40 under a name the object dock's rows can be searched by.
ka::Model Box(const QString& name, const QVector3D& at = QVector3D())
{
    ka::Model model = ka::testing::BoxModel(QVector3D(100, 60, 40), at, Qt::red, Qt::white);
    model.metadata.name = name;
    return model;
}

// A box with one label placed on its first node. The label refers to the node by id and not by
// index, so the box has to be built first.
ka::Model LabelledBox()
{
    ka::Model box = Box(QStringLiteral("Box"));
    ka::Label label;
    label.name = QStringLiteral("Front");
    label.width = 100.0f;
    label.height = 50.0f;
    label.validNodes = {quint32(box.nodes[0].Id())};
    box.labels = {label};
    return box;
}

// A shelf as the shelf template makes it: a board with the empty base "ShelfBaseZ14G".
ka::Model Shelf()
{
    // The position is the centre, so the board reaches from x 0 to 600, y -20 to 0 and z -300 to
    // 0: its upper face lies at height 0.
    ka::Model model = ka::testing::BoxModel(QVector3D(600, 20, 300), QVector3D(300, -10, -150), Qt::gray, Qt::white);
    model.metadata.name = QStringLiteral("Shelf");
    model.flags = 0x02;
    ka::Node base;
    base.name = QStringLiteral("ShelfBaseZ14G");
    base.parent = model.rootNode;
    model.nodes.append(base);
    // The link is kept on both sides, the parent in the new node and the index in the parent's
    // children. The index is taken after the append, when size() - 1 is the new node.
    model.nodes[model.rootNode].children.append(quint32(model.nodes.size() - 1));
    return model;
}

// The cache key of the front image of the label's effect layer "Gloss".
quint32 GlossImageKey(const ka::Label& label)
{
    // The key depends on the layer's place in the list as well as on its type, so it is worked out
    // anew from the label's present layers. Without such a layer the result is 0.
    for (int i = 0; i < label.layers.size(); ++i)
        if (label.layers[i].name == QLatin1String("Gloss"))
            return ka::Label::ImageKey(true, i, label.layers[i].type);
    return 0;
}

// Holds one main window, the project open in it and the helpers by which the cases reach docks,
// rows and menus.
class UnsavedEditsTest : public ::testing::Test
{
public:
    // Public: the cases' steps take the fixture as a parameter.
    void SetUp() override
    {
        // Settings and the undo stack are shared by the whole process. Clearing them gives every
        // test the default layout and an empty history.
        ka::AppGlobals::Settings()->remove(QStringLiteral("MainWin"));
        ka::AppGlobals::Settings()->remove(QStringLiteral("PointEditing"));
        stack()->clear();
        folder = ka::testing::MakeTempFolder(QStringLiteral("unsaved"));
    }
    void TearDown() override
    {
        // The window goes first, while the stack still exists. The settings are removed last, so
        // nothing stored until then reaches the next test.
        window.reset();
        stack()->clear();
        ka::AppGlobals::Settings()->remove(QStringLiteral("MainWin"));
    }
    static QUndoStack* stack() { return ka::AppGlobals::UndoStack(); }

    // The window (made once) with the models opened as a saved project.
    void Open(const QVector<ka::Model>& models)
    {
        path = folder + QStringLiteral("/project.zun");
        {
            // The project is written by a separate document in its own scope, which is gone before
            // the window opens the file. The window thus starts from a file, as with a project
            // saved earlier.
            ka::Document saved(false);
            saved.models = models;
            saved.Save(path, true, 4);
        }
        // Later calls load into the same window, so the cases of the long test run one after
        // another in it.
        if (!window) {
            window = std::make_unique<ka::MainWin>();
            window->resize(1600, 1000);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        window->LoadFile(path, false);
        // Fetched after every load, so that the helpers work on the project now open. A failed
        // ASSERT only leaves this method, and the caller has to look at HasFatalFailure.
        document = window->CurrentDocument();
        ASSERT_EQ(document->models.size(), models.size());
    }

    // The project as its writer saves it, without the window knowing: written twice, so that a
    // writer that is not repeatable shows itself instead of passing for a change. The view's own
    // camera is left out: the view moves it when models come and go, which is no edit of the user.
    QByteArray Bytes()
    {
        // The camera is set to zero for the writing and put back afterwards, so two calls give
        // equal bytes even if the view moved in between.
        const float yaw = document->cameraYaw;
        const float pitch = document->cameraPitch;
        const QVector3D position = document->cameraPosition;
        const QVector3D pivot = document->cameraPivot;
        document->cameraYaw = document->cameraPitch = 0.0f;
        document->cameraPosition = document->cameraPivot = QVector3D();
        QByteArray bytes[2];
        for (QByteArray& written : bytes) {
            // Done before both writes, so that the two start from models in the same state.
            for (ka::Model& model : document->models)
                model.EnsureMeshTrees();
            // A file of its own: the project's file, which the window saves to, is left alone.
            const QString file = folder + QStringLiteral("/bytes.zun");
            ka::SaveSingleObject(file, *document, {}, 4);
            QFile read(file);
            EXPECT_TRUE(read.open(QIODevice::ReadOnly));
            written = read.readAll();
        }
        // Restored before the comparison, so the view is as it was whatever the result.
        document->cameraYaw = yaw;
        document->cameraPitch = pitch;
        document->cameraPosition = position;
        document->cameraPivot = pivot;
        EXPECT_EQ(bytes[0], bytes[1]) << "the project writer is not repeatable";
        return bytes[0];
    }

    uint ModelId(int index) const { return uint(document->models[index].Id()); }
    // Selects the model and passes the ids of everything below it as the second set.
    void SelectModel(int index) { document->SetSelection({ModelId(index)}, document->IdsBelow(ModelId(index))); }
    template <class Dock>
    Dock* Find(const char* name = nullptr) const
    {
        // With a name, the child's object name must match it exactly, which picks one dock among
        // several of a class. Without one, the type alone decides. The result is null when there
        // is no such child.
        return name ? window->findChild<Dock*>(QLatin1String(name)) : window->findChild<Dock*>();
    }
    ka::ObjectDockWidget& Objects() const { return *Find<ka::ObjectDockWidget>(); }
    // Runs the object dock's pending rebuild, so that its rows show the project.
    void Settle()
    {
        // Waits for about a second at most (200 times 5 ms) and then goes on; a row still missing
        // shows up in the caller's check.
        for (int wait = 0; wait < 200 && Objects().RebuildPending(); ++wait)
            QTest::qWait(5);
    }
    // Rows are found by their full text at any depth of the tree. The pending rebuild runs first,
    // since items of the old tree could be replaced while the caller uses them.
    QStandardItem* Row(const QString& text)
    {
        Settle();
        const QList<QStandardItem*> found =
            Objects().ItemModel()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Picks an entry from a row's context menu by triggering its action, without showing the menu.
    // False when the row or the entry does not exist.
    bool Choose(const QString& row, const QString& entry)
    {
        QStandardItem* item = Row(row);
        if (!item)
            return false;
        // The menu is owned here and deleted on return, after the action has run. A null menu is
        // treated as one without entries.
        std::unique_ptr<QMenu> menu(Objects().TreeMenu(item->index()));
        for (QAction* action : menu ? menu->actions() : QList<QAction*>())
            if (action->text() == entry) {
                action->trigger();
                return true;
            }
        return false;
    }

    QString folder;
    QString path;
    // Set by the "layer" case when it deletes the layer and compared by that case's undone step.
    QImage cachedImage;
    std::unique_ptr<ka::MainWin> window;
    // Also serves as the reference after New is cancelled: the window must still hold this very
    // document.
    QSharedPointer<ka::Document> document;
};

// One edit and the project it is made in. The loop opens the models, runs prepare, saves, runs
// edit, cancels New and then, for undo steps, undoes and redoes.
struct EditCase
{
    // Shown with every failure, to tell which case it belongs to.
    const char* what;
    QVector<ka::Model> models;
    /// Before the project is saved: what the user does first (opens a dock or an editor).
    std::function<void(UnsavedEditsTest&)> prepare;
    // Must change the written project, not only the screen, as the bytes before and after are
    // compared. It works on the saved state, so anything that is not the edit belongs in prepare.
    std::function<void(UnsavedEditsTest&)> edit;
    /// An undo step: undoing it gives back the saved project, byte for byte, and clears the mark.
    bool undoStep = true;
    /// What the undo gives back besides the saved bytes (a cache the file does not hold).
    std::function<void(UnsavedEditsTest&)> undone = {};
};

// Takes all cases through the same steps in one window. A new kind of edit needs only a new entry
// in the list.
TEST_F(UnsavedEditsTest, EveryDockAndEditorEditMarksTheProjectAndNewAsksFirst)
{
    // Applies to the whole process and stays in force after this test.
    QThreadPool::globalInstance()->setMaxThreadCount(3);
    using T = UnsavedEditsTest;
    // The boxes are 100 wide and their centres 200 apart, so they cover x -50 to 50 and 150 to 250
    // and do not overlap.
    const QVector<ka::Model> boxes{Box(QStringLiteral("Left")), Box(QStringLiteral("Right"), QVector3D(200, 0, 0))};
    const auto none = [](T&) {};
    const QList<EditCase> cases = {
        {"transform", boxes, [](T& t) { t.SelectModel(0); },
         [](T& t) {
             // The dock is opened by the same action as in the menu before its box is typed into.
             t.window->Form().actionTransform->trigger();
             TypeInto(t.Find<ka::TransformDockWidget>("Tranformation")->transXSpinBox, QStringLiteral("25"));
         }},
        {"fold", {ka::testing::FoldedCartonModel()},
         [](T& t) {
             // The carton dock is opened before the selection, and the rows used by the edit
             // belong to the selected carton. RowWidgets()[1] needs a carton with at least two of
             // them.
             t.window->CartonDock()->toggleViewAction()->trigger();
             t.SelectModel(0);
         },
         [](T& t) { TypeInto(t.window->CartonDock()->RowWidgets()[1]->angleSpinBox, QStringLiteral("90")); }},
        {"label", {LabelledBox()},
         [](T& t) {
             // The dock is brought to the front so that its combo box can take the focus. End then
             // moves to the last entry, which is how the label gets chosen.
             auto* dock = t.Find<ka::LabelDockWidget>("Label Setting");
             dock->raise();
             dock->labelComboBox->setFocus();
             QTest::keyClick(dock->labelComboBox, Qt::Key_End);
         },
         [](T& t) { TypeInto(t.Find<ka::LabelDockWidget>("Label Setting")->widthSpinBox, QStringLiteral("60")); }},
        {"layer", [] {
             // The list of models is built by a function called on the spot, as the label needs
             // several steps.
             ka::Model box = Box(QStringLiteral("Spot"));
             ka::Label label(QStringLiteral("Spot Label"), 0, 100.0f, 50.0f);
             label.validNodes = {quint32(box.nodes[0].Id())};
             ka::Layer gloss(QStringLiteral("Gloss"), ka::Layer::EffectLayer);
             gloss.spotMaskName = QStringLiteral("Varnish");
             gloss.spotMaskColor = QColor(200, 0, 200);
             label.spotList = {{QStringLiteral("Varnish"), QColor(200, 0, 200)}};
             // Inserting at 1 relies on the label's constructor having made a first layer already.
             label.layers.insert(1, gloss);
             box.labels = {label};
             return QVector<ka::Model>{box};
         }(),
         [](T& t) {
             auto* dock = t.Find<ka::LayerDockWidget>();
             dock->raise();
             // The label has to be selected by its id first, because the dock's rows searched
             // below are those of the selection.
             t.document->SetSelection({uint(t.document->models[0].labels[0].id)}, {});
             ka::LayerWidget* gloss = nullptr;
             for (ka::LayerWidget* row : dock->Rows())
                 if (row->layerNameLabel->text() == QLatin1String("Gloss"))
                     gloss = row;
             // An ASSERT inside a step ends only that step; the loop below asks HasFatalFailure
             // and stops the test.
             ASSERT_NE(gloss, nullptr);
             // A press on the row makes its layer the current one, which the delete button then
             // acts on.
             QTest::mousePress(gloss, Qt::LeftButton, {}, QPoint(40, 15));
         },
         [](T& t) {
             // The layer holds a rendered image, as every layer of a shown label does: it goes with
             // the layer and must come back with it.
             ka::Label& label = t.document->models[0].labels[0];
             QImage image(8, 4, QImage::Format_ARGB32);
             image.fill(QColor(200, 0, 200));
             label.imageCache.insert(GlossImageKey(label), image);
             t.cachedImage = image;
             QTest::mouseClick(t.Find<ka::LayerDockWidget>()->delLayerButton, Qt::LeftButton);
         },
         true,
         [](T& t) {
             // The key is computed again from the restored layers, so the image is found only if
             // the layer is back at its old place too.
             const ka::Label& label = t.document->models[0].labels[0];
             EXPECT_EQ(label.imageCache.value(GlossImageKey(label)), t.cachedImage) << "the layer's image is back";
         }},
        {"template Add to Scene", boxes, none,
         [](T& t) {
             // Opening the template runs a modal dialog and does not return until it closes. The
             // accept is therefore queued beforehand and runs inside the dialog's event loop,
             // looking for it every 10 ms for about 5 seconds.
             QTimer::singleShot(0, [] {
                 QDialog* dialog = nullptr;
                 for (int wait = 0; !dialog && wait < 500; ++wait) {
                     QTest::qWait(10);
                     dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                 }
                 if (dialog)
                     dialog->accept();
             });
             // The result is checked only here; the lighting cases further down call this again
             // and ignore it.
             ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
             ka::TemplateDialogRequest request;
             request.document = t.document;
             request.parent = t.window.get();
             ASSERT_TRUE(ka::TemplateFactory::Open(QStringLiteral("Magazine"), request));
             // The two boxes and the new template.
             ASSERT_EQ(t.document->models.size(), 3);
         }},
        {"material apply", boxes,
         [](T& t) {
             ka::Material gold(false, false);
             gold.SetName(QStringLiteral("Gold"));
             gold.SetCategory(QStringLiteral("Metals"));
             const QString library = ka::SharedDataFolder() + QStringLiteral("/Materials");
             // The library is emptied first, so that the list holds the one material written below
             // and its first item is certain to be Gold.
             QDir(library).removeRecursively();
             QDir().mkpath(library + QStringLiteral("/Metals"));
             ka::SaveSingleObject(library + QStringLiteral("/Metals/Gold.mat"), gold);
             auto* dock = t.Find<ka::MaterialDockWidget>();
             // The file was written behind the dock's back, so the list has to be read again.
             dock->RefreshList(true, true);
             ASSERT_EQ(dock->Form().materialListWidget->count(), 1);
             dock->Form().materialListWidget->item(0)->setSelected(true);
             // The material goes on a mesh, so the first box's mesh is selected and not the model.
             const uint mesh = uint(t.document->models[0].meshes[0].Id());
             t.document->SetSelection({mesh}, {mesh});
         },
         [](T& t) { t.Find<ka::MaterialDockWidget>()->Form().applyFrontButton->click(); }},
        {"object rename", boxes, none,
         [](T& t) {
             // The dock shows a model's name after the prefix "Model - ", while the role set below
             // takes the bare name.
             QStandardItem* row = t.Row(QStringLiteral("Model - Left"));
             ASSERT_NE(row, nullptr);
             row->setData(QStringLiteral("Renamed"), ka::ObjectRole::NameRole);
         }},
        {"object delete", boxes, [](T& t) { t.SelectModel(1); },
         [](T& t) {
             // The button is pressed only when the rows show both boxes. The second one was
             // selected in prepare, so one model must remain.
             t.Settle();
             t.Objects().delModelButton->click();
             ASSERT_EQ(t.document->models.size(), 1);
         }},
        {"object merge", boxes,
         [](T& t) { t.document->SetSelection({t.ModelId(0), t.ModelId(1)}, {}); },
         [](T& t) {
             // Queued before the menu entry is triggered, because the question comes up during the
             // trigger.
             ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
             ASSERT_TRUE(t.Choose(QStringLiteral("Model - Left"), QStringLiteral("Merge Models")));
         }},
        {"object hide", boxes, [](T& t) { t.SelectModel(0); },
         [](T& t) { ASSERT_TRUE(t.Choose(QStringLiteral("Model - Left"), QStringLiteral("Hide Model"))); },
         false},
        {"object show all", [] {
             QVector<ka::Model> models{Box(QStringLiteral("Left")), Box(QStringLiteral("Right"))};
             models[1].flags |= 0x01;
             return models;
         }(),
         none, [](T& t) { t.Objects().showAllButton->click(); }, false},
        {"shelf", {Shelf()},
         [](T& t) {
             // The dock is shown and the shelf selected, and only then is there a record for the
             // button to work on; the ASSERT makes sure of it before the edit.
             t.window->ShelfDock()->toggleViewAction()->trigger();
             t.SelectModel(0);
             ASSERT_NE(t.window->ShelfDock()->CurrentRecord(), nullptr);
         },
         [](T& t) { t.window->ShelfDock()->plusXButton->click(); }},
        {"background", boxes, none,
         [](T& t) { t.Find<ka::BackgroundDockWidget>()->environmentRadioButton->click(); }},
        {"lighting", boxes, none,
         [](T& t) {
             auto* dock = t.Find<ka::LightingEditorDockWidget>();
             // Relative to the present value, so that it differs from it. A slider stops at its
             // maximum, so there must be room above the starting value.
             dock->contrastSlider->setValue(dock->contrastSlider->value() + 20);
         },
         false},
        // Stored with the project, though no undo step holds them.
        {"lighting lock to camera", boxes, none,
         [](T& t) { t.Find<ka::LightingEditorDockWidget>()->lockToCameraCheckBox->click(); }, false},
        {"lighting revert", boxes,
         [](T& t) {
             // The shipped maps (copied once per run, by whichever case comes first).
             ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated"));
             auto* dock = t.Find<ka::LightingEditorDockWidget>();
             // The list is read again after the copy, or a dock made earlier would not offer
             // "Studio".
             dock->RefreshEnvironmentList();
             const int studio = dock->envComboBox->findText(QStringLiteral("Studio"));
             ASSERT_GE(studio, 0);
             dock->envComboBox->setCurrentIndex(studio);
             // Makes sure the choice reached the project, so that the revert has a named
             // environment to go back to.
             ASSERT_EQ(t.document->environmentName, QStringLiteral("Studio"));
             // The project is then saved with this raised contrast, so reverting to the map as
             // shipped is a change to it.
             dock->contrastSlider->setValue(dock->contrastSlider->value() + 20);
         },
         [](T& t) {
             ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
             t.Find<ka::LightingEditorDockWidget>()->revertButton->click();
         },
         false},
        {"lighting save as", boxes, none,
         [](T& t) {
             ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated"));
             // The dialog is answered by this function: it fills in the name and accepts. Without
             // the name field it rejects, and the check of the environment's name below then
             // fails.
             ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
                 auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"));
                 if (!name)
                     return int(QDialog::Rejected);
                 name->setText(QStringLiteral("Mine"));
                 dialog.accept();
                 return dialog.result();
             });
             t.Find<ka::LightingEditorDockWidget>()->saveAsButton->click();
             ASSERT_EQ(t.document->environmentName, QStringLiteral("Mine"));
         },
         false},
        {"ray-trace hide rear facing", boxes, none,
         [](T& t) {
             // The action is found by its text among the widget's children, so a changed text
             // makes the ASSERT below fail.
             QAction* hide = nullptr;
             for (QAction* action : t.Find<ka::LumoRenderWidget>()->findChildren<QAction*>())
                 if (action->text() == QLatin1String("Hide Rear Facing Labels and Displacement"))
                     hide = action;
             ASSERT_NE(hide, nullptr);
             hide->trigger();
         },
         false},
        {"label bend", [] {
             // The labelled box with a cutout layer added. The bend itself is typed in the edit,
             // after the label has been chosen as in the "label" case.
             ka::Model box = LabelledBox();
             box.labels[0].layers.append(ka::Layer(QStringLiteral("Cut"), ka::Layer::CutoutLayer));
             return QVector<ka::Model>{box};
         }(),
         [](T& t) {
             auto* dock = t.Find<ka::LabelDockWidget>("Label Setting");
             dock->raise();
             dock->labelComboBox->setFocus();
             QTest::keyClick(dock->labelComboBox, Qt::Key_End);
         },
         [](T& t) { TypeInto(t.Find<ka::LabelDockWidget>("Label Setting")->labelAngleSpinBox, QStringLiteral("20")); },
         false},
        {"animation camera turn", boxes,
         [](T& t) { QTest::mouseClick(t.Find<ka::AnimationDockWidget>()->Form().animateButton, Qt::LeftButton); },
         [](T& t) { QTest::mouseClick(t.Find<ka::AnimationDockWidget>()->Form().loopButton, Qt::LeftButton); },
         false},
        {"special effects", boxes,
         [](T& t) {
             // Opening the groups happens before the save, so nothing it changes is taken for the
             // edit.
             auto* dock = t.Find<ka::SFXDockWidget>();
             dock->show();
             for (ka::CollapsibleGroupBox* group : dock->findChildren<ka::CollapsibleGroupBox*>())
                 group->setChecked(true);
         },
         [](T& t) { t.Find<ka::SFXDockWidget>()->floorReflectionsCheckBox->click(); }},
        {"point editor save", boxes,
         [](T& t) { Q_EMIT t.document->editPoints({0}, {0}); },
         [](T& t) {
             // The signal in prepare has opened the editor, so it must be found here.
             auto* editor = t.window->findChild<ka::PointEditor*>();
             ASSERT_NE(editor, nullptr);
             // The vertices are moved 5 up in a copy. The project's own mesh is left for the
             // editor's Save to change.
             ka::Mesh moved = t.document->models[0].meshes[0];
             for (QVector3D& vertex : moved.vertices)
                 vertex += QVector3D(0, 5, 0);
             editor->ApplyMeshVertexTransform(moved, {}, editor->SelectionSets(), 0, 0.0f);
             editor->saveButton->click();
         }},
        {"UV editor update", [] {
             ka::Model box = Box(QStringLiteral("Mapped"));
             ka::testing::MapAFrontLabel(box);
             // Set after the helper, which has to have added the label first.
             box.labels[0].validNodes = {quint32(box.nodes[0].Id())};
             return QVector<ka::Model>{box};
         }(),
         [](T& t) { Q_EMIT t.document->editUVs(0, 0, 0, -1); },
         [](T& t) {
             ka::UVEditor* editor = t.window->CurrentUVEditor();
             ASSERT_NE(editor, nullptr);
             // Everything is selected, so that the rotation has something to turn; Update then
             // hands the result to the project.
             editor->Preview()->SelectAll();
             editor->on_rotateLeft90Button_clicked();
             editor->updateButton->click();
         },
         false},
    };

    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops answers and messages of the case before, so each case is counted for itself.
        ScriptedPrompts::Instance().Reset();
        Open(c.models);
        c.prepare(*this);
        // Also catches a failure inside Open or a step, which would otherwise return here as if
        // nothing had happened.
        if (HasFatalFailure())
            return;
        // The saved state: saved through the window.
        window->Form().actionSave->trigger();
        // The save must have cleared the mark, otherwise the mark seen after the edit would prove
        // nothing.
        ASSERT_FALSE(window->isWindowModified());
        // The reference for the edit and for the undo, taken after the save and before the edit.
        const QByteArray saved = Bytes();

        c.edit(*this);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(window->isWindowModified());
        // Taken before New, so that a cancelled New can be shown to have changed nothing.
        const QByteArray edited = Bytes();
        EXPECT_NE(edited, saved) << "the edit changes the project";

        // New asks; Cancel keeps the project as it is.
        auto& prompts = ScriptedPrompts::Instance();
        // The edit itself may have asked something, so only messages after this count belong to
        // New.
        const int asked = prompts.Messages().size();
        // Answers are used in the order they are queued. With unsaved lighting its question comes
        // first, so its No must stand before the Cancel meant for the project.
        if (Find<ka::LightingEditorDockWidget>()->HasUnsavedEdits())
            prompts.AnswerMessage(PromptButton::No); // the lighting environment's own question
        prompts.AnswerMessage(PromptButton::Cancel);
        window->Form().actionNew->trigger();
        // A row that did not ask says so and leaves the next rows to report for themselves.
        EXPECT_GT(prompts.Messages().size(), asked) << "New asked nothing";
        if (prompts.Messages().size() <= asked) {
            // The unused answers are thrown away, so they cannot answer a later question.
            prompts.Reset();
            continue;
        }
        // The last message is the project's own question, whether or not the lighting one came
        // before it.
        const ka::MessageRequest& question = prompts.Messages().last();
        EXPECT_EQ(question.title, QStringLiteral("New Project"));
        EXPECT_EQ(question.buttons, PromptButton::Save | PromptButton::Discard | PromptButton::Cancel);
        // The same document object and not merely an equal one: a cancelled New must not replace
        // it.
        EXPECT_EQ(window->CurrentDocument(), document);
        EXPECT_EQ(Bytes(), edited);
        EXPECT_TRUE(window->isWindowModified());

        if (c.undoStep) {
            // An edit may consist of several commands, so it undoes until the stack is back at the
            // saved point. canUndo ends the loop if that point is never reached.
            while (!stack()->isClean() && stack()->canUndo())
                stack()->undo();
            EXPECT_FALSE(window->isWindowModified()) << "undone back to the saved state";
            if (c.undone)
                c.undone(*this);
            EXPECT_EQ(Bytes(), saved);
            // Everything is redone and compared with the bytes taken right after the edit, which
            // shows that the commands work in both directions.
            while (stack()->canRedo())
                stack()->redo();
            EXPECT_TRUE(window->isWindowModified()) << "redone";
            EXPECT_EQ(Bytes(), edited) << "redone";
        }
        // Counts questions for which no answer was queued.
        EXPECT_EQ(prompts.Unexpected(), 0);
    }
    // The mark is taken off by hand, so that TearDown disposes of an unmodified window.
    window->setWindowModified(false);
}

// The question as the user sees it: the toolkit's message box with Save, Discard and Cancel, which
// Escape answers as Cancel.
TEST_F(UnsavedEditsTest, TheQuestionOffersSaveDiscardAndCancel)
{
    Open({Box(QStringLiteral("Left"))});
    // The scripted prompts are not used in this test: a real edit comes first, so that New has a
    // reason to ask.
    window->Form().actionTransform->trigger();
    SelectModel(0);
    TypeInto(Find<ka::TransformDockWidget>("Tranformation")->transXSpinBox, QStringLiteral("25"));
    ASSERT_TRUE(window->isWindowModified());
    ka::testing::KeepScreenshot(*window, QStringLiteral("modified-window.png"));

    QStringList buttons;
    QString text;
    {
        // The callback runs while the box is open. It notes the text and buttons and then closes
        // the box by key, which lets the trigger below return.
        ka::testing::ShownMessageBoxes shown([&](QMessageBox& box) {
            text = box.text();
            // Button texts can carry a mnemonic mark, so "&Save" is noted as "Save".
            for (QAbstractButton* button : box.buttons())
                buttons << button->text().remove(QLatin1Char('&'));
            ka::testing::KeepScreenshot(box, QStringLiteral("new-project-question.png"));
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        window->Form().actionNew->trigger();
    }
    // The order of the buttons differs between platforms, so the names are sorted before they are
    // compared.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Cancel", "Discard", "Save"}));
    EXPECT_TRUE(text.contains(QLatin1String("unsaved changes"))) << text.toStdString();
    EXPECT_EQ(window->CurrentDocument(), document) << "Escape is Cancel";
    EXPECT_TRUE(window->isWindowModified());
    window->setWindowModified(false);
}

// Return on the lighting editor's question about its unsaved edits keeps them: the toolkit's own
// box, with No as its default.
TEST_F(UnsavedEditsTest, ReturnOnTheLightingQuestionKeepsItsEdits)
{
    Open({Box(QStringLiteral("Left"))});
    auto* dock = Find<ka::LightingEditorDockWidget>();
    ASSERT_NE(dock, nullptr);
    dock->raise();
    // The editor must have an edit to lose, otherwise New in the dock would have nothing to ask
    // about.
    dock->contrastSlider->setValue(dock->contrastSlider->value() + 20);
    ASSERT_TRUE(dock->HasUnsavedEdits());
    // Slider, environment name and project bytes are noted before the question, and all three must
    // be the same after it.
    const int contrast = dock->contrastSlider->value();
    const QString name = document->environmentName;
    const QByteArray edited = Bytes();
    QStringList buttons;
    QString focused;
    {
        ka::testing::ShownMessageBoxes shown([&](QMessageBox& box) {
            for (QAbstractButton* button : box.buttons())
                buttons << button->text().remove(QLatin1Char('&'));
            // Without a default button the text stays empty, and the comparison with "No" fails.
            if (box.defaultButton())
                focused = box.defaultButton()->text().remove(QLatin1Char('&'));
            ka::testing::KeepScreenshot(box, QStringLiteral("lighting-loss-of-edits-question.png"));
            QTest::keyClick(&box, Qt::Key_Return);
        });
        dock->newButton->click();
        // Read while the watcher still exists. The list must hold this one title, so a second box
        // would fail the test.
        EXPECT_EQ(shown.Titles(), QStringList{QStringLiteral("Loss of edits warning")});
    }
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"No", "Yes"}));
    EXPECT_EQ(focused, QStringLiteral("No"));
    // The editor still counts its edits as unsaved: declining must neither store them nor drop
    // them.
    EXPECT_TRUE(dock->HasUnsavedEdits());
    EXPECT_EQ(dock->contrastSlider->value(), contrast);
    EXPECT_EQ(document->environmentName, name);
    EXPECT_EQ(Bytes(), edited) << "Return keeps the edited lighting";
    window->setWindowModified(false);
}

} // namespace
