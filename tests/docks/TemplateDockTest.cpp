#include "common/SharedDataFolder.h"
#include "docks/TemplateDialogTable.h"
#include "docks/TemplateDockWidget.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"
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
#include <QTimer>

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

    // The dialog runs modally: the steps are taken from a timer once it is up.
    QStringList steps;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&driver, &steps] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        driver.stop();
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
    });
    driver.start(20);
    dock->on_templateListWidget_itemDoubleClicked(nullptr);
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

    bool clicked = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&driver, &clicked] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        driver.stop();
        QPushButton* add = dialog->findChild<QPushButton*>(QStringLiteral("addModelButton"));
        if (!add || !add->isEnabled())
            return dialog->reject();
        clicked = true;
        add->click();
    });
    driver.start(20);
    dock->on_templateListWidget_itemDoubleClicked(nullptr);
    ASSERT_TRUE(clicked);
    ASSERT_EQ(document->models.size(), 2);
    const uint packId = uint(document->models.last().Id());
    ASSERT_NE(packId, boxId);
    EXPECT_EQ(document->Selection(), QVector<uint>{packId});
    int kind = ka::Document::NoObject, owner = -1, sub = -1;
    ASSERT_FALSE(document->Selection().isEmpty());
    document->FindObject(document->Selection().first(), &kind, &owner, &sub);
    EXPECT_EQ(owner, 1) << "the selection names the pack just added";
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
