#include "common/AppSettings.h"
#include "common/LibraryDrag.h"
#include "common/LibraryDragFormat.h"
#include "common/SharedDataFolder.h"
#include "common/ZUNOShapeDropEvent.h"
#include "docks/MaterialDockWidget.h"
#include "docks/MaterialListWidget.h"
#include "docks/ModelLibraryDockWidget.h"
#include "docks/ModelListWidget.h"
#include "docks/ObjectDockFixtures.h"
#include "docks/TemplateDockWidget.h"
#include "docks/TemplateListWidget.h"
#include "document/DocumentTestUtil.h"
#include "model/Material.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "ui_materialDW.h"
#include "ui_modelLibDW.h"
#include "ui_templateDW.h"

#include <gtest/gtest.h>

#include <ctime>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTranslator>
#include <QUndoStack>

#include <iostream>
#include <memory>

#include <unistd.h>

namespace {

using ka::testing::ScriptedPrompts;

QIcon Swatch(const QColor& colour)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setBrush(colour);
    painter.drawEllipse(4, 4, 56, 56);
    return QIcon(pixmap);
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What one started drag carried.
struct SeenDrag
{
    QString text;
    QStringList formats;
    QByteArray libraryPayload;
    QSize pixmap;
    QPoint hotSpot;
};

class LibraryDocksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shared = ka::SharedDataFolder();
        for (const char* folder : {"/Materials", "/Models", "/Templates"})
            QDir(shared + QLatin1String(folder)).removeRecursively();
        altMaterials = ka::testing::MakeTempFolder(QStringLiteral("AltMaterials"));
        altModels = ka::testing::MakeTempFolder(QStringLiteral("AltModels"));
        ka::AppSettings settings;
        settings.remove(QStringLiteral("Preferences/AltMaterialPath"));
        settings.remove(QStringLiteral("Preferences/AltModelPath"));
        settings.remove(QStringLiteral("ModelLibrary/lastCategory"));
        document = ka::testing::DocumentWith({ka::testing::BottleModel(), ka::testing::LabelledModel()});
        statuses = std::make_unique<QSignalSpy>(document.data(), &ka::Document::updateStatus);
        previousRunner = ka::LibraryDrag::SetRunner([this](QDrag& drag) {
            const QMimeData* data = drag.mimeData();
            drags.append({data->text(), data->formats(), data->data(QLatin1String(ka::kLibraryItemMimeType)),
                          drag.pixmap().size(), drag.hotSpot()});
        });
        ka::AppGlobals::UndoStack()->clear();
    }

    void TearDown() override
    {
        materialDock.reset();
        modelDock.reset();
        ka::LibraryDrag::SetRunner(previousRunner);
        ka::AppGlobals::UndoStack()->clear();
    }

    QString WriteMaterial(const QString& root, const QString& relative, const QString& name, const QString& category,
                          const QColor& colour = Qt::yellow)
    {
        ka::Material material(false, false);
        material.SetName(name);
        material.SetCategory(category);
        material.SetIcon(Swatch(colour));
        const QString path = root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        ka::SaveSingleObject(path, material);
        return path;
    }

    QString WriteModel(const QString& root, const QString& relative, const QString& name, const QString& category,
                       int payloadVertices = 0)
    {
        ka::Model model = ka::testing::BottleModel();
        model.metadata.name = name;
        model.metadata.category = category;
        model.metadata.icon = Swatch(Qt::darkCyan);
        if (payloadVertices > 0) {
            // Random coordinates do not compress: the file carries the whole payload.
            QRandomGenerator random(7);
            ka::Mesh& mesh = model.meshes[0];
            mesh.vertices.resize(payloadVertices);
            for (QVector3D& v : mesh.vertices)
                v = QVector3D(float(random.generateDouble()), float(random.generateDouble()), float(random.generateDouble()));
            mesh.normals = QVector<QVector3D>(payloadVertices, QVector3D(0, 0, 1));
        }
        const QString path = root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        ka::SaveSingleObject(path, model);
        return path;
    }

    // The fixture library: categories in folders, "Foils" at two depths, root-level files, an
    // alternative root with a copy of a primary entry, a file whose payload is garbage behind an
    // intact metadata record and one that is no library file at all.
    void WriteLibrary()
    {
        const QString materials = shared + QStringLiteral("/Materials");
        WriteMaterial(materials, QStringLiteral("Metals/Gold.mat"), QStringLiteral("Gold"), QStringLiteral("Metals"));
        WriteMaterial(materials, QStringLiteral("Metals/Foils/Gold Foil.mat"), QStringLiteral("Gold Foil"),
                      QStringLiteral("Foils"));
        WriteMaterial(materials, QStringLiteral("Plastics/Films/Foils/Silver Foil.mat"), QStringLiteral("Silver Foil"),
                      QStringLiteral("Foils"), Qt::lightGray);
        WriteMaterial(materials, QStringLiteral("Plastics/Gloss.mat"), QStringLiteral("Gloss"),
                      QStringLiteral("Plastics"), Qt::red);
        WriteMaterial(materials, QStringLiteral("Rose gold.mat"), QStringLiteral("Rose gold"),
                      QStringLiteral("Materials"), QColor(230, 150, 140));
        WriteMaterial(altMaterials, QStringLiteral("Metals/Gold.mat"), QStringLiteral("Gold"), QStringLiteral("Metals"),
                      QColor(200, 160, 0));
        QFile junk(materials + QStringLiteral("/Plastics/Broken.mat"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(300, 'x'));
        junk.close();

        const QString models = shared + QStringLiteral("/Models");
        WriteModel(models, QStringLiteral("Bottles/Gold Bottle.mdl"), QStringLiteral("Gold Bottle"), QStringLiteral("Bottles"));
        WriteModel(models, QStringLiteral("Bottles/Foils/Foil Pack.mdl"), QStringLiteral("Foil Pack"), QStringLiteral("Foils"));
        WriteModel(models, QStringLiteral("Cans/Tall/Foils/Wrap.mdl"), QStringLiteral("Wrap"), QStringLiteral("Foils"));
        WriteModel(models, QStringLiteral("Loose.mdl"), QStringLiteral("Loose"), QStringLiteral("Models"));
        damaged = WriteModel(models, QStringLiteral("Cans/Damaged.mdl"), QStringLiteral("Damaged"), QStringLiteral("Cans"),
                             20000);
        // Garbage over the second half of the compressed payload; the metadata record lies in front.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        file.seek(size / 2);
        QByteArray garbage(int(size - size / 2), '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 131 + 17) & 0xff);
        file.write(garbage);
        file.close();
        QFile bad(models + QStringLiteral("/Cans/Unreadable.mdl"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a model");
        bad.close();
    }

    void UseAlternativeRoots()
    {
        ka::AppSettings settings;
        settings.setValue(QStringLiteral("Preferences/AltMaterialPath/active"), true);
        settings.setValue(QStringLiteral("Preferences/AltMaterialPath/location"), altMaterials);
        settings.setValue(QStringLiteral("Preferences/AltModelPath/active"), true);
        settings.setValue(QStringLiteral("Preferences/AltModelPath/location"), altModels);
    }

    void MakeDocks()
    {
        materialDock = std::make_unique<ka::MaterialDockWidget>(document, QStringLiteral("Material Library"));
        modelDock = std::make_unique<ka::ModelLibraryDockWidget>(document, QStringLiteral("Model Library"));
    }

    static QStringList Texts(const QListWidget& list)
    {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.item(i)->text();
        return texts;
    }
    static QStringList ComboItems(const QComboBox& combo)
    {
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        return items;
    }
    static QListWidgetItem* Item(QListWidget& list, const QString& text)
    {
        const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Selects the item and enters the search text as the user would.
    static void Search(QLineEdit& edit, const QString& text)
    {
        edit.clear();
        QTest::keyClicks(&edit, text);
    }
    QStringList StatusTexts() const
    {
        QStringList texts;
        for (const QList<QVariant>& call : *statuses)
            if (!call.at(0).toString().isEmpty())
                texts << call.at(0).toString();
        return texts;
    }

    QString shared;
    QString altMaterials;
    QString altModels;
    QString damaged;
    QSharedPointer<ka::Document> document;
    std::unique_ptr<QSignalSpy> statuses;
    std::unique_ptr<ka::MaterialDockWidget> materialDock;
    std::unique_ptr<ka::ModelLibraryDockWidget> modelDock;
    QList<SeenDrag> drags;
    ka::LibraryDrag::Runner previousRunner;
};

TEST_F(LibraryDocksTest, ListsCategoriesSearchesAndSkipsBadFiles)
{
    WriteLibrary();
    ka::Model whole;
    EXPECT_THROW(ka::LoadSingleObject(damaged, whole), ka::Exception) << "the damaged fixture must be damaged";
    MakeDocks();
    Ui_materialDWClass& m = materialDock->Form();
    EXPECT_EQ(ComboItems(*m.catCombo), (QStringList{"All Categories", "Films", "Foils", "Metals", "Plastics"}));
    EXPECT_EQ(Texts(*m.materialListWidget), (QStringList{"Gloss", "Gold", "Gold Foil", "Rose gold", "Silver Foil"}));
    QStringList categories;
    for (const auto& entry : materialDock->Entries())
        if (entry.meta.name == QLatin1String("Rose gold"))
            categories << entry.meta.category;
    EXPECT_EQ(categories, QStringList{"Materials"});

    m.catCombo->setCurrentIndex(m.catCombo->findText(QStringLiteral("Foils")));
    EXPECT_EQ(Texts(*m.materialListWidget), (QStringList{"Gold Foil", "Silver Foil"}));
    // A search ignores the category, in any case.
    Search(*m.searchLineEdit, QStringLiteral("GOLD"));
    EXPECT_EQ(Texts(*m.materialListWidget), (QStringList{"Gold", "Gold Foil", "Rose gold"}));

    Ui_modelLibDWClass& d = modelDock->Form();
    EXPECT_EQ(ComboItems(*d.catCombo), (QStringList{"All Categories", "Bottles", "Cans", "Foils", "Tall"}));
    // The damaged payload lists (only its metadata is read); the file that is no model does not.
    EXPECT_EQ(Texts(*d.modelListWidget), (QStringList{"Damaged", "Foil Pack", "Gold Bottle", "Loose", "Wrap"}));
    EXPECT_EQ(modelDock->Entries().value(QStringLiteral("Loose@Models")).meta.category, QStringLiteral("Models"));
    Search(*d.searchLineEdit, QStringLiteral("GOLD"));
    EXPECT_EQ(Texts(*d.modelListWidget), QStringList{"Gold Bottle"});

    // Each bad file named once, in one status message per library.
    const QStringList texts = StatusTexts();
    EXPECT_EQ(texts.filter(QStringLiteral("Broken.mat")).size(), 1) << texts.join('\n').toStdString();
    EXPECT_EQ(texts.filter(QStringLiteral("Unreadable.mdl")).size(), 1) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.filter(QStringLiteral("Damaged")).isEmpty());

    // The category shown when the dock closed comes back with the next dock.
    Search(*d.searchLineEdit, QString());
    d.catCombo->setCurrentIndex(d.catCombo->findText(QStringLiteral("Cans")));
    EXPECT_EQ(Texts(*d.modelListWidget), (QStringList{"Damaged"}));
    modelDock.reset();
    modelDock = std::make_unique<ka::ModelLibraryDockWidget>(document, QStringLiteral("Model Library"));
    EXPECT_EQ(modelDock->Form().catCombo->currentText(), QStringLiteral("Cans"));
    EXPECT_EQ(Texts(*modelDock->Form().modelListWidget), (QStringList{"Damaged"}));
}

TEST_F(LibraryDocksTest, TheFoldersCategoryIsTakenInMemoryAndNoFileIsWritten)
{
    const QString materials = shared + QStringLiteral("/Materials");
    const QString misfiled = WriteMaterial(materials, QStringLiteral("Metals/Old Brass.mat"), QStringLiteral("Brass"),
                                           QStringLiteral("General"));
    const QString namesake = WriteMaterial(materials, QStringLiteral("Metals/Brass.mat"), QStringLiteral("Brass Two"),
                                           QStringLiteral("Metals"), Qt::blue);
    const QString elsewhere = WriteMaterial(materials, QStringLiteral("General/Brass.mat"), QStringLiteral("Brass"),
                                            QStringLiteral("General"), Qt::green);
    const QString models = shared + QStringLiteral("/Models");
    const QString misfiledModel = WriteModel(models, QStringLiteral("Cans/Old Tin.mdl"), QStringLiteral("Tin"),
                                             QStringLiteral("General"));
    const QString namesakeModel = WriteModel(models, QStringLiteral("Cans/Tin.mdl"), QStringLiteral("Tin Two"),
                                             QStringLiteral("Cans"));
    const QStringList files = {misfiled, namesake, elsewhere, misfiledModel, namesakeModel};
    QVector<QByteArray> before;
    QVector<QDateTime> modified;
    for (const QString& file : files) {
        before << Bytes(file);
        modified << QFileInfo(file).lastModified();
    }
    MakeDocks();
    materialDock->RefreshList(true, true);
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_EQ(Bytes(files[i]), before[i]) << files[i].toStdString();
        EXPECT_EQ(QFileInfo(files[i]).lastModified(), modified[i]) << files[i].toStdString();
    }
    EXPECT_FALSE(QFile::exists(models + QStringLiteral("/Cans/Tin Two.mdl")));

    // Listed under the folder's category, and the material read from the file takes it.
    QListWidgetItem* item = nullptr;
    Ui_materialDWClass& m = materialDock->Form();
    for (int i = 0; i < m.materialListWidget->count(); ++i)
        if (materialDock->MaterialPath(m.materialListWidget->item(i)) == misfiled)
            item = m.materialListWidget->item(i);
    ASSERT_NE(item, nullptr);
    int listed = 0;
    for (const auto& entry : materialDock->Entries()) {
        if (entry.path == misfiled) {
            ++listed;
            EXPECT_EQ(entry.meta.category, QStringLiteral("Metals"));
            EXPECT_EQ(entry.meta.name, QStringLiteral("Brass"));
        }
    }
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(modelDock->Entries().value(QStringLiteral("Tin@Cans")).path, misfiledModel);
    EXPECT_EQ(modelDock->Entries().value(QStringLiteral("Tin@Cans")).meta.category, QStringLiteral("Cans"));
    item->setSelected(true);
    const uint body = uint(document->models[0].meshes[0].Id());
    document->SetSelection({body}, {body});
    m.applyFrontButton->click();
    const ka::Material& applied = document->models[0].materials[document->models[0].meshes[0].materialIndex];
    EXPECT_EQ(applied.meta.name, QStringLiteral("Brass"));
    EXPECT_EQ(applied.meta.category, QStringLiteral("Metals"));
    EXPECT_EQ(Bytes(misfiled), before[0]);
}

TEST_F(LibraryDocksTest, ApplyPutsTheMaterialOnObjectsAndBothLabelSides)
{
    const QString materials = shared + QStringLiteral("/Materials");
    WriteMaterial(materials, QStringLiteral("Metals/Gold.mat"), QStringLiteral("Gold"), QStringLiteral("Metals"));
    MakeDocks();
    Ui_materialDWClass& m = materialDock->Form();
    QUndoStack& stack = *ka::AppGlobals::UndoStack();
    ASSERT_EQ(m.materialListWidget->count(), 1);
    EXPECT_FALSE(m.applyFrontButton->isEnabled());

    // Nothing selected in the scene: nothing is pushed.
    m.materialListWidget->item(0)->setSelected(true);
    EXPECT_TRUE(m.applyFrontButton->isEnabled());
    EXPECT_EQ(m.statusLabel->text(), QStringLiteral("Selected Material: Gold  Category: Metals"));
    m.applyFrontButton->click();
    EXPECT_EQ(stack.count(), 0);

    const ka::Model& bottle = document->models[0];
    const ka::Model& labelled = document->models[1];
    const uint body = uint(bottle.meshes[0].Id());
    const uint label = labelled.labels[0].id;
    document->SetSelection({body, label}, {body, label});
    m.applyFrontButton->click();
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), QStringLiteral("Change Materials"));
    EXPECT_EQ(stack.command(0)->childCount(), 3);
    EXPECT_EQ(document->models[0].materials[document->models[0].meshes[0].materialIndex].meta.name, QStringLiteral("Gold"));
    EXPECT_EQ(document->models[1].labels[0].labelFrontMaterial.meta.name, QStringLiteral("Gold"));
    EXPECT_EQ(document->models[1].labels[0].labelBackMaterial.meta.name, QStringLiteral("Gold"));
    stack.undo();
    EXPECT_EQ(document->models[1].labels[0].labelFrontMaterial.meta.name, QStringLiteral("Gold"));
    EXPECT_EQ(document->models[1].labels[0].labelBackMaterial.meta.name, QStringLiteral("Silver"));

    // A drop applies the selected library material to the dropped-on hierarchy.
    stack.clear();
    Q_EMIT document->materialDrop({label}, {label}, QStringLiteral("ignored"));
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(document->models[1].labels[0].labelBackMaterial.meta.name, QStringLiteral("Gold"));
    // A drop on nothing pushes nothing.
    Q_EMIT document->materialDrop({}, {}, QString());
    EXPECT_EQ(stack.count(), 1);

    // A file gone since the listing is named by the drop's message.
    QFile::remove(materials + QStringLiteral("/Metals/Gold.mat"));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    Q_EMIT document->materialDrop({label}, {label}, QString());
    ASSERT_FALSE(ScriptedPrompts::Instance().Messages().isEmpty());
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().text,
              QStringLiteral("Unable to find the selected material in the materials on disk"));
    EXPECT_EQ(stack.count(), 1);
}

TEST_F(LibraryDocksTest, AlternativeRootEntriesUseTheirOwnFiles)
{
    UseAlternativeRoots();
    const QString materials = shared + QStringLiteral("/Materials");
    const QString primary = WriteMaterial(materials, QStringLiteral("Metals/Gold.mat"), QStringLiteral("Gold"),
                                          QStringLiteral("Metals"), Qt::yellow);
    const QString alternative = WriteMaterial(altMaterials, QStringLiteral("Metals/Gold.mat"), QStringLiteral("Gold"),
                                              QStringLiteral("Metals"), Qt::blue);
    const QString primaryModel = WriteModel(shared + QStringLiteral("/Models"), QStringLiteral("Cans/Tin.mdl"),
                                            QStringLiteral("Tin"), QStringLiteral("Cans"));
    const QString alternativeModel = WriteModel(altModels, QStringLiteral("Cans/Tin.mdl"), QStringLiteral("Tin"),
                                                QStringLiteral("Cans"));
    const QByteArray primaryBytes = Bytes(primary);
    const QByteArray primaryModelBytes = Bytes(primaryModel);
    MakeDocks();
    Ui_materialDWClass& m = materialDock->Form();
    ASSERT_EQ(m.materialListWidget->count(), 2);
    QListWidgetItem* altItem = nullptr;
    for (int i = 0; i < m.materialListWidget->count(); ++i)
        if (materialDock->MaterialPath(m.materialListWidget->item(i)) == alternative)
            altItem = m.materialListWidget->item(i);
    ASSERT_NE(altItem, nullptr);
    EXPECT_EQ(materialDock->WatchedFolders(), QStringList{altMaterials + QStringLiteral("/Metals")});

    // Drag and apply take the alternative file (its blue icon is the material applied).
    altItem->setSelected(true);
    QListWidget& list = *m.materialListWidget;
    const QRect rect = list.visualItemRect(altItem);
    QMouseEvent press(QEvent::MouseButtonPress, rect.center(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, rect.center() + QPoint(40, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    ASSERT_EQ(drags.size(), 1);
    EXPECT_EQ(QString::fromUtf8(drags[0].libraryPayload), QStringLiteral("Material::") + alternative);

    const uint body = uint(document->models[0].meshes[0].Id());
    document->SetSelection({body}, {body});
    m.applyFrontButton->click();
    ka::Material alt;
    ka::LoadSingleObject(alternative, alt);
    EXPECT_EQ(document->models[0].materials[document->models[0].meshes[0].materialIndex], alt);
    EXPECT_EQ(document->models[0].materials[document->models[0].meshes[0].materialIndex].meta.icon.pixmap(8, 8).toImage().pixelColor(4, 4),
              alt.meta.icon.pixmap(8, 8).toImage().pixelColor(4, 4));

    // Delete asks; No keeps the file; Yes removes the alternative file only.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    m.removeMatButton->click();
    EXPECT_TRUE(QFile::exists(alternative));
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Delete Material(s)"));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    m.removeMatButton->click();
    EXPECT_FALSE(QFile::exists(alternative));
    EXPECT_EQ(Bytes(primary), primaryBytes);
    EXPECT_EQ(m.materialListWidget->count(), 1);

    // The model library lists the pair once (the alternative root wins) and deletes that file.
    Ui_modelLibDWClass& d = modelDock->Form();
    ASSERT_EQ(d.modelListWidget->count(), 1);
    EXPECT_EQ(modelDock->ModelPath(d.modelListWidget->item(0)), alternativeModel);
    d.modelListWidget->item(0)->setSelected(true);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    d.removeModelButton->click();
    EXPECT_TRUE(QFile::exists(alternativeModel));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    d.removeModelButton->click();
    EXPECT_FALSE(QFile::exists(alternativeModel));
    EXPECT_EQ(Bytes(primaryModel), primaryModelBytes);
    EXPECT_EQ(d.modelListWidget->count(), 0);
}

// The library folders made read-only for this process, as a shared team library is for its
// users: "mount" (run inside a private mount namespace: a read-only bind mount), "immutable"
// (chattr +i) or "permissions" (not root: the mode bits). Empty when made; else why not.
QString MakeReadOnly(const QString& how, const QStringList& folders)
{
    for (const QString& folder : folders) {
        QStringList commands;
        if (how == QLatin1String("mount"))
            commands << QStringLiteral("mount --bind '%1' '%1'") << QStringLiteral("mount -o remount,ro,bind '%1' '%1'");
        else if (how == QLatin1String("immutable"))
            commands << QStringLiteral("chattr -R +i '%1'");
        else
            commands << QStringLiteral("chmod -R a-w '%1'");
        for (const QString& command : commands) {
            QProcess run;
            run.start(QStringLiteral("sh"), {QStringLiteral("-c"), command.arg(folder)});
            if (!run.waitForFinished(300000) || run.exitCode() != 0)
                return command.arg(folder) + QStringLiteral(": ") + QString::fromLocal8Bit(run.readAllStandardError());
        }
        // Proof: a file cannot be made there.
        QFile probe(folder + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            return how + QStringLiteral(" left ") + folder + QStringLiteral(" writable");
        }
    }
    return {};
}

// A shared library the user cannot write: every entry is listed, a misfiled one under its
// folder's category, nothing is written, and a delete that fails says which file and why and
// keeps the entry. As root the folders are made truly read-only in a child run of this test
// (a private mount namespace, else immutable files); the way taken is printed.
TEST_F(LibraryDocksTest, ReadOnlyLibraryFoldersListEveryEntryAndWriteNothing)
{
    const QString how = qEnvironmentVariable("ZUNO_READ_ONLY_LIBRARY");
    const QString materials = shared + QStringLiteral("/Materials");
    const QString models = shared + QStringLiteral("/Models");
    if (how.isEmpty() && geteuid() == 0) {
        const QString self = QCoreApplication::applicationFilePath();
        const QString filter =
            QStringLiteral("--gtest_filter=LibraryDocksTest.ReadOnlyLibraryFoldersListEveryEntryAndWriteNothing");
        const struct
        {
            const char* how;
            QString program;
            QStringList arguments;
        } ways[] = {
            {"mount", QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), self, filter}},
            {"immutable", self, {filter}},
        };
        QStringList refused;
        for (const auto& way : ways) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ZUNO_READ_ONLY_LIBRARY"), QLatin1String(way.how));
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(way.program, way.arguments);
            const bool finished = child.waitForFinished(120000);
            const QString output = QString::fromLocal8Bit(child.readAll());
            const int marker = output.indexOf(QLatin1String("READ-ONLY-UNAVAILABLE: "));
            if (finished && marker >= 0) {
                refused << output.mid(marker).section(QLatin1Char('\n'), 0, 0);
                continue;
            }
            ASSERT_TRUE(finished) << output.toStdString();
            EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
            EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
            std::cout << "read-only library folders made by: " << way.how << std::endl;
            return;
        }
        GTEST_SKIP() << "no way to make a folder read-only for root here: " << refused.join(QLatin1String("; ")).toStdString();
    }

    const QString misfiled = WriteMaterial(materials, QStringLiteral("Metals/Old Brass.mat"), QStringLiteral("Brass"),
                                           QStringLiteral("General"));
    const QString filed = WriteMaterial(materials, QStringLiteral("Metals/Gold.mat"), QStringLiteral("Gold"),
                                        QStringLiteral("Metals"));
    const QString misfiledModel = WriteModel(models, QStringLiteral("Cans/Old Tin.mdl"), QStringLiteral("Tin"),
                                             QStringLiteral("General"));
    const QString filedModel = WriteModel(models, QStringLiteral("Cans/Can.mdl"), QStringLiteral("Can"),
                                          QStringLiteral("Cans"));
    const QStringList files{misfiled, filed, misfiledModel, filedModel};
    QList<QByteArray> before;
    for (const QString& file : files)
        before << Bytes(file);
    const auto listing = [&] {
        QStringList all;
        for (const QString& root : {materials, models})
            for (QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
                 it.hasNext();)
                all << it.next();
        all.sort();
        return all;
    };
    const QStringList entriesBefore = listing();
    const QString way = how.isEmpty() ? QStringLiteral("permissions") : how;
    // Made writable again however the test ends, so that the run's temporary folder can go.
    struct Restore
    {
        QString way;
        QStringList folders;
        ~Restore()
        {
            for (const QString& folder : folders) {
                if (way == QLatin1String("mount"))
                    QProcess::execute(QStringLiteral("umount"), {folder});
                else if (way == QLatin1String("immutable"))
                    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-R"), QStringLiteral("-i"), folder});
                else
                    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), folder});
            }
        }
    } restore{way, {materials, models}};
    const QString refused = MakeReadOnly(way, {materials, models});
    if (!refused.isEmpty()) {
        std::cout << "READ-ONLY-UNAVAILABLE: " << refused.toStdString() << std::endl;
        GTEST_SKIP() << refused.toStdString();
    }
    MakeDocks();

    Ui_materialDWClass& m = materialDock->Form();
    QStringList materialNames;
    for (const auto& entry : materialDock->Entries())
        materialNames << entry.meta.name + QLatin1Char('@') + entry.meta.category;
    materialNames.sort();
    EXPECT_EQ(materialNames, (QStringList{"Brass@Metals", "Gold@Metals"}));
    EXPECT_EQ(m.materialListWidget->count(), 2);
    Ui_modelLibDWClass& d = modelDock->Form();
    EXPECT_EQ(d.modelListWidget->count(), 2);
    EXPECT_EQ(modelDock->Entries().value(QStringLiteral("Tin@Cans")).path, misfiledModel);
    EXPECT_TRUE(modelDock->Entries().contains(QStringLiteral("Can@Cans")));
    EXPECT_TRUE(StatusTexts().isEmpty()) << StatusTexts().join(QLatin1Char('\n')).toStdString();

    // A delete that cannot be done names the file and the system's reason and keeps the entry.
    auto& prompts = ScriptedPrompts::Instance();
    QListWidgetItem* tin = Item(*d.modelListWidget, QStringLiteral("Tin"));
    ASSERT_NE(tin, nullptr);
    tin->setSelected(true);
    prompts.AnswerMessage(ka::PromptButton::Yes);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    d.removeModelButton->click();
    ASSERT_EQ(prompts.Messages().size(), 2);
    EXPECT_EQ(prompts.Messages()[1].title, QStringLiteral("Model Deletion Error"));
    EXPECT_TRUE(prompts.Messages()[1].text.contains(misfiledModel)) << prompts.Messages()[1].text.toStdString();
    EXPECT_GT(prompts.Messages()[1].text.section(QLatin1Char('\n'), 1).trimmed().size(), 0) << "and why";
    EXPECT_EQ(d.modelListWidget->count(), 2);
    EXPECT_TRUE(modelDock->Entries().contains(QStringLiteral("Tin@Cans")));

    QListWidgetItem* gold = Item(*m.materialListWidget, QStringLiteral("Gold"));
    ASSERT_NE(gold, nullptr);
    gold->setSelected(true);
    prompts.AnswerMessage(ka::PromptButton::Yes);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    m.removeMatButton->click();
    ASSERT_EQ(prompts.Messages().size(), 4);
    EXPECT_EQ(prompts.Messages()[3].title, QStringLiteral("Material Deletion Error"));
    EXPECT_TRUE(prompts.Messages()[3].text.contains(filed));
    EXPECT_EQ(m.materialListWidget->count(), 2);

    // Scanned again: still every entry, and nothing written.
    materialDock->RefreshList(true, true);
    EXPECT_EQ(m.materialListWidget->count(), 2);
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ(Bytes(files[i]), before[i]) << files[i].toStdString();
    EXPECT_EQ(listing(), entriesBefore);
}

// A translator that shows one template kind under another name.
class RenamingTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QLatin1String(source) == QLatin1String("Pillow") && QLatin1String(context) == QLatin1String("ka::TemplateDockWidget"))
            return QStringLiteral("Kissen");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

TEST_F(LibraryDocksTest, DragsStartOnlyOnALongEnoughLeftButtonMove)
{
    const QString material = WriteMaterial(shared + QStringLiteral("/Materials"), QStringLiteral("Metals/Gold.mat"),
                                           QStringLiteral("Gold"), QStringLiteral("Metals"));
    const QString model = WriteModel(shared + QStringLiteral("/Models"), QStringLiteral("Cans/Tin.mdl"),
                                     QStringLiteral("Tin"), QStringLiteral("Cans"));
    {
        ka::Model pillow;
        pillow.metadata.name = QStringLiteral("Pillow");
        pillow.metadata.category = QStringLiteral("Bags");
        pillow.metadata.icon = Swatch(Qt::red);
        QDir().mkpath(shared + QStringLiteral("/Templates/Bags"));
        ka::SaveSingleObject(shared + QStringLiteral("/Templates/Bags/Pillow.tpm"), pillow);
    }
    RenamingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    const std::shared_ptr<void> uninstall(nullptr, [&translator](void*) { QCoreApplication::removeTranslator(&translator); });
    MakeDocks();
    ka::TemplateDockWidget templateDock(document, QStringLiteral("Template Library"));
    ASSERT_EQ(Texts(*templateDock.Form().templateListWidget), QStringList{"Kissen"});

    struct List
    {
        QListWidget* list;
        QString text;
        QString libraryPayload;
        QSize pixmap;
    };
    const List lists[] = {
        {materialDock->Form().materialListWidget, QString(), QStringLiteral("Material::") + material, QSize(64, 64)},
        {modelDock->Form().modelListWidget, QString(), QStringLiteral("Model000::") + model, QSize(64, 71)},
        {templateDock.Form().templateListWidget, QStringLiteral("Pillow"), QString(), QSize(64, 64)},
    };
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    struct Move
    {
        Qt::MouseButton button;
        QPoint offset;
        int drags;
    };
    const Move moves[] = {
        {Qt::LeftButton, QPoint(distance - 1, 0), 0},
        {Qt::LeftButton, QPoint(distance / 2, distance - distance / 2 - 1), 0},
        {Qt::RightButton, QPoint(3 * distance, 0), 0},
        {Qt::LeftButton, QPoint(distance / 2, distance - distance / 2), 1},
        {Qt::LeftButton, QPoint(0, 3 * distance), 1},
    };
    for (const List& l : lists) {
        ASSERT_EQ(l.list->count(), 1);
        QListWidgetItem* item = l.list->item(0);
        const QPoint start = l.list->visualItemRect(item).center();
        for (const Move& m : moves) {
            SCOPED_TRACE(l.list->objectName().toStdString() + " " + std::to_string(m.offset.x()) + "," +
                         std::to_string(m.offset.y()) + (m.button == Qt::LeftButton ? " left" : " right"));
            l.list->clearSelection();
            drags.clear();
            QMouseEvent press(QEvent::MouseButtonPress, start, m.button, m.button, Qt::NoModifier);
            QApplication::sendEvent(l.list->viewport(), &press);
            EXPECT_TRUE(item->isSelected());
            QMouseEvent move(QEvent::MouseMove, start + m.offset, Qt::NoButton, m.button, Qt::NoModifier);
            QApplication::sendEvent(l.list->viewport(), &move);
            QMouseEvent release(QEvent::MouseButtonRelease, start + m.offset, m.button, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(l.list->viewport(), &release);
            ASSERT_EQ(drags.size(), m.drags);
            if (!m.drags)
                continue;
            const SeenDrag& drag = drags[0];
            EXPECT_EQ(drag.text, l.text);
            EXPECT_EQ(QString::fromUtf8(drag.libraryPayload), l.libraryPayload);
            EXPECT_EQ(drag.formats, l.text.isEmpty() ? QStringList{ka::kLibraryItemMimeType}
                                                     : QStringList{QStringLiteral("text/plain")});
            EXPECT_EQ(drag.pixmap, l.pixmap);
            EXPECT_EQ(drag.hotSpot, QPoint(50, 42));
        }
    }
    // An entry whose file is gone starts no drag of it.
    QFile::remove(model);
    drags.clear();
    QListWidget* models = modelDock->Form().modelListWidget;
    const QPoint start = models->visualItemRect(models->item(0)).center();
    QMouseEvent press(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(models->viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, start + QPoint(0, 3 * distance), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(models->viewport(), &move);
    EXPECT_TRUE(drags.isEmpty());
}

TEST_F(LibraryDocksTest, ModelDropAddsOneUndoableModelOrAsksTheShelf)
{
    const QString model = WriteModel(shared + QStringLiteral("/Models"), QStringLiteral("Cans/Tin.mdl"),
                                     QStringLiteral("Tin"), QStringLiteral("Cans"));
    MakeDocks();
    QUndoStack& stack = *ka::AppGlobals::UndoStack();
    Q_EMIT document->modelDrop(model);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), QStringLiteral("Add Model"));
    ASSERT_EQ(document->models.size(), 3);
    EXPECT_EQ(document->models[2].metadata.name, QStringLiteral("Tin"));
    stack.undo();
    EXPECT_EQ(document->models.size(), 2);

    // A damaged file is reported and adds nothing.
    stack.clear();
    QFile broken(model);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("no model");
    broken.close();
    statuses->clear();
    Q_EMIT document->modelDrop(model);
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(StatusTexts().filter(QStringLiteral("Tin.mdl")).size(), 1);

    // With a shelf in the scene the user is asked; No adds nothing, Yes hands the file to the shelf.
    WriteModel(shared + QStringLiteral("/Models"), QStringLiteral("Cans/Tin.mdl"), QStringLiteral("Tin"),
               QStringLiteral("Cans"));
    document->models.append(ka::testing::ShelfModel());
    QSignalSpy toShelf(document.data(), &ka::Document::addModelToShelf);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    Q_EMIT document->modelDrop(model);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Add Model To Shelf"));
    EXPECT_EQ(toShelf.count(), 0);
    EXPECT_EQ(document->models.size(), 3);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    Q_EMIT document->modelDrop(model);
    ASSERT_EQ(toShelf.count(), 1);
    EXPECT_EQ(toShelf[0][0].toString(), model);
    EXPECT_EQ(stack.count(), 0);
}

TEST_F(LibraryDocksTest, ShapeDropsNeedTheShapePrefix)
{
    struct Case
    {
        QString text;
        QString path;
    };
    const Case cases[] = {
        {QStringLiteral("Shape000::/data/Shapes/Star.shp"), QStringLiteral("/data/Shapes/Star.shp")},
        {QStringLiteral("Material::/data/Materials/Gold.mat"), QString()},
        {QStringLiteral("Model000::/data/Models/Tin.mdl"), QString()},
        {QStringLiteral("shape000::/data/Shapes/Star.shp"), QString()},
        {QStringLiteral("Shape000::"), QString()},
        {QStringLiteral("Pillow"), QString()},
    };
    for (const Case& c : cases) {
        const ka::ZUNOShapeDropEvent event(QPointF(1, 2), 3, 0, 0.5f, c.text);
        EXPECT_EQ(event.ShapePath(), c.path) << c.text.toStdString();
        EXPECT_EQ(int(event.type()), 1011);
    }
    EXPECT_TRUE(ka::ZUNOShapeDropEvent(QPointF(), 0, 0, 0.01f, QString()).AtEnd());
    EXPECT_TRUE(ka::ZUNOShapeDropEvent(QPointF(), 0, 0, 0.99f, QString()).AtEnd());
    EXPECT_FALSE(ka::ZUNOShapeDropEvent(QPointF(), 0, 0, 0.5f, QString()).AtEnd());
}

TEST_F(LibraryDocksTest, DocksRefreshOnLibraryUpdatesAndShowTheirForms)
{
    MakeDocks();
    EXPECT_EQ(materialDock->Form().materialListWidget->count(), 0);
    EXPECT_FALSE(materialDock->Form().removeMatButton->isEnabled());
    EXPECT_FALSE(materialDock->Form().applyFrontButton->isEnabled());
    WriteLibrary();
    Q_EMIT document->updateMaterialLibrary();
    Q_EMIT document->newEnvironmentAdded(QStringLiteral("Studio"), false);
    EXPECT_EQ(materialDock->Form().materialListWidget->count(), 5);
    EXPECT_EQ(modelDock->Form().modelListWidget->count(), 5);
    EXPECT_EQ(materialDock->windowTitle(), QStringLiteral("Material Library"));
    EXPECT_EQ(modelDock->windowTitle(), QStringLiteral("Model Library"));
    EXPECT_TRUE(modelDock->Form().addTemplateButton->isHidden());
    EXPECT_TRUE(materialDock->Form().applyBackButton->isHidden());

    // Screenshots for a person: large icons, small icons, a search.
    for (const char* kind : {"Pillow", "Sachet", "Tube"}) {
        ka::Model pack;
        pack.metadata.name = QLatin1String(kind);
        pack.metadata.category = QStringLiteral("Packs");
        pack.metadata.icon = Swatch(Qt::darkYellow);
        QDir().mkpath(shared + QStringLiteral("/Templates/Packs"));
        ka::SaveSingleObject(shared + QStringLiteral("/Templates/Packs/") + QLatin1String(kind) + QStringLiteral(".tpm"), pack);
    }
    ka::TemplateDockWidget templateDock(document, QStringLiteral("Template Library"));
    for (QDockWidget* dock : {static_cast<QDockWidget*>(materialDock.get()), static_cast<QDockWidget*>(modelDock.get()),
                              static_cast<QDockWidget*>(&templateDock)}) {
        dock->resize(640, 360);
        dock->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dock));
    }
    ka::testing::KeepScreenshot(*materialDock, QStringLiteral("material-large.png"));
    ka::testing::KeepScreenshot(*modelDock, QStringLiteral("model-large.png"));
    ka::testing::KeepScreenshot(templateDock, QStringLiteral("template-large.png"));
    materialDock->Form().smallIconButton->click();
    modelDock->Form().smallIconButton->click();
    EXPECT_EQ(materialDock->Form().materialListWidget->iconSize(), QSize(16, 16));
    EXPECT_EQ(modelDock->Form().modelListWidget->iconSize(), QSize(48, 48));
    ka::testing::KeepScreenshot(*materialDock, QStringLiteral("material-small.png"));
    ka::testing::KeepScreenshot(*modelDock, QStringLiteral("model-small.png"));
    Search(*materialDock->Form().searchLineEdit, QStringLiteral("gold"));
    Search(*modelDock->Form().searchLineEdit, QStringLiteral("o"));
    ka::testing::KeepScreenshot(*materialDock, QStringLiteral("material-search.png"));
    ka::testing::KeepScreenshot(*modelDock, QStringLiteral("model-search.png"));
}

} // namespace

namespace {

// Listing reads only the metadata record: ten files with 20 MB payloads among 2000 cost about what
// 2000 empty ones do.
TEST_F(LibraryDocksTest, ScanTimeDoesNotGrowWithThePayloads)
{
    const QString models = shared + QStringLiteral("/Models");
    const QString small = WriteModel(models, QStringLiteral("Small/Small 0.mdl"), QStringLiteral("Small"),
                                     QStringLiteral("Small"));
    for (int i = 1; i < 2000; ++i)
        ASSERT_TRUE(QFile::copy(small, models + QStringLiteral("/Small/Small %1.mdl").arg(i)));
    const QString bigSource = WriteModel(ka::testing::MakeTempFolder(QStringLiteral("big")), QStringLiteral("Big.mdl"),
                                         QStringLiteral("Big"), QStringLiteral("Big"), 1750000);
    ASSERT_GT(QFileInfo(bigSource).size(), 20 * 1000 * 1000);
    modelDock = std::make_unique<ka::ModelLibraryDockWidget>(document, QStringLiteral("Model Library"));
    // Processor time of the scan (it runs in this thread), the least of three: on a loaded machine
    // the wall time also counts the waits for a core.
    const auto scan = [this] {
        double least = 0.0;
        for (int run = 0; run < 3; ++run) {
            const std::clock_t start = std::clock();
            modelDock->RefreshList(true, true);
            const double ms = double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
            least = run == 0 ? ms : std::min(least, ms);
        }
        return least;
    };
    const double empty = scan();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(QFile::remove(models + QStringLiteral("/Small/Small %1.mdl").arg(i)));
        QDir().mkpath(models + QStringLiteral("/Big"));
        ASSERT_TRUE(QFile::copy(bigSource, models + QStringLiteral("/Big/Big %1.mdl").arg(i)));
    }
    const double loaded = scan();
    EXPECT_EQ(modelDock->Entries().size(), 2);
    std::printf("scan of 2000 model files: empty payloads %.0f ms, ten 20 MB payloads %.0f ms\n", empty, loaded);
    RecordProperty("empty_ms", int(empty));
    RecordProperty("payload_ms", int(loaded));
    EXPECT_LE(loaded, 2.0 * empty);
    QDir(models).removeRecursively();
}

} // namespace
