#include "templates/ShapeSelector.h"

#include "common/AppGlobals.h"
#include "common/LibraryDrag.h"
#include "common/LibraryDragFormat.h"
#include "common/SharedDataFolder.h"
#include "dialogs/DoubleSpinBox.h"
#include "model/SingleObjectFile.h"
#include "templates/Shape.h"
#include "templates/ShapeIcon.h"
#include "templates/ShapeLibrary.h"
#include "templates/ShapeLibraryOwner.h"
#include "templates/ShapeListWidget.h"

#include "model/core/ArchiveTestUtil.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include "ui_spinner3DTemplateClass.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using ka::PromptButton;
using ka::Shape;
using ka::ShapeSelector;
using ka::testing::ScriptedPrompts;

QVector<QLineF> Rectangle(double w, double h)
{
    return {QLineF(w / 2, 0, w / 2, h / 2), QLineF(w / 2, h / 2, -w / 2, h / 2), QLineF(-w / 2, h / 2, -w / 2, -h / 2),
            QLineF(-w / 2, -h / 2, w / 2, -h / 2), QLineF(w / 2, -h / 2, w / 2, 0)};
}

// Writes a shape file at path holding a rectangle under the stored name.
void WriteShape(const QString& path, const QString& name, double w = 100, double h = 50)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    Shape shape;
    shape.name = name;
    shape.painterPath = Rectangle(w, h);
    ka::RenderShapeIcon(shape);
    ka::SaveSingleObject(path, shape, {}, 4);
}

using ka::testing::ReadFileBytes;
using ka::testing::WriteFileBytes;

QStringList ItemTexts(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

QListWidgetItem* Item(QListWidget& list, const QString& text)
{
    const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Clicks an item of the list where the user sees it.
void ClickItem(QListWidget& list, QListWidgetItem* item, bool doubleClick = false)
{
    const QPoint at = list.visualItemRect(item).center();
    // A widget double click in QTest is the second press only: the first click comes before it.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    if (doubleClick)
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

class ShapeLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScriptedPrompts::Instance().Reset();
        m_folder = ka::SharedDataFolder() + QStringLiteral("/Shapes");
        QDir(m_folder).removeRecursively();
    }
    void TearDown() override { QDir(m_folder).removeRecursively(); }

    QString m_folder;
};

TEST_F(ShapeLibraryTest, AMissingFolderIsCreatedAndListsNothing)
{
    ShapeSelector selector(nullptr);
    selector.show();
    EXPECT_TRUE(QFileInfo(m_folder).isDir());
    EXPECT_EQ(selector.shapesListWidget->count(), 0);
    EXPECT_FALSE(selector.selectButton->isEnabled());
    EXPECT_EQ(selector.windowTitle(), QStringLiteral("Shape Selector"));
    EXPECT_FALSE(selector.windowFlags() & Qt::WindowContextHelpButtonHint);
}

TEST_F(ShapeLibraryTest, TheScanListsLowerCaseShapesInSubfoldersOnceEach)
{
    WriteShape(m_folder + QStringLiteral("/box.shp"), QStringLiteral("box"));
    WriteShape(m_folder + QStringLiteral("/CAPS.SHP"), QStringLiteral("caps"));
    WriteShape(m_folder + QStringLiteral("/deep/er/sub.shp"), QStringLiteral("sub"), 30, 30);
    // Two files storing one name give one item.
    WriteShape(m_folder + QStringLiteral("/twin1.shp"), QStringLiteral("twin"));
    WriteShape(m_folder + QStringLiteral("/deep/twin2.shp"), QStringLiteral("twin"));
    // A damaged file is left out; the others are still listed.
    const QByteArray whole = ReadFileBytes(m_folder + QStringLiteral("/box.shp"));
    ASSERT_TRUE(WriteFileBytes(m_folder + QStringLiteral("/truncated.shp"), whole.left(whole.size() / 2)));
    ASSERT_TRUE(WriteFileBytes(m_folder + QStringLiteral("/noise.shp"), QByteArray(300, '\x7f')));
    // A link back to the library's own folder (and one to itself) must not make the scan go round forever.
    ASSERT_TRUE(QFile::link(m_folder, m_folder + QStringLiteral("/deep/loop")));
    ASSERT_TRUE(QFile::link(m_folder + QStringLiteral("/self"), m_folder + QStringLiteral("/self")));

    ShapeSelector selector(nullptr);
    selector.show();
    QListWidget& list = *selector.shapesListWidget;
    EXPECT_EQ(ItemTexts(list), (QStringList{"box", "sub", "twin"}));
    QListWidgetItem* box = Item(list, QStringLiteral("box"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->toolTip(), QStringLiteral("Size: 100x50\nPoints: 5"));
    EXPECT_FALSE(box->icon().isNull());

    ClickItem(list, Item(list, QStringLiteral("sub")));
    EXPECT_TRUE(selector.selectButton->isEnabled());
    EXPECT_EQ(selector.SelectedShapeName, QStringLiteral("sub"));
    EXPECT_EQ(selector.SelectedShapePath, m_folder + QStringLiteral("/deep/er/sub.shp"));

    // A double click picks the item and closes the dialog with it.
    ClickItem(list, box, true);
    EXPECT_EQ(selector.result(), QDialog::Accepted);
    EXPECT_FALSE(selector.isVisible());
    EXPECT_EQ(selector.SelectedShapeName, QStringLiteral("box"));
    EXPECT_EQ(selector.SelectedShapePath, m_folder + QStringLiteral("/box.shp"));
}

TEST_F(ShapeLibraryTest, DeletionRemovesOnlyTheListedFile)
{
    auto& prompts = ScriptedPrompts::Instance();
    WriteShape(m_folder + QStringLiteral("/keep.shp"), QStringLiteral("keep"));
    WriteShape(m_folder + QStringLiteral("/deep/sub.shp"), QStringLiteral("sub"));
    // A shared file whose stored name climbs out of the library, with files where that name leads.
    WriteShape(m_folder + QStringLiteral("/stray.shp"), QStringLiteral("../../Materials/x"));
    const QString outside = QDir::cleanPath(m_folder + QStringLiteral("/../../Materials/x.shp"));
    const QString beside = ka::SharedDataFolder() + QStringLiteral("/Materials/x.shp");
    QDir().mkpath(QFileInfo(outside).absolutePath());
    QDir().mkpath(QFileInfo(beside).absolutePath());
    ASSERT_TRUE(WriteFileBytes(outside, "not a library file"));
    ASSERT_TRUE(WriteFileBytes(beside, "not a library file either"));

    ShapeSelector selector(nullptr);
    selector.show();
    QListWidget& list = *selector.shapesListWidget;
    ASSERT_EQ(list.count(), 3);

    ClickItem(list, Item(list, QStringLiteral("sub")));
    prompts.AnswerMessage(PromptButton::No);
    QTest::mouseClick(selector.removeShapeButton, Qt::LeftButton);
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Shape Deletion Warning"));
    EXPECT_EQ(prompts.Messages()[0].text,
              QStringLiteral("Are you sure you want to delete the selected 1 shapes? This action cannot be undone."));
    EXPECT_EQ(list.count(), 3);
    EXPECT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("/deep/sub.shp")));

    prompts.AnswerMessage(PromptButton::Yes);
    QTest::mouseClick(selector.removeShapeButton, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("/deep/sub.shp")));
    EXPECT_EQ(ItemTexts(list), (QStringList{"../../Materials/x", "keep"}));

    ClickItem(list, Item(list, QStringLiteral("../../Materials/x")));
    prompts.AnswerMessage(PromptButton::Yes);
    QTest::mouseClick(selector.removeShapeButton, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("/stray.shp")));
    EXPECT_EQ(ReadFileBytes(outside), QByteArray("not a library file"));
    EXPECT_EQ(ReadFileBytes(beside), QByteArray("not a library file either"));
    EXPECT_EQ(ItemTexts(list), QStringList{"keep"});
    EXPECT_EQ(prompts.Messages().size(), 3) << "no deletion error was shown";
    EXPECT_FALSE(selector.selectButton->isEnabled());
    QFile::remove(outside);
}

// Five library shapes as the user imports them: CF2 drawings chosen through the add button.
TEST_F(ShapeLibraryTest, ImportedDrawingsAppearInTheList)
{
    auto& prompts = ScriptedPrompts::Instance();
    auto cf2 = [](const QString& name, const QVector<QPointF>& corners) {
        QStringList records = {"MAIN,m", "UM"};
        for (int i = 0; i < corners.size(); ++i) {
            const QPointF a = corners[i], b = corners[(i + 1) % corners.size()];
            records << QStringLiteral("L,1,1,0,%1,%2,%3,%4,0,0").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y());
        }
        records << "END";
        return ka::testing::WriteTempFile(name, (records.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
    };
    QVector<QPointF> hexagon, star;
    for (int i = 0; i < 6; ++i)
        hexagon << QPointF(40 * std::cos(i * M_PI / 3), 40 * std::sin(i * M_PI / 3));
    for (int i = 0; i < 10; ++i)
        star << QPointF((i % 2 ? 18 : 45) * std::cos(i * M_PI / 5 + M_PI / 2), (i % 2 ? 18 : 45) * std::sin(i * M_PI / 5 + M_PI / 2));
    const QStringList files = {cf2(QStringLiteral("Label Panel.cf2"), {{0, 0}, {100, 0}, {100, 50}, {0, 50}}),
                               cf2(QStringLiteral("wedge.cf2"), {{0, 0}, {60, 0}, {0, 80}}),
                               cf2(QStringLiteral("corner.cf2"), {{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 60}, {0, 60}}),
                               cf2(QStringLiteral("hexagon.cf2"), hexagon), cf2(QStringLiteral("star.cf2"), star)};
    ShapeSelector selector(nullptr);
    selector.show();
    prompts.AnswerFiles(files + QStringList{QString(), QStringLiteral("/nowhere/picture.png")});
    QTest::mouseClick(selector.addShapeButton, Qt::LeftButton);
    ASSERT_EQ(prompts.FileRequests().size(), 1);
    EXPECT_EQ(prompts.FileRequests()[0].caption, QStringLiteral("Import DXF Shape Data"));
    EXPECT_EQ(prompts.FileRequests()[0].filter, QStringLiteral("Line Data Files (*.dxf *.cf2)"));
    EXPECT_TRUE(prompts.Messages().isEmpty());
    EXPECT_EQ(ItemTexts(*selector.shapesListWidget), (QStringList{"Label Panel", "corner", "hexagon", "star", "wedge"}));
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("Spinner3DTemplate/lastimportfolder")).toString(),
              QFileInfo(files.first()).absolutePath());
    EXPECT_EQ(Item(*selector.shapesListWidget, QStringLiteral("Label Panel"))->toolTip(),
              QStringLiteral("Size: 100x50\nPoints: 5"));
    // The next import starts where the last one was chosen from.
    prompts.AnswerFiles({});
    QTest::mouseClick(selector.addShapeButton, Qt::LeftButton);
    EXPECT_EQ(prompts.FileRequests()[1].directory, QFileInfo(files.first()).absolutePath());

    ClickItem(*selector.shapesListWidget, Item(*selector.shapesListWidget, QStringLiteral("hexagon")));
    ka::testing::KeepScreenshot(selector, QStringLiteral("selector.png"));
    QTest::mouseClick(selector.cancelButton, Qt::LeftButton);
    EXPECT_FALSE(selector.isVisible());
    EXPECT_EQ(selector.result(), QDialog::Rejected);
}

// The modeller as the list sees it: a window whose library the drag reads.
class ModellerOwner : public QWidget, public ka::ShapeLibraryOwner
{
public:
    bool FindLibraryShape(const QString& name, Shape& shape) const override
    {
        if (!library.contains(name))
            return false;
        shape = library.value(name);
        return true;
    }
    QMap<QString, Shape> library;
};

class ShapeDragTest : public ShapeLibraryTest
{
protected:
    void SetUp() override
    {
        ShapeLibraryTest::SetUp();
        m_previous = ka::LibraryDrag::SetRunner([this](QDrag& drag) {
            ++m_drags;
            m_text = drag.mimeData()->text();
            m_libraryFormat = drag.mimeData()->hasFormat(QLatin1String(ka::kLibraryItemMimeType));
            m_pixmap = drag.pixmap().size();
            m_source = drag.source();
        });
    }
    void TearDown() override
    {
        ka::LibraryDrag::SetRunner(m_previous);
        ShapeLibraryTest::TearDown();
    }

    // Presses on the item and moves the mouse by distance with the left button held.
    static void PressAndMove(ShapeListWidget& list, QListWidgetItem* item, int distance, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint at = list.visualItemRect(item).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, button, button, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &press);
        QMouseEvent move(QEvent::MouseMove, at + QPoint(distance, 0), Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, at + QPoint(distance, 0), button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &release);
    }

    ka::LibraryDrag::Runner m_previous;
    int m_drags = 0;
    QString m_text;
    bool m_libraryFormat = true;
    QSize m_pixmap;
    QObject* m_source = nullptr;
};

TEST_F(ShapeDragTest, AModellerOwnedListDragsTheShapesFile)
{
    const QString file = m_folder + QStringLiteral("/deep/panel.shp");
    WriteShape(file, QStringLiteral("Panel"));
    ModellerOwner owner;
    ka::LoadShapeFolder(ka::ShapesFolder(), owner.library);
    ASSERT_TRUE(owner.library.contains(QStringLiteral("Panel")));
    auto* list = new ShapeListWidget(&owner);
    EXPECT_EQ(list->Owner(), &owner);
    owner.resize(400, 300);
    list->resize(400, 300);
    for (const Shape& shape : owner.library)
        list->addItem(new QListWidgetItem(shape.icon, shape.name));
    owner.show();
    QListWidgetItem* item = list->item(0);
    const int distance = QApplication::startDragDistance();

    PressAndMove(*list, item, distance - 1);
    EXPECT_EQ(m_drags, 0) << "a move shorter than the start-drag distance starts nothing";
    PressAndMove(*list, item, distance, Qt::RightButton);
    EXPECT_EQ(m_drags, 0) << "only the left button drags";
    PressAndMove(*list, item, distance);
    ASSERT_EQ(m_drags, 1);
    EXPECT_EQ(m_text, QStringLiteral("Shape000::") + file);
    EXPECT_FALSE(m_libraryFormat);
    EXPECT_EQ(m_source, list);
    // The 75 x 75 thumbnail drawn into the drag picture's 64 x 71.
    EXPECT_FALSE(m_pixmap.isEmpty());
    EXPECT_TRUE(m_pixmap.width() <= 64 && m_pixmap.height() <= 71);

    // Without its file, or unknown to the owner's library, the shape starts no drag.
    QFile::remove(file);
    PressAndMove(*list, item, distance);
    EXPECT_EQ(m_drags, 1);
    WriteShape(file, QStringLiteral("Panel"));
    owner.library.clear();
    PressAndMove(*list, item, distance);
    EXPECT_EQ(m_drags, 1);
}

TEST_F(ShapeDragTest, TheDragRunsWithTheMoveActionOnly)
{
    const QString file = m_folder + QStringLiteral("/panel.shp");
    WriteShape(file, QStringLiteral("Panel"));
    ModellerOwner owner;
    ka::LoadShapeFolder(ka::ShapesFolder(), owner.library);
    auto* list = new ShapeListWidget(&owner);
    list->resize(300, 200);
    list->addItem(new QListWidgetItem(owner.library.first().icon, QStringLiteral("Panel")));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // The program's own runner: the drag's loop runs until the timer, inside it, cancels it.
    ka::LibraryDrag::SetRunner({});
    Qt::DropActions offered;
    QString text;
    QTimer::singleShot(200, list, [&]() {
        if (QDrag* drag = list->findChild<QDrag*>()) {
            offered = drag->supportedActions();
            text = drag->mimeData()->text();
        }
        QDrag::cancel();
    });
    PressAndMove(*list, list->item(0), QApplication::startDragDistance() + 2);
    EXPECT_EQ(offered, Qt::DropActions(Qt::MoveAction));
    EXPECT_EQ(text, QStringLiteral("Shape000::") + file);
}

TEST_F(ShapeDragTest, TheSelectorsListStartsNoDrag)
{
    WriteShape(m_folder + QStringLiteral("/panel.shp"), QStringLiteral("panel"));
    ShapeSelector selector(nullptr);
    selector.show();
    ShapeListWidget& list = *selector.shapesListWidget;
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.Owner(), &selector);
    PressAndMove(list, list.item(0), QApplication::startDragDistance() * 3);
    EXPECT_EQ(m_drags, 0);
}

TEST_F(ShapeDragTest, TheDropCheckRefusesFilesOutsideTheLibrary)
{
    const QString folder = ka::ShapesFolder();
    const QString inside = folder + QStringLiteral("/in.shp");
    WriteShape(inside, QStringLiteral("in"));
    const QString outside = ka::testing::MakeTempFolder(QStringLiteral("elsewhere")) + QStringLiteral("/out.shp");
    WriteShape(outside, QStringLiteral("out"));
    const QString climbing = folder + QStringLiteral("/../") + QFileInfo(outside).absoluteDir().dirName();
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/linked.shp")));
    ShapeListWidget list;
    QObject stranger;
    struct Case
    {
        QString text;
        const QObject* source;
        QString accepted;
    };
    const Case cases[] = {
        {QStringLiteral("Shape000::") + inside, &list, inside},
        {QStringLiteral("Shape000::") + inside, nullptr, inside},
        {QStringLiteral("Shape000::") + inside, &stranger, inside},
        {QStringLiteral("Shape000::") + outside, &list, outside},
        {QStringLiteral("Shape000::") + outside, nullptr, QString()},
        {QStringLiteral("Shape000::") + folder + QStringLiteral("/../../") + outside, nullptr, QString()},
        {QStringLiteral("Shape000::") + folder + QStringLiteral("/linked.shp"), nullptr, QString()},
        {QStringLiteral("Shape000::") + climbing + QStringLiteral("/out.shp"), nullptr, QString()},
        {QStringLiteral("Shape000::") + folder + QStringLiteral("/missing.shp"), &list, QString()},
        {QStringLiteral("Material::") + inside, &list, QString()},
        {QStringLiteral("Shape000::") + folder, nullptr, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QMimeData data;
        data.setText(c.text);
        EXPECT_EQ(ka::AcceptedShapeDropPath(&data, c.source, folder), c.accepted);
    }
    EXPECT_TRUE(ka::AcceptedShapeDropPath(nullptr, &list, folder).isEmpty());
}

class ModellerFormTest : public ::testing::Test
{
protected:
    void TearDown() override { ka::AppGlobals::Settings()->remove(QStringLiteral("Preferences/systemUnits")); }
};

TEST_F(ModellerFormTest, SetUpGivesThePartsStartingState)
{
    for (int units : {0, 1}) {
        SCOPED_TRACE(units);
        ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), units);
        QDialog dialog;
        Ui_spinner3DTemplateClass ui;
        ui.setupUi(&dialog);
        EXPECT_EQ(dialog.objectName(), QStringLiteral("spinner3DTemplateClass"));
        EXPECT_EQ(dialog.size(), QSize(1652, 979));
        EXPECT_EQ(dialog.minimumSize(), QSize(1000, 706));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Shape Modeller Template"));
        EXPECT_EQ(ui.viewsTabWidget->currentWidget(), ui.frontTab);
        EXPECT_EQ(ui.viewsTabWidget->tabText(0), QStringLiteral("Front"));
        EXPECT_EQ(ui.viewsTabWidget->tabText(2), QStringLiteral("Top"));
        EXPECT_TRUE(ui.viewsTabWidget->acceptDrops());

        const QList<QPushButton*> checkedTools = {ui.addPointButton, ui.lineButton, ui.editScaleButton};
        for (QPushButton* b : {ui.selectButton, ui.zoomButton, ui.zoomAreaButton, ui.panButton, ui.addPointButton,
                               ui.removeButton, ui.lineButton, ui.arcButton, ui.arcByWidthButton, ui.arcByDepthButton,
                               ui.arcParallelButton, ui.splitMeshButton, ui.editShapeButton, ui.editScaleButton,
                               ui.editMoveButton, ui.linkButton, ui.smallerIncrementsButton}) {
            EXPECT_TRUE(b->isCheckable()) << b->objectName().toStdString();
            EXPECT_EQ(b->isChecked(), checkedTools.contains(b)) << b->objectName().toStdString();
        }
        EXPECT_FALSE(ui.delButton->isEnabled());
        EXPECT_TRUE(ui.undoButton->isEnabled());
        // Every icon the form names is compiled in.
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
            if (b->text().isEmpty()) {
                EXPECT_FALSE(b->icon().pixmap(16, 16).isNull()) << b->objectName().toStdString();
            }
        }
        EXPECT_FALSE(ui.actionSelect->icon().pixmap(16, 16).isNull());

        EXPECT_EQ(ui.smoothingComboBox->currentText(), QStringLiteral("Never"));
        EXPECT_EQ(ui.smoothingComboBox->count(), 3);
        EXPECT_EQ(ui.smoothingComboBox->itemText(2), QStringLiteral("Final Model Only"));
        EXPECT_EQ(ui.selectShapeCombo->currentText(), QStringLiteral("Model1"));

        EXPECT_EQ(ui.divisionsSpinBox->value(), 4);
        EXPECT_EQ(ui.divisionsSpinBox->minimum(), 4);
        EXPECT_EQ(ui.divisionsSpinBox->maximum(), 1000);
        EXPECT_EQ(ui.divisionsSpinBox->singleStep(), 10);
        EXPECT_EQ(ui.arcDivisionsSpinBox->value(), 5);
        EXPECT_EQ(ui.arcDivisionsSpinBox->minimum(), 2);
        EXPECT_EQ(ui.arcDivisionsSpinBox->maximum(), 50);
        // The angles are no lengths: plain boxes that no unit setting converts.
        for (QDoubleSpinBox* angle : {ui.smoothAngleSpinBox, ui.rotationSpinBox}) {
            EXPECT_EQ(qobject_cast<ka::DoubleSpinBox*>(angle), nullptr) << angle->objectName().toStdString();
            EXPECT_EQ(angle->decimals(), 1);
            EXPECT_TRUE(angle->suffix().isEmpty());
        }
        EXPECT_EQ(ui.smoothAngleSpinBox->value(), 65.0);
        EXPECT_EQ(ui.smoothAngleSpinBox->minimum(), 1.0);
        EXPECT_EQ(ui.smoothAngleSpinBox->maximum(), 180.0);
        EXPECT_EQ(ui.rotationSpinBox->minimum(), -90.0);
        EXPECT_EQ(ui.rotationSpinBox->maximum(), 90.0);
        ui.rotationSpinBox->setValue(30.0);
        EXPECT_EQ(ui.rotationSpinBox->value(), 30.0);
        for (QDoubleSpinBox* length : {static_cast<QDoubleSpinBox*>(ui.xPosSpinBox), static_cast<QDoubleSpinBox*>(ui.yPosSpinBox),
                                       static_cast<QDoubleSpinBox*>(ui.widthSpinBox), static_cast<QDoubleSpinBox*>(ui.depthSpinBox),
                                       static_cast<QDoubleSpinBox*>(ui.lineLengthSpinBox)})
            EXPECT_NE(qobject_cast<ka::DoubleSpinBox*>(length), nullptr) << length->objectName().toStdString();
        EXPECT_EQ(ui.widthSpinBox->minimum(), 0.0);
        EXPECT_EQ(ui.xPosSpinBox->minimum(), -10000.0);
        EXPECT_EQ(ui.radiusSpinBox->minimum(), -10000.0);
        for (QAbstractSpinBox* box : dialog.findChildren<QAbstractSpinBox*>())
            EXPECT_FALSE(box->keyboardTracking()) << box->objectName().toStdString();

        ShapeListWidget* shapes = ui.shapesListWidget;
        EXPECT_EQ(shapes->dragDropMode(), QAbstractItemView::NoDragDrop);
        EXPECT_EQ(shapes->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_EQ(shapes->viewMode(), QListView::IconMode);
        EXPECT_EQ(shapes->iconSize(), QSize(80, 80));
        EXPECT_TRUE(shapes->isSortingEnabled());
        EXPECT_EQ(shapes->Owner(), ui.shapesGroup);
        EXPECT_EQ(ui.splitter->orientation(), Qt::Vertical);
        EXPECT_EQ(ui.previewProgressBar->value(), 24);
    }
}

TEST_F(ModellerFormTest, CancelClosesTheDialogAndAddModelClosesNothing)
{
    QDialog dialog;
    Ui_spinner3DTemplateClass ui;
    ui.setupUi(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ka::testing::KeepScreenshot(dialog, QStringLiteral("modeller-form.png"));
    QTest::mouseClick(ui.addModelButton, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(ui.cancelButton, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
