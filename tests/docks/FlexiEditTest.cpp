#include "common/SharedDataFolder.h"
#include "docks/FlexiEdit.h"
#include "docks/ModelLibraryDockWidget.h"
#include "docks/ObjectDockFixtures.h"
#include "docks/TemplateDockWidget.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "model/Model.h"
#include "model/ModelFile.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "ui_flexiEditClass.h"
#include "ui_modelLibDW.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace {

using ka::testing::ScriptedPrompts;

// Three quads side by side, one object (and one mesh) each, with texture coordinates. depth
// pushes the third quad's far edge out, as a pouch bulges when filled; extra gives the third
// object one more triangle on a vertex of its own.
QByteArray PackObj(float depth, float scale, bool extra)
{
    QByteArray text;
    int base = 0;
    for (int k = 0; k < 3; ++k) {
        const float x = float(k) * 2.0f * scale;
        const float z = k == 2 ? depth : 0.0f;
        text += "o part" + QByteArray::number(k) + "\n";
        text += QStringLiteral("v %1 0 0\nv %2 0 0\nv %2 %3 %4\nv %1 %3 %4\n")
                    .arg(x)
                    .arg(x + scale)
                    .arg(scale)
                    .arg(z)
                    .toLatin1();
        text += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
        const auto i = [base](int n) { return QByteArray::number(base + n) + "/" + QByteArray::number(base + n); };
        text += "f " + i(1) + " " + i(2) + " " + i(3) + "\nf " + i(1) + " " + i(3) + " " + i(4) + "\n";
        base += 4;
        if (k == 2 && extra) {
            text += QStringLiteral("v %1 %2 0\nvt 0.5 1\n").arg(x + scale * 0.5f).arg(scale * 2.0f).toLatin1();
            text += "f " + i(4) + " " + i(3) + " " + QByteArray::number(base + 1) + "/" + QByteArray::number(base + 1) + "\n";
            base += 1;
        }
    }
    return text;
}

bool WriteText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QImage LabelImage(QLabel* label)
{
    return label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32);
}

int DifferingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

int NonGreyPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != qRgb(128, 128, 128);
    return count;
}

class FlexiEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shared = ka::SharedDataFolder();
        QDir(shared + QStringLiteral("/Models")).removeRecursively();
        QDir(shared + QStringLiteral("/Templates")).removeRecursively();
        prompts().Reset();
        document = ka::testing::DocumentWith({ka::testing::BottleModel()});
        dock = std::make_unique<ka::ModelLibraryDockWidget>(document, QStringLiteral("Model Library"));
        ASSERT_TRUE(WriteText(emptyObj, PackObj(0.0f, 1.0f, false)));
        ASSERT_TRUE(WriteText(fullObj, PackObj(1.5f, 1.0f, false)));
        ASSERT_TRUE(WriteText(otherEmptyObj, PackObj(0.0f, 0.6f, false)));
        ASSERT_TRUE(WriteText(extraObj, PackObj(1.5f, 1.0f, true)));
    }
    void TearDown() override { dock.reset(); }

    static ScriptedPrompts& prompts() { return ScriptedPrompts::Instance(); }
    QStringList Titles() const
    {
        QStringList titles;
        for (const auto& message : prompts().Messages())
            titles.append(message.title);
        return titles;
    }
    static void AnswerSaveAs(const QString& name, const QString& category)
    {
        prompts().AnswerDialog([name, category](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(name);
            dialog.findChild<QComboBox*>(QStringLiteral("categoryComboBox"))->setEditText(category);
            dialog.accept();
            return dialog.result();
        });
    }
    // Loads one version through the editor's own button and file dialog.
    static void Load(ka::FlexiEdit& editor, QPushButton* button, const QString& path)
    {
        prompts().AnswerFiles({path});
        button->click();
        (void)editor;
    }
    // Runs the next editor the dock opens with body, which ends it through one of its buttons.
    static void AnswerEditor(std::function<void(ka::FlexiEdit&)> body)
    {
        prompts().AnswerDialog([body](QDialog& dialog) {
            auto& editor = dynamic_cast<ka::FlexiEdit&>(dialog);
            body(editor);
            return editor.result();
        });
    }
    QListWidgetItem* Item(const QString& key) const
    {
        QListWidget* list = dock->Form().modelListWidget;
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->data(Qt::UserRole).toString() == key)
                return list->item(row);
        return nullptr;
    }
    static ka::Model Imported(const QString& path) { return ka::Model(path, true); }

    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("flexi-edit"));
    const QString emptyObj = folder + QStringLiteral("/empty.obj");
    const QString fullObj = folder + QStringLiteral("/full.obj");
    const QString otherEmptyObj = folder + QStringLiteral("/other-empty.obj");
    const QString extraObj = folder + QStringLiteral("/extra.obj");
    QString shared;
    QSharedPointer<ka::Document> document;
    std::unique_ptr<ka::ModelLibraryDockWidget> dock;
};

// A new flexible model from two matching files: blended by the slider, neutral grey, with base
// artwork, framed with the flexible badge; re-editing it and loading a new empty version keeps
// the full shape it was saved with.
TEST_F(FlexiEditTest, NewFlexibleModelAndItsReEdit)
{
    const ka::Model full = Imported(fullObj);
    ASSERT_EQ(full.meshes.size(), 3);
    bool saveBeforeFull = true;
    bool artworkEnabled = false;
    int thumbnailDifference = 0;
    int emptyDrawn = 0;
    AnswerEditor([&](ka::FlexiEdit& editor) {
        Load(editor, editor.Form().addEmptyButton, emptyObj);
        saveBeforeFull = editor.Form().saveButton->isEnabled();
        Load(editor, editor.Form().addFullButton, fullObj);
        EXPECT_TRUE(editor.Form().saveButton->isEnabled());
        editor.Form().previewSlider->setValue(25);
        artworkEnabled = editor.Form().addBaseArtGroup->isEnabled();
        editor.Form().addBaseArtGroup->setChecked(true);
        editor.Form().artworkWidthSpinBox->setValue(120.0);
        const QImage empty = LabelImage(editor.Form().emptyLabel);
        const QImage filled = LabelImage(editor.Form().fullLabel);
        EXPECT_EQ(empty.size(), QSize(150, 170));
        emptyDrawn = NonGreyPixels(empty);
        thumbnailDifference = DifferingPixels(empty, filled);
        editor.show();
        const QString shot = QDir::tempPath() + QStringLiteral("/flexi-editor.png");
        editor.grab().save(shot);
        ka::testing::KeepArtifact(shot);
        editor.Form().saveButton->click();
    });
    AnswerSaveAs(QStringLiteral("Pouch"), QStringLiteral("Flexi"));
    dock->Form().addFlexiButton->click();
    EXPECT_TRUE(Titles().isEmpty()) << Titles().join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(saveBeforeFull) << "Save waits for the full version";
    EXPECT_TRUE(artworkEnabled) << "the files carry texture coordinates";
    EXPECT_GT(emptyDrawn, 100) << "the empty thumbnail shows the model";
    EXPECT_GT(thumbnailDifference, 20) << "the bulge shows in the full thumbnail";

    const QString written = shared + QStringLiteral("/Models/Flexi/Pouch.mdl");
    ka::Model saved;
    ASSERT_TRUE(ka::LoadModel(written, saved));
    EXPECT_EQ(saved.metadata.modelType, ka::ModelMetaData::Flexible);
    EXPECT_FLOAT_EQ(saved.metadata.interpolation, 0.25f);
    ASSERT_EQ(saved.animMeshes.size(), 3);
    ASSERT_EQ(saved.meshes.size(), 3);
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(saved.animMeshes[m].vertices, full.meshes[m].vertices) << "mesh " << m;
    ASSERT_FALSE(saved.materials.isEmpty());
    for (const ka::Material& material : qAsConst(saved.materials)) {
        EXPECT_EQ(material.Source(ka::Material::Diffuse).colour, QColor(200, 200, 200));
        EXPECT_EQ(material.Source(ka::Material::Specular).colour, QColor(200, 200, 200));
        EXPECT_FLOAT_EQ(material.Source(ka::Material::Shininess).value, 0.5f);
    }
    ASSERT_EQ(saved.labels.size(), 1);
    EXPECT_EQ(saved.labels[0].name, QStringLiteral("Base Artwork"));
    EXPECT_FLOAT_EQ(saved.labels[0].width, 120.0f);
    EXPECT_FLOAT_EQ(saved.labels[0].height, 100.0f);
    int carriers = 0;
    for (const ka::Node& node : qAsConst(saved.nodes))
        carriers += node.meshes.contains(0u) && node.baseArtworkIndex == 0;
    EXPECT_EQ(carriers, 1);
    const QImage icon = saved.metadata.icon.pixmap(128, 142).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(128, 142));
    EXPECT_EQ(icon.pixel(102, 124), qRgb(140, 187, 223)) << "the flexible badge";
    EXPECT_LT(qRed(icon.pixel(1, 71)), 188) << "the library frame";
    EXPECT_EQ(icon.pixel(4, 71), qRgb(188, 208, 223)) << "the frame's fill";
    ASSERT_TRUE(dock->Entries().contains(QStringLiteral("Pouch@Flexi")));
    dock->resize(400, 500);
    dock->show();
    const QString dockShot = QDir::tempPath() + QStringLiteral("/flexi-dock.png");
    dock->grab().save(dockShot);
    ka::testing::KeepArtifact(dockShot);

    // Re-edit: the editor opens at the stored blend; a new empty version keeps the full shape.
    int sliderAtOpen = -1;
    int fullDrawn = 0;
    int previewDrawn = 0;
    AnswerEditor([&](ka::FlexiEdit& editor) {
        sliderAtOpen = editor.Form().previewSlider->value();
        fullDrawn = NonGreyPixels(LabelImage(editor.Form().fullLabel));
        previewDrawn = NonGreyPixels(LabelImage(editor.Form().previewLabel));
        EXPECT_FLOAT_EQ(editor.ArtworkWidth(), 120.0f) << "the base artwork's size comes back";
        Load(editor, editor.Form().addEmptyButton, otherEmptyObj);
        editor.Form().saveButton->click();
    });
    QListWidgetItem* item = Item(QStringLiteral("Pouch@Flexi"));
    ASSERT_NE(item, nullptr);
    Q_EMIT dock->Form().modelListWidget->itemDoubleClicked(item);
    EXPECT_TRUE(Titles().isEmpty()) << Titles().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(sliderAtOpen, 25);
    EXPECT_GT(fullDrawn, 100);
    EXPECT_GT(previewDrawn, 100);
    ka::Model reedited;
    ASSERT_TRUE(ka::LoadModel(written, reedited));
    const ka::Model otherEmpty = Imported(otherEmptyObj);
    ASSERT_EQ(reedited.animMeshes.size(), 3);
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(reedited.animMeshes[m].vertices, full.meshes[m].vertices) << "full shape of mesh " << m;
        EXPECT_EQ(reedited.meshes[m].vertices, otherEmpty.meshes[m].vertices) << "new empty shape of mesh " << m;
    }
}

// Versions that do not match cannot be saved; a plain library model is not opened for editing.
TEST_F(FlexiEditTest, MismatchAndPlainModels)
{
    ka::Model model;
    ka::FlexiEdit editor(document, &model);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Add flexible Content"));
    EXPECT_TRUE(editor.Form().saveAsTemplateButton->isHidden());
    EXPECT_FALSE(editor.Form().saveButton->isEnabled());
    Load(editor, editor.Form().addEmptyButton, emptyObj);
    prompts().AnswerMessage(ka::PromptButton::Ok);
    Load(editor, editor.Form().addFullButton, extraObj);
    EXPECT_EQ(Titles(), QStringList{"Model Matching Error"});
    EXPECT_EQ(prompts().Messages().value(0).text,
              QStringLiteral("These models components do not match so cannot be used a flexible models."));
    EXPECT_FALSE(editor.Form().saveButton->isEnabled());
    EXPECT_FALSE(editor.Form().addBaseArtGroup->isEnabled());
    // A matching full version mends it; a file that cannot be read leaves the pair as it was.
    prompts().Reset();
    Load(editor, editor.Form().addFullButton, fullObj);
    EXPECT_TRUE(Titles().isEmpty());
    EXPECT_TRUE(editor.Form().saveButton->isEnabled());
    const QString broken = folder + QStringLiteral("/broken.obj");
    ASSERT_TRUE(WriteText(broken, "this is not a model\n"));
    prompts().AnswerMessage(ka::PromptButton::Ok);
    Load(editor, editor.Form().addFullButton, broken);
    EXPECT_EQ(Titles(), QStringList{"Unable to Open"});
    EXPECT_TRUE(editor.Form().saveButton->isEnabled());
    EXPECT_EQ(model.animMeshes.size(), 3);

    ka::Model plain = ka::testing::BottleModel();
    plain.metadata.name = QStringLiteral("Plain");
    plain.metadata.category = QStringLiteral("Rigid");
    QDir().mkpath(shared + QStringLiteral("/Models/Rigid"));
    ka::SaveModel(shared + QStringLiteral("/Models/Rigid/Plain.mdl"), plain);
    dock->RefreshList(true, true);
    QListWidgetItem* item = Item(QStringLiteral("Plain@Rigid"));
    ASSERT_NE(item, nullptr);
    prompts().Reset();
    bool opened = false;
    prompts().AnswerDialog([&opened](QDialog& dialog) {
        opened = true;
        return int(dialog.result());
    });
    Q_EMIT dock->Form().modelListWidget->itemDoubleClicked(item);
    EXPECT_FALSE(opened) << "only flexible models are edited";
    EXPECT_TRUE(Titles().isEmpty());

    // A flexible entry whose file is damaged or gone is reported, and nothing is opened.
    plain.metadata.modelType = ka::ModelMetaData::Flexible;
    const QString damaged = shared + QStringLiteral("/Models/Rigid/Damaged.mdl");
    const QString gone = shared + QStringLiteral("/Models/Rigid/Gone.mdl");
    for (const QString& path : {damaged, gone}) {
        plain.metadata.name = QFileInfo(path).completeBaseName();
        ka::SaveModel(path, plain);
    }
    dock->RefreshList(true, true);
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.resize(file.size() / 2);
    file.close();
    QFile::remove(gone);
    for (const QString& key : {QStringLiteral("Damaged@Rigid"), QStringLiteral("Gone@Rigid")}) {
        SCOPED_TRACE(key.toStdString());
        prompts().Reset();
        opened = false;
        prompts().AnswerMessage(ka::PromptButton::Ok);
        prompts().AnswerDialog([&opened](QDialog& dialog) {
            opened = true;
            return int(dialog.result());
        });
        QListWidgetItem* entry = Item(key);
        ASSERT_NE(entry, nullptr);
        Q_EMIT dock->Form().modelListWidget->itemDoubleClicked(entry);
        EXPECT_FALSE(opened);
        EXPECT_EQ(Titles(), QStringList{"Model Error"});
    }
}

// The template buttons write into the templates folder, making the category's folder, and the
// template dock lists what was written.
TEST_F(FlexiEditTest, SavedAsTemplateAndVariant)
{
    struct Row
    {
        bool variant;
        QString name;
        QString file;
    };
    const Row rows[] = {
        {false, QStringLiteral("Pouch Template"), QStringLiteral("/Templates/Flexi Packs/Pouch Template.tpm")},
        {true, QStringLiteral("Pouch Variant"), QStringLiteral("/Templates/Flexi Packs/Pouch Variant.var")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        prompts().Reset();
        AnswerEditor([&](ka::FlexiEdit& editor) {
            Load(editor, editor.Form().addEmptyButton, emptyObj);
            Load(editor, editor.Form().addFullButton, fullObj);
            (row.variant ? editor.Form().saveAsVarButton : editor.Form().saveAsTemplateButton)->click();
        });
        AnswerSaveAs(row.name, QStringLiteral("Flexi Packs"));
        dock->Form().addFlexiButton->click();
        EXPECT_TRUE(Titles().isEmpty()) << Titles().join(QStringLiteral(", ")).toStdString();
        ka::Model saved;
        ASSERT_TRUE(ka::LoadModel(shared + row.file, saved));
        EXPECT_EQ(saved.metadata.name, row.name);
        EXPECT_EQ(saved.metadata.category, QStringLiteral("Flexi Packs"));
        EXPECT_EQ(saved.animMeshes.size(), 3);
        const QImage icon = saved.metadata.icon.pixmap(128, 142).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(qAlpha(icon.pixel(64, 3)), 0) << "a template icon has no frame fill";
    }
    EXPECT_FALSE(QFileInfo::exists(shared + QStringLiteral("/Models/Flexi Packs")));

    // The same name again: the flexible model's overwrite question; No keeps the file.
    QFile first(shared + rows[0].file);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray before = first.readAll();
    first.close();
    prompts().Reset();
    AnswerEditor([&](ka::FlexiEdit& editor) {
        Load(editor, editor.Form().addEmptyButton, otherEmptyObj);
        Load(editor, editor.Form().addFullButton, fullObj);
        editor.Form().saveAsTemplateButton->click();
    });
    AnswerSaveAs(rows[0].name, QStringLiteral("Flexi Packs"));
    prompts().AnswerMessage(ka::PromptButton::No);
    dock->Form().addFlexiButton->click();
    EXPECT_EQ(Titles(), QStringList{"Model Overwrite Warning"});
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_TRUE(first.readAll() == before);
    ka::TemplateDockWidget templates(document, QStringLiteral("Templates"));
    EXPECT_TRUE(templates.Templates().contains(QStringLiteral("Pouch Template")));
}

} // namespace
