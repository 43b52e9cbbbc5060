#include "common/SharedDataFolder.h"
#include "docks/TemplateDialogTable.h"
#include "artwork/LabelFrontPoint.h"
#include "artwork/PDFEditor.h"
#include "artwork/PdfTestWriter.h"
#include "common/AppGlobals.h"
#include "dialogs/DoubleSpinBox.h"
#include "docks/TemplateDockWidget.h"
#include "docks/ObjectDockWidget.h"
#include "docks/ObjectStandardItemModel.h"
#include "gl/OffscreenRenderer.h"
#include "scene/TimeLineFrame.h"
#include "document/Document.h"
#include "model/EditorLabelPacket.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "support/ModalDialogDriver.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"
#include "templates/SealedShrinkFixtures.h"
#include "ui_templateDW.h"
#include "view/TemplateFactory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>

#include <cmath>
#include <iostream>
#include <limits>
#include <memory>

namespace {

using ka::TemplateFactory;

QIcon BoxIcon(const QColor& colour)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(8, 8, 48, 48, colour);
    return QIcon(pixmap);
}

class TemplateDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        templates = ka::SharedDataFolder() + QStringLiteral("/Templates");
        QDir(templates).removeRecursively();
        QDir().mkpath(templates);
        document = QSharedPointer<ka::Document>::create(false);
        // The program's dialogs first, so a stand-in a case registers replaces them until TearDown.
        ka::RegisterTemplateDialogs();
    }

    void TearDown() override
    {
        // The program's own dialogs come back for the suites that follow.
        for (auto it = replaced.cbegin(); it != replaced.cend(); ++it) {
            if (it.value())
                TemplateFactory::Register(it.key(), it.value());
            else
                TemplateFactory::Unregister(it.key());
        }
        dock.reset();
        QDir(templates).removeRecursively();
    }

    // A template file whose metadata names kind and category (the file's own name may differ).
    void Write(const QString& relative, const QString& kind, const QString& category, const QColor& colour = Qt::red)
    {
        ka::Model model;
        model.metadata.name = kind;
        model.metadata.category = category;
        model.metadata.icon = BoxIcon(colour);
        const QString path = templates + relative;
        QDir().mkpath(QFileInfo(path).path());
        ka::SaveSingleObject(path, model);
    }

    void MakeDock()
    {
        dock = std::make_unique<ka::TemplateDockWidget>(document, QStringLiteral("Template Library"), nullptr);
    }

    QStringList Listed() const
    {
        QStringList texts;
        QListWidget* list = dock->Form().templateListWidget;
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->item(i)->text());
        return texts;
    }

    QStringList Categories() const
    {
        QStringList texts;
        for (int i = 0; i < dock->Form().catCombo->count(); ++i)
            texts.append(dock->Form().catCombo->itemText(i));
        return texts;
    }

    void Select(const QString& text)
    {
        QListWidget* list = dock->Form().templateListWidget;
        const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << qPrintable(text);
        list->setCurrentItem(items.first());
    }

    // Opens the selected kind as a double click does and, once its dialog runs, clicks "Add Model
    // to Scene". False when the dialog had no such button to click.
    bool AddThroughDialog()
    {
        return ka::testing::ClickAddModelOnDialog([this] { dock->on_templateListWidget_itemDoubleClicked(nullptr); });
    }

    // Registers a stand-in dialog for kind that records its request and closes at once.
    void Record(const QString& kind)
    {
        replaced.insert(kind, TemplateFactory::Find(kind));
        TemplateFactory::Register(kind, [this, kind](const ka::TemplateDialogRequest& request) {
            opened.append(kind);
            requests.append(request);
            auto* dialog = new QDialog(request.parent);
            QTimer::singleShot(0, dialog, &QDialog::reject);
            return dialog;
        });
    }

    // The PDF written into a temporary folder of its own; empty when it could not be written.
    static QString WritePdf(const QString& hint, const QString& name, const QByteArray& bytes)
    {
        const QString path = ka::testing::MakeTempFolder(hint) + QLatin1Char('/') + name;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
    }

    // The PDF editor on the document's labels, shown.
    std::unique_ptr<ka::PDFEditor> ShownEditor() const
    {
        ka::EditorLabelPacket packet(5, 0);
        document->FillLabelDataSet(packet, false);
        auto editor = std::make_unique<ka::PDFEditor>(document, packet, nullptr);
        editor->show();
        QCoreApplication::processEvents();
        return editor;
    }

    // Sends the editor's artwork to the document: the bounds of the label's first front artwork,
    // invalid when it has none.
    QRectF SentArtwork(ka::PDFEditor& editor, uint labelId) const
    {
        editor.SendArtworkToDocument();
        const ka::Label* label = document->LabelById(labelId);
        const ka::Layer* art = label ? label->ArtworkLayer() : nullptr;
        return art && !art->frontLayerArt.isEmpty() ? art->frontLayerArt[0].artBounds : QRectF();
    }

    // Makes the label's front tab current and opens the file on it with the open button; false
    // when the editor has no such tab.
    static bool OpenOnFrontTab(ka::PDFEditor& editor, uint labelId, const QString& path)
    {
        int tab = -1;
        for (int i = 0; i < editor.Tabs().size() && tab < 0; ++i)
            if (uint(editor.Tabs()[i].record.labelId) == labelId && !editor.Tabs()[i].isBack)
                tab = i;
        if (tab < 0)
            return false;
        editor.findChild<QTabWidget*>(QStringLiteral("labelTabWidget"))->setCurrentIndex(tab);
        ka::testing::ScriptedPrompts::Instance().AnswerFiles({path});
        editor.on_openButton_clicked();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return true;
    }

    QString templates;
    QSharedPointer<ka::Document> document;
    std::unique_ptr<ka::TemplateDockWidget> dock;
    QMap<QString, TemplateFactory::Creator> replaced;
    QStringList opened;
    QList<ka::TemplateDialogRequest> requests;
};

TEST_F(TemplateDockTest, ListsTheTemplateFilesByMetadataAndCategory)
{
    Write(QStringLiteral("/Groups/Display Tray.tpm"), QStringLiteral("Display Tray"), QStringLiteral("Groups"));
    Write(QStringLiteral("/Print/Magazine.tpm"), QStringLiteral("Magazine"), QStringLiteral("Print"));
    Write(QStringLiteral("/Print/Media Case.tpm"), QStringLiteral("Media Case"), QStringLiteral("Print"));
    // The same kind twice: one entry. A capital suffix and variant files are not listed.
    Write(QStringLiteral("/Groups/Pallet.tpm"), QStringLiteral("Pallet"), QStringLiteral("Groups"));
    Write(QStringLiteral("/Other/Pallet copy.tpm"), QStringLiteral("Pallet"), QStringLiteral("Groups"));
    Write(QStringLiteral("/Groups/Wrapper.TPM"), QStringLiteral("Wrapper (D1)"), QStringLiteral("Groups"));
    Write(QStringLiteral("/Groups/Wrapper 01.var"), QStringLiteral("Wrapper (D1)"), QStringLiteral("Groups"));
    // A category no folder is named after; a folder no metadata names; an unreadable file.
    Write(QStringLiteral("/Pillow.tpm"), QStringLiteral("Pillow"), QStringLiteral("Flexibles"));
    QDir().mkpath(templates + QStringLiteral("/Empty"));
    QFile broken(templates + QStringLiteral("/Groups/Broken.tpm"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a template");
    broken.close();
    // Files of retired kinds are removed.
    Write(QStringLiteral("/Carton/Box (Hinged).tpm"), QStringLiteral("Box (Hinged)"), QStringLiteral("Carton"));
    Write(QStringLiteral("/Groups/Shelf.tpm"), QStringLiteral("Shelf"), QStringLiteral("Groups"));

    MakeDock();
    EXPECT_FALSE(QFile::exists(templates + QStringLiteral("/Carton/Box (Hinged).tpm")));
    EXPECT_FALSE(QFile::exists(templates + QStringLiteral("/Groups/Shelf.tpm")));
    EXPECT_EQ(Listed(), (QStringList{"Display Tray", "Magazine", "Media Case", "Pallet", "Pillow"}));
    EXPECT_EQ(Categories(), (QStringList{"All Categories", "Carton", "Empty", "Groups", "Other", "Print"}));
    EXPECT_FALSE(dock->Form().templateListWidget->alternatingRowColors());
    const QIcon icon = dock->Form().templateListWidget->item(0)->icon();
    const QImage disabled = icon.pixmap(128, 142, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb centre = disabled.pixel(disabled.width() / 2, disabled.height() / 2);
    EXPECT_NEAR(qRed(centre), (11 * 255) / 32, 3) << "grey, premultiplied on the way";
    EXPECT_NEAR(qRed(centre), qBlue(centre), 1);
    EXPECT_EQ(qAlpha(centre), 63);

    dock->Form().catCombo->setCurrentText(QStringLiteral("Print"));
    EXPECT_EQ(Listed(), (QStringList{"Magazine", "Media Case"}));
    dock->Form().catCombo->setCurrentText(QStringLiteral("Empty"));
    EXPECT_TRUE(Listed().isEmpty());
    dock->Form().catCombo->setCurrentIndex(0);
    EXPECT_EQ(Listed().size(), 5);
    dock->resize(700, 360);
    dock->show();
    QCoreApplication::processEvents();
    EXPECT_GE(dock->Form().catCombo->width(), 100) << "the categories are readable";
    ka::testing::KeepScreenshot(*dock, QStringLiteral("template-dock.png"));
}

TEST_F(TemplateDockTest, EmptyFolderGivesAnEmptyListAndTheFolderCategories)
{
    QDir().mkpath(templates + QStringLiteral("/Groups"));
    QDir().mkpath(templates + QStringLiteral("/Carton"));
    MakeDock();
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_EQ(Categories(), (QStringList{"All Categories", "Carton", "Groups"}));
    dock->Form().catCombo->setCurrentIndex(2);
    dock->Form().catCombo->setCurrentIndex(0);
    EXPECT_TRUE(Listed().isEmpty());
    QDir(templates).removeRecursively();
    dock.reset();
    MakeDock();
    EXPECT_TRUE(QFileInfo(templates).isDir()) << "a missing templates folder is made";
}

TEST_F(TemplateDockTest, DoubleClickOpensTheKindThroughTheFactory)
{
    for (const char* kind : {"Display Tray", "Box (Shipper Vert)", "Box (Hinged)"})
        Write(QStringLiteral("/%1.tpm").arg(QLatin1String(kind)), QLatin1String(kind), QString());
    Record(QStringLiteral("Display Tray"));
    Record(QStringLiteral("Box (Shipper Vert)"));
    MakeDock();
    QListWidget* list = dock->Form().templateListWidget;

    list->clearSelection();
    dock->on_templateListWidget_itemDoubleClicked(nullptr);
    EXPECT_TRUE(opened.isEmpty()) << "nothing selected";

    Select(QStringLiteral("Box (Shipper Vert)"));
    dock->on_templateListWidget_itemDoubleClicked(nullptr);
    Select(QStringLiteral("Display Tray"));
    dock->on_templateListWidget_itemDoubleClicked(list->currentItem());
    ASSERT_EQ(opened, (QStringList{"Box (Shipper Vert)", "Display Tray"}));
    for (const ka::TemplateDialogRequest& request : qAsConst(requests)) {
        EXPECT_EQ(request.document, document);
        EXPECT_EQ(request.parent, dock.get());
        EXPECT_TRUE(request.templateData.isEmpty());
        EXPECT_EQ(request.modelIndex, -1);
    }
    const QSharedPointer<ka::Document> other = QSharedPointer<ka::Document>::create(false);
    dock->SetDocument(other);
    dock->on_templateListWidget_itemDoubleClicked(nullptr);
    EXPECT_EQ(requests.last().document, other);

    // Listed kinds without a dialog open nothing and say nothing.
    opened.clear();
    Select(QStringLiteral("Box (Hinged)"));
    dock->on_templateListWidget_itemDoubleClicked(nullptr);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(ka::testing::ScriptedPrompts::Instance().Messages().isEmpty());

    // A shown name that is not in the list of templates.
    list->addItem(QStringLiteral("Pallet"));
    Select(QStringLiteral("Pallet"));
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    dock->on_templateListWidget_itemDoubleClicked(nullptr);
    ASSERT_EQ(ka::testing::ScriptedPrompts::Instance().Messages().size(), 1);
    const ka::MessageRequest& message = ka::testing::ScriptedPrompts::Instance().Messages().first();
    EXPECT_EQ(message.title, QStringLiteral("Model Error"));
    EXPECT_EQ(message.text, QStringLiteral("Unable to find the selected template in the list of templates"));
    EXPECT_EQ(message.icon, ka::PromptIcon::Warning);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(TemplateDockTest, IconSizesAndDockingLimits)
{
    Write(QStringLiteral("/Pallet.tpm"), QStringLiteral("Pallet"), QString());
    QMainWindow window;
    dock = std::make_unique<ka::TemplateDockWidget>(document, QStringLiteral("Template Library"), &window);
    window.addDockWidget(Qt::BottomDockWidgetArea, dock.get());
    QListWidget* list = dock->Form().templateListWidget;
    EXPECT_EQ(list->iconSize(), QSize(128, 128));
    EXPECT_EQ(list->viewMode(), QListView::IconMode);
    dock->Form().smallIconButton->click();
    EXPECT_FALSE(dock->Form().largeIconButton->isChecked());
    EXPECT_EQ(list->iconSize(), QSize(48, 48));
    EXPECT_EQ(list->viewMode(), QListView::ListMode);
    dock->Form().largeIconButton->click();
    EXPECT_EQ(list->iconSize(), QSize(128, 128));
    EXPECT_EQ(list->viewMode(), QListView::IconMode);

    dock->setAllowedAreas(Qt::AllDockWidgetAreas);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock.get());
    EXPECT_EQ(dock->maximumWidth(), 280);
    EXPECT_EQ(dock->minimumSize(), QSize(100, 100));
    window.addDockWidget(Qt::BottomDockWidgetArea, dock.get());
    EXPECT_EQ(dock->maximumHeight(), 500);
    EXPECT_EQ(dock->minimumSize(), QSize(150, 230));
    window.removeDockWidget(dock.get());
    dock.reset();
}

// The shipped templates on a fresh profile, as the program installs them: every kind that has a
// dialog is listed under its own category with an icon of its own, and a double click opens it
// (the sealed shrink with a box selected, and with nothing selected says what to select).
TEST_F(TemplateDockTest, ListsAndOpensEveryKindWithADialog)
{
    ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
    MakeDock();
    dock->resize(900, 420);
    dock->show();
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(*dock, QStringLiteral("shipped-templates.png"));
    const QStringList listed = Listed();
    const QStringList categories = Categories();
    int box = -1;
    document->AddModel(ka::testing::BoxModel(QVector3D(100, 150, 60), QVector3D(0, 75, 0), Qt::white, Qt::black), &box);
    ASSERT_EQ(box, 0);
    const int models = document->models.size();

    QStringList withDialog;
    for (const QString& kind : TemplateFactory::KindNames()) {
        // The interior and fill opens on a drop onto its container only (see InteriorFillRegistration),
        // the bump displacement on a drop onto its sources (DisplacementRegistration).
        if (TemplateFactory::Find(kind) && kind != QLatin1String("Interior & Fill") &&
            kind != QLatin1String("Bump Displacement"))
            withDialog.append(kind);
    }
    EXPECT_TRUE(withDialog.contains(QStringLiteral("Carton Fold Up")));
    EXPECT_TRUE(withDialog.contains(QStringLiteral("Sealed Shrink")));
    EXPECT_TRUE(withDialog.contains(QStringLiteral("Shrink Film")));
    for (const QString& kind : qAsConst(withDialog)) {
        SCOPED_TRACE(qPrintable(kind));
        ASSERT_TRUE(listed.contains(kind));
        const ka::ModelMetaData& meta = dock->Templates()[kind];
        EXPECT_TRUE(categories.contains(meta.category)) << qPrintable(meta.category);
        EXPECT_FALSE(meta.icon.isNull());
        const bool sealed = kind == QLatin1String("Sealed Shrink");
        const bool wraps = sealed || kind == QLatin1String("Shrink Film");
        document->SetSelection(wraps ? QVector<uint>{uint(document->models[box].Id())} : QVector<uint>{}, {});
        Select(kind);
        // Closes the dialog once it runs modally (its construction may let events run first).
        QString opened;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&opened, &closer] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = QLatin1String(dialog->metaObject()->className());
                closer.stop();
                dialog->reject();
            }
        });
        closer.start(20);
        dock->on_templateListWidget_itemDoubleClicked(nullptr);
        EXPECT_TRUE(opened.startsWith(QLatin1String("ka::"))) << qPrintable(opened);
        if (sealed) {
            EXPECT_EQ(opened, QLatin1String("ka::SealedShrinkTemplate"));
        } else if (wraps) {
            EXPECT_EQ(opened, QLatin1String("ka::ShrinkTemplate"));
        }
    }
    EXPECT_EQ(document->models.size(), models) << "cancelled dialogs add nothing";
    EXPECT_TRUE(ka::testing::ScriptedPrompts::Instance().Messages().isEmpty());

    // The interior and fill goes into a container in the scene: the double click says how.
    ASSERT_TRUE(listed.contains(QStringLiteral("Interior & Fill")));
    Select(QStringLiteral("Interior & Fill"));
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    dock->on_templateListWidget_itemDoubleClicked(nullptr);
    ASSERT_EQ(ka::testing::ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ka::testing::ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Interior & Fill"));
    EXPECT_EQ(ka::testing::ScriptedPrompts::Instance().Messages()[0].text,
              QStringLiteral("Please select the model or mesh you would like to create an interior or fill for, then "
                             "drag the Interior & Fill template into the scene."));
    ka::testing::ScriptedPrompts::Instance().Reset();

    // So does the bump displacement, even with a model selected: it opens nothing from here.
    ASSERT_TRUE(listed.contains(QStringLiteral("Bump Displacement")));
    document->SetSelection(QVector<uint>{uint(document->models[box].Id())}, {});
    Select(QStringLiteral("Bump Displacement"));
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    dock->on_templateListWidget_itemDoubleClicked(nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(ka::testing::ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ka::testing::ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Bump Displacement"));
    EXPECT_EQ(ka::testing::ScriptedPrompts::Instance().Messages()[0].text,
              QStringLiteral("Please select a model, mesh or label you would like to create an bump displacement "
                             "for, then drag the Bump Displacement template into the scene."));
    ka::testing::ScriptedPrompts::Instance().Reset();

    // Without a selection the shrink templates say what they need and open nothing.
    document->SetSelection({}, {});
    const QString texts[] = {
        QStringLiteral("Please select one or more models you would like to place into the sealed shrink, then open "
                       "the sealed shrink template again."),
        QStringLiteral("Please select one or more models you would like to shrink on to, then open the shrink "
                       "template again.")};
    int asked = 0;
    for (const char* kind : {"Sealed Shrink", "Shrink Film"}) {
        Select(QLatin1String(kind));
        ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        dock->on_templateListWidget_itemDoubleClicked(nullptr);
        ASSERT_EQ(ka::testing::ScriptedPrompts::Instance().Messages().size(), asked + 1);
        EXPECT_EQ(ka::testing::ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("No Models Selected."));
        EXPECT_EQ(ka::testing::ScriptedPrompts::Instance().Messages().last().text, texts[asked]);
        ++asked;
    }
    EXPECT_EQ(document->models.size(), models);
}

// The user's path to a sealed shrink: a box selected, the template opened from the dock, its steps
// taken in the order the dialog enables them, the film added to the project. No corner of the box
// may stand outside the film the project gets.
TEST_F(TemplateDockTest, SealedShrinkFromTheDockEnclosesTheSelectedBox)
{
    ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
    MakeDock();
    const QVector3D size(16, 10, 16);
    int box = -1;
    document->AddModel(ka::testing::BoxModel(size, QVector3D(), Qt::white, Qt::black), &box);
    document->SetSelection(QVector<uint>{uint(document->models[box].Id())}, {});
    Select(QStringLiteral("Sealed Shrink"));

    // The dialog runs modally: the steps are taken once it is up.
    QStringList steps;
    const auto walk = [&steps](QDialog& shown) {
        QDialog* dialog = &shown;
        const auto button = [dialog](const char* name) {
            return dialog->findChild<QPushButton*>(QLatin1String(name));
        };
        const auto run = [](int passes) {
            for (int i = 0; i < passes; ++i)
                QCoreApplication::processEvents();
        };
        const auto take = [&steps, &button](const char* name) {
            QPushButton* b = button(name);
            if (!b || !b->isEnabled())
                return false;
            steps << QLatin1String(name);
            b->click();
            return true;
        };
        ka::testing::AnswerBagTooSmall(*qobject_cast<ka::SealedShrinkTemplate*>(dialog));
        if (!take("placeItemButton") || button("startShrinkButton")->isEnabled() || !take("deflateButton"))
            return dialog->reject();
        run(200);
        button("deflateButton")->click();
        run(2);
        if (!take("startShrinkButton"))
            return dialog->reject();
        run(200);
        button("startShrinkButton")->click();
        run(3);
        if (!take("addModelButton"))
            dialog->reject();
    };
    ka::testing::DriveModalDialog([this] { dock->on_templateListWidget_itemDoubleClicked(nullptr); }, walk);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("placeItemButton"), QStringLiteral("deflateButton"),
                                  QStringLiteral("startShrinkButton"), QStringLiteral("addModelButton")}));
    ASSERT_EQ(document->models.size(), 2);
    ka::Model& film = document->models.last();
    ASSERT_EQ(film.metadata.name, QStringLiteral("Sealed Shrink Film"));
    EXPECT_EQ(ka::testing::BoxCornersOutside(film, size, QVector3D()), QVector<float>(8, 0.0f));
}

// "Add Model to Scene" hands the new pack over selected, so the artwork opened next lands on it
// and not on the pack that was selected before.
TEST_F(TemplateDockTest, AddModelToSceneSelectsTheNewPack)
{
    ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
    MakeDock();
    int box = -1;
    document->AddModel(ka::testing::BoxModel(QVector3D(16, 10, 16), QVector3D(), Qt::white, Qt::black), &box);
    const uint boxId = uint(document->models[box].Id());
    document->SetSelection({boxId}, {});
    Select(QStringLiteral("Pillow"));

    ASSERT_TRUE(AddThroughDialog());
    ASSERT_EQ(document->models.size(), 2);
    const uint packId = uint(document->models.last().Id());
    ASSERT_NE(packId, boxId);
    EXPECT_EQ(document->Selection(), QVector<uint>{packId});
    int kind = ka::Document::NoObject, owner = -1, sub = -1;
    ASSERT_FALSE(document->Selection().isEmpty());
    document->FindObject(document->Selection().first(), &kind, &owner, &sub);
    EXPECT_EQ(owner, 1) << "the selection names the pack just added";
}

// A 60 mm page with a black circle of 50 mm across at its centre.
QByteArray CirclePdf()
{
    const double c = 60.0 / 25.4 * 72.0 / 2.0, r = 25.0 / 25.4 * 72.0, k = 0.5523 * r;
    const QString path = QStringLiteral(
                             "0 g %1 %2 m %3 %4 %5 %6 %2 %6 c %7 %6 %8 %4 %8 %2 c %8 %9 %7 %10 %2 %10 c %5 %10 %1 %9 %1 %2 c f")
                             .arg(c + r)
                             .arg(c)
                             .arg(c + r)
                             .arg(c + k)
                             .arg(c + k)
                             .arg(c + r)
                             .arg(c - k)
                             .arg(c - r)
                             .arg(c - k)
                             .arg(c - r);
    const QByteArray size = QByteArray::number(2.0 * c, 'f', 4);
    return ka::testing::OnePagePdf(path.toLatin1(), "<< >>", "[0 0 " + size + " " + size + "]");
}

// The surface a base-artwork label's millimetres name: texture set 0 of the label's faces spans
// the label, its top at v = 1.
class LabelSurface
{
public:
    /// filled: the bag as it is shown, or (false) laid flat as its artwork page is printed.
    LabelSurface(const ka::Model& model, int labelIndex, bool filled)
        : m_width(model.labels[labelIndex].width), m_height(model.labels[labelIndex].height)
    {
        m_triangles = ka::LabelTriangles(model, labelIndex, filled);
    }

    bool Empty() const { return m_triangles.isEmpty(); }

    /// The point of the surface at label millimetres (x across, y down), when the label reaches it.
    bool At(const QPointF& mm, QVector3D* point) const
    {
        const QVector2D q(float(mm.x() / m_width), float(1.0 - mm.y() / m_height));
        for (const ka::LabelTriangle& t : m_triangles) {
            const QVector2D e1 = t.uv[1] - t.uv[0], e2 = t.uv[2] - t.uv[0], d = q - t.uv[0];
            const float det = e1.x() * e2.y() - e1.y() * e2.x();
            if (std::abs(det) < 1e-12f)
                continue;
            const float b1 = (d.x() * e2.y() - d.y() * e2.x()) / det;
            const float b2 = (e1.x() * d.y() - e1.y() * d.x()) / det;
            if (b1 < -1e-5f || b2 < -1e-5f || b1 + b2 > 1.0f + 1e-5f)
                continue;
            *point = t.p[0] + b1 * (t.p[1] - t.p[0]) + b2 * (t.p[2] - t.p[0]);
            return true;
        }
        return false;
    }

    /// Length over the surface of the label line from a to b; negative when the label leaves the surface.
    double Length(const QPointF& a, const QPointF& b) const
    {
        constexpr int kSteps = 40;
        double length = 0.0;
        QVector3D last;
        for (int i = 0; i <= kSteps; ++i) {
            QVector3D p;
            if (!At(a + (b - a) * (double(i) / kSteps), &p))
                return -1.0;
            if (i > 0)
                length += double((p - last).length());
            last = p;
        }
        return length;
    }

private:
    double m_width;
    double m_height;
    QVector<ka::LabelTriangle> m_triangles;
};

// Every bag with an artwork page, added through its dialog: a circle opened in the PDF editor and
// moved to the middle of the bag's front stays round on the pack, as it does on a label of its own.
TEST_F(TemplateDockTest, ArtworkPlacedThroughThePdfEditorKeepsItsAspectOnEveryBag)
{
    ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
    const QString circle = WritePdf(QStringLiteral("bag-artwork"), QStringLiteral("circle.pdf"), CirclePdf());
    ASSERT_FALSE(circle.isEmpty());
    MakeDock();
    const char* kinds[] = {"Sachet", "Stand Up Pouch", "Gusseted Bag", "Quatro Gusseted Bag", "Paper Bag",
                           "Multi Wall Bag", "Diaper Bag", "SU Pouch (Tap)", "Pillow", "Flat Bottom Bag"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        document = QSharedPointer<ka::Document>::create(false);
        dock->SetDocument(document);
        Select(QLatin1String(kind));
        ASSERT_TRUE(AddThroughDialog());
        ASSERT_EQ(document->models.size(), 1);
        const ka::Model& bag = document->models[0];
        int labelIndex = -1;
        for (int i = 0; i < bag.labels.size() && labelIndex < 0; ++i)
            if (bag.labels[i].flags & ka::Label::BaseArtwork)
                labelIndex = i;
        ASSERT_GE(labelIndex, 0);
        const uint labelId = bag.labels[labelIndex].id;
        const LabelSurface shown(bag, labelIndex, true);
        const LabelSurface flat(bag, labelIndex, false);
        ASSERT_FALSE(flat.Empty());

        // The middle of the bag's front: the label point nearest the front of the bag's box.
        const ka::AABoundingBox box = bag.BoundingBox();
        QPointF front;
        {
            const ka::Label& label = bag.labels[labelIndex];
            float best = std::numeric_limits<float>::max();
            for (int y = 1; y < 100; ++y)
                for (int x = 1; x < 100; ++x) {
                    const QPointF mm(label.width * x / 100.0, label.height * y / 100.0);
                    QVector3D p;
                    if (!shown.At(mm, &p) || p.z() < box.Centre().z())
                        continue;
                    const float d = QVector2D(p.x() - box.Centre().x(), p.y() - box.Centre().y()).lengthSquared();
                    if (d < best) {
                        best = d;
                        front = mm;
                    }
                }
            ASSERT_LT(best, std::numeric_limits<float>::max());
        }

        const std::unique_ptr<ka::PDFEditor> opened = ShownEditor();
        ka::PDFEditor& editor = *opened;
        ASSERT_TRUE(OpenOnFrontTab(editor, labelId, circle));
        editor.findChild<ka::DoubleSpinBox*>(QStringLiteral("xPosSpinBox"))->SetMetricValue(front.x() - 30.0);
        editor.findChild<ka::DoubleSpinBox*>(QStringLiteral("yPosSpinBox"))->SetMetricValue(front.y() - 30.0);
        const QRectF bounds = SentArtwork(editor, labelId);
        ASSERT_TRUE(bounds.isValid()) << "the label carries the page";
        const ka::Label* label = document->LabelById(labelId);
        EXPECT_NEAR(bounds.width(), 50.0, 0.5) << "the circle's own size on the label";
        EXPECT_NEAR(bounds.height(), 50.0, 0.5);
        const QPointF c = bounds.center();
        // Measured on the bag laid flat: filling the generated bags pulls their film in across by
        // some per cent (their filled shapes are not made to keep lengths), which is no part of
        // how the artwork page lies on the film.
        const double across = flat.Length(QPointF(bounds.left(), c.y()), QPointF(bounds.right(), c.y()));
        const double down = flat.Length(QPointF(c.x(), bounds.top()), QPointF(c.x(), bounds.bottom()));
        ASSERT_GT(across, 0.0) << "the circle lies on the bag";
        ASSERT_GT(down, 0.0) << "the circle lies on the bag";
        std::cout << kind << ": label " << label->width << " x " << label->height << ", circle " << across
                  << " mm across, " << down << " mm down on the bag" << std::endl;
        EXPECT_NEAR(down / across, 1.0, 0.02) << across << " mm across, " << down << " mm down";
        ka::Model shownBag = document->models[0];
        ka::testing::KeepImage(ka::OffscreenRenderer::ModelPicture(shownBag, ka::TimeLineFrame(), 480, 480),
                               QLatin1String(kind) + QStringLiteral(".png"));
        editor.close();
        ka::AppGlobals::UndoStack()->clear();
    }
}

// A 40 mm square page of blue ink.
QByteArray BlueSquarePdf()
{
    const QByteArray side = QByteArray::number(40.0 / 25.4 * 72.0, 'f', 4);
    return ka::testing::OnePagePdf("0 0 1 rg 0 0 " + side + " " + side + " re f", "<< >>", "[0 0 " + side + " " + side + "]");
}

// How far blue stands above red and green at the middle of the picture, 0 to 255.
int BlueAtTheMiddle(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int sum = 0, n = 0;
    for (int y = image.height() / 2 - 2; y <= image.height() / 2 + 2; ++y)
        for (int x = image.width() / 2 - 2; x <= image.width() / 2 + 2; ++x, ++n) {
            const QRgb p = image.pixel(x, y);
            sum += qBlue(p) - (qRed(p) + qGreen(p)) / 2;
        }
    return sum / n;
}

// Pixels where blue stands more than 80 above red and green.
int BluePixels(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qBlue(p) - (qRed(p) + qGreen(p)) / 2 > 80 ? 1 : 0;
        }
    return count;
}

// Every bag, and a shrink sleeve round a box, added through its dialog: a page opened in the PDF
// editor with nothing selected lands on the pack's front panel, so the Front view shows its ink
// at the middle of the pack. Pillow: the same place after a pack was added and deleted first.
TEST_F(TemplateDockTest, ANewPageWithNothingSelectedShowsInTheFrontView)
{
    ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
    const QString page = WritePdf(QStringLiteral("front-page"), QStringLiteral("blue.pdf"), BlueSquarePdf());
    ASSERT_FALSE(page.isEmpty());
    MakeDock();
    const struct
    {
        const char* kind;
        bool sleeve; // round a box selected first
        bool history; // a pack added and deleted first
        // The multi wall bag's rear-flap layout moves its print along the film from where its
        // texture coordinates put it: its page lands on the front, right of the middle.
        bool middle;
    } cases[] = {{"Sachet", false, false, true},          {"Stand Up Pouch", false, false, true},
                 {"Gusseted Bag", false, false, true},    {"Quatro Gusseted Bag", false, false, true},
                 {"Paper Bag", false, false, true},       {"Multi Wall Bag", false, false, false},
                 {"Diaper Bag", false, false, true},      {"SU Pouch (Tap)", false, false, true},
                 {"Pillow", false, false, true},          {"Flat Bottom Bag", false, false, true},
                 {"Pillow", false, true, true},           {"Shrink Film", true, false, true}};
    QMap<QString, QRectF> placed;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.history ? " after a pack was added and deleted" : ""));
        document = QSharedPointer<ka::Document>::create(false);
        dock->SetDocument(document);
        if (c.history) {
            Select(QStringLiteral("Sachet"));
            ASSERT_TRUE(AddThroughDialog());
            ka::AppGlobals::UndoStack()->undo();
            ASSERT_TRUE(document->models.isEmpty());
        }
        if (c.sleeve) {
            int box = -1;
            document->AddModel(ka::testing::BoxModel(QVector3D(60, 100, 40), QVector3D(), Qt::white, Qt::black), &box);
            document->SetSelection({uint(document->models[box].Id())}, {});
        }
        Select(QLatin1String(c.kind));
        ASSERT_TRUE(AddThroughDialog());
        const int packIndex = document->models.size() - 1;
        ASSERT_GE(packIndex, 0);
        ASSERT_FALSE(document->models[packIndex].labels.isEmpty());
        const uint labelId = document->models[packIndex].labels[0].id;
        document->SetSelection({}, {});
        const std::unique_ptr<ka::PDFEditor> shown = ShownEditor();
        ka::PDFEditor& editor = *shown;
        ASSERT_TRUE(OpenOnFrontTab(editor, labelId, page));
        if (std::string(c.kind) == "Pillow")
            ka::testing::KeepScreenshot(editor, QStringLiteral("pdf-editor-%1.png").arg(c.history ? "pillow-after-history" : "pillow"));
        const QRectF bounds = SentArtwork(editor, labelId);
        ASSERT_TRUE(bounds.isValid()) << "the label carries the page";
        const ka::Label* label = document->LabelById(labelId);
        if (std::string(c.kind) == "Pillow")
            placed.insert(c.history ? QStringLiteral("history") : QStringLiteral("fresh"), bounds);

        // The Front view of the pack alone (a sleeve's box stands inside it).
        ka::Model pack = document->models[packIndex];
        const QImage front = ka::OffscreenRenderer::ModelPicture(pack, ka::TimeLineFrame(), 240, 240);
        ka::testing::KeepImage(front, QStringLiteral("%1%2.png").arg(QLatin1String(c.kind), c.history ? " after history" : ""));
        const QString where = QStringLiteral("page at (%1, %2) on a %3 x %4 mm sheet")
                                  .arg(bounds.x())
                                  .arg(bounds.y())
                                  .arg(double(label->width))
                                  .arg(double(label->height));
        if (c.middle)
            EXPECT_GT(BlueAtTheMiddle(front), 80) << qPrintable(where);
        else
            EXPECT_GT(BluePixels(front), 20) << "the Front view shows the page; " << qPrintable(where);
        editor.close();
        ka::AppGlobals::UndoStack()->clear();
    }
    ASSERT_EQ(placed.size(), 2);
    EXPECT_LE(QLineF(placed[QStringLiteral("fresh")].center(), placed[QStringLiteral("history")].center()).length(), 0.1)
        << "the scene's history moves the page";
}

// Two packs of one template, each added through its dialog: the PDF editor's tab of each label
// side names the pack as its row in the Object Editor does, and the label as the row below it, so
// no two packs' tabs read alike.
TEST_F(TemplateDockTest, PdfEditorTabsNameThePacksAsTheObjectEditorDoes)
{
    ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
    MakeDock();
    Select(QStringLiteral("Stand Up Pouch"));
    ASSERT_TRUE(AddThroughDialog());
    ASSERT_TRUE(AddThroughDialog());
    ASSERT_EQ(document->models.size(), 2);
    ka::ObjectDockWidget objects(document, QString(), nullptr);
    QCoreApplication::processEvents();
    // Each label's row text under its pack's row text, the "Model - " of the pack's row left out.
    QHash<uint, QString> expected;
    QStringList packRows;
    ka::ObjectStandardItemModel* rows = objects.ItemModel();
    ASSERT_EQ(rows->rowCount(), 2);
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QStandardItem* pack = rows->item(r);
        ASSERT_TRUE(pack->text().startsWith(QLatin1String("Model - "))) << qPrintable(pack->text());
        const QString packName = pack->text().mid(8);
        packRows.append(packName);
        for (int c = 0; c < pack->rowCount(); ++c) {
            const QStandardItem* child = pack->child(c);
            if (child->data(ka::ObjectRole::KindRole).toInt() == ka::LabelItem)
                expected.insert(child->data(ka::ObjectRole::IdRole).toUInt(), packName + QStringLiteral(" - ") + child->text());
        }
    }
    EXPECT_NE(packRows[0].toStdString(), packRows[1].toStdString()) << "the Object Editor tells the two packs apart";
    ASSERT_FALSE(expected.isEmpty());

    const std::unique_ptr<ka::PDFEditor> shown = ShownEditor();
    ka::PDFEditor& editor = *shown;
    editor.resize(1366, 700);
    QCoreApplication::processEvents();
    auto* tabs = editor.findChild<QTabWidget*>(QStringLiteral("labelTabWidget"));
    ASSERT_EQ(tabs->count(), editor.Tabs().size());
    QSet<QString> seen;
    for (int i = 0; i < tabs->count(); ++i) {
        const ka::PDFEditor::LabelTab& tab = editor.Tabs()[i];
        const QString want = expected.value(uint(tab.record.labelId)) +
                             (tab.isBack ? QStringLiteral(" - Back") : QString());
        EXPECT_EQ(tabs->tabText(i), want);
        EXPECT_FALSE(seen.contains(tabs->tabText(i))) << "two tabs read " << qPrintable(tabs->tabText(i));
        seen.insert(tabs->tabText(i));
    }
    EXPECT_EQ(tabs->currentIndex(), 0) << "the editor opens on the first tab";
    ka::testing::KeepScreenshot(editor, QStringLiteral("pdf-editor-tabs.png"));
    editor.close();
    ka::AppGlobals::UndoStack()->clear();
}

TEST_F(TemplateDockTest, KindNamesAndDisplayNames)
{
    EXPECT_EQ(TemplateFactory::KindNames().size(), 30);
    for (const QString& kind : TemplateFactory::KindNames()) {
        EXPECT_EQ(ka::TemplateDockWidget::DisplayName(kind), kind);
        EXPECT_EQ(ka::TemplateDockWidget::KindName(kind), kind);
    }
    EXPECT_EQ(ka::TemplateDockWidget::DisplayName(QStringLiteral("pillow")), QStringLiteral("pillow"));
    EXPECT_FALSE(TemplateFactory::Open(QStringLiteral("No Such Kind"), {}));
}

} // namespace
