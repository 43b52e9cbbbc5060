#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/DoubleSpinBox.h"
#include "dialogs/SaveAs.h"
#include "model/core/DocumentWriter.h"
#include "model/SingleObjectFile.h"
#include "templates/Substrate.h"
#include "templates/SubstrateEditor.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

namespace {

QString SubstratesFolder()
{
    const QString folder = ka::SharedDataFolder() + QStringLiteral("/Substrates");
    QDir().mkpath(folder);
    return folder;
}

/// Sets the system units for one test and puts the stored choice back afterwards.
struct UnitsScope
{
    explicit UnitsScope(int units) { ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), units); }
    ~UnitsScope() { ka::AppGlobals::Settings()->remove(QStringLiteral("Preferences/systemUnits")); }
};

class EmptyRecord : public ka::Serialise
{
public:
    void Read(ka::DocumentReader&) override {}
    void Write(ka::DocumentWriter& w) const override { w.WriteValue(QStringLiteral("other"), qint32(1)); }
};

TEST(SubstrateRecord, KeysReadBackAndAbsentKeysKeepDefaults)
{
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("sub")) + QStringLiteral("/Board.sub");
    ka::Substrate board;
    board.frontMaterial.SetName(QStringLiteral("White"));
    board.thickness = 0.45f;
    board.useBackForSide = false;
    ka::SaveSingleObject(path, board);
    ka::Substrate back;
    ka::LoadSingleObject(path, back);
    EXPECT_EQ(back.frontMaterial.Name(), QStringLiteral("White"));
    EXPECT_EQ(back.backMaterial.Name(), QStringLiteral("Default Back Material"));
    EXPECT_EQ(back.backMaterial.Source(ka::Material::Diffuse).colour, QColor(164, 128, 100));
    EXPECT_FLOAT_EQ(back.thickness, 0.45f);
    EXPECT_FALSE(back.useBackForSide);

    ka::SaveSingleObject(path, EmptyRecord());
    ka::Substrate defaults;
    defaults.thickness = 0.0f;
    ka::LoadSingleObject(path, defaults);
    EXPECT_EQ(defaults.thickness, 0.0f);
    EXPECT_TRUE(defaults.useBackForSide);
}

/// Answers the Save As dialog that the editor opens with a name, once it is shown.
void AnswerSaveAs(const QString& name)
{
    QTimer::singleShot(0, [name]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<ka::SaveAs*>(w)) {
                dialog->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(name);
                dialog->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
                return;
            }
        }
        ADD_FAILURE() << "no Save As dialog";
    });
}

TEST(SubstrateEditor, SaveAsEncodesTheNameAndSideGroupFollowsTheBox)
{
    const QString folder = SubstratesFolder();
    ka::Substrate substrate;
    ka::SubstrateEditor editor(&substrate, QString(), true);
    auto* box = editor.findChild<QCheckBox*>(QStringLiteral("sideCheckBox"));
    auto* side = editor.findChild<QGroupBox*>(QStringLiteral("sideGroup"));
    ASSERT_TRUE(box && side);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(side->isEnabled());
    box->setChecked(false);
    EXPECT_TRUE(side->isEnabled());
    box->setChecked(true);
    EXPECT_FALSE(side->isEnabled());
    // A fresh substrate lists its own three materials.
    EXPECT_EQ(editor.findChild<QComboBox*>(QStringLiteral("frontCombo"))->currentText(),
              QStringLiteral("Default Front Material"));

    editor.show();
    AnswerSaveAs(QStringLiteral("A/B"));
    editor.findChild<QPushButton*>(QStringLiteral("saveAsButton"))->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.Name(), QStringLiteral("A%2FB"));
    ka::Substrate saved;
    ka::LoadSingleObject(folder + QStringLiteral("/A%2FB.sub"), saved);
    EXPECT_EQ(saved.frontMaterial.Source(ka::Material::Diffuse).colour, QColor(200, 200, 200));
    EXPECT_EQ(saved.sideMaterial.Name(), saved.backMaterial.Name());
    EXPECT_TRUE(saved.useBackForSide);
}

TEST(SubstrateEditor, ImperialThicknessIsStoredInMillimetres)
{
    SubstratesFolder();
    const struct
    {
        int units;
        double shown;
        float stored;
        const char* suffix;
    } cases[] = {{1, 0.02, 0.508f, " in"}, {0, 0.5, 0.5f, " mm"}};
    for (const auto& c : cases) {
        UnitsScope units(c.units);
        ka::Substrate substrate;
        substrate.thickness = 0.5f;
        const QString name = QStringLiteral("Thick %1").arg(c.units);
        ka::SubstrateEditor editor(&substrate, name, true);
        auto* spin = editor.findChild<ka::DoubleSpinBox*>(QStringLiteral("thicknessSpinBox"));
        EXPECT_DOUBLE_EQ(spin->value(), c.shown);
        EXPECT_EQ(spin->suffix(), QString::fromLatin1(c.suffix));
        editor.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        ka::Substrate saved;
        ka::LoadSingleObject(editor.SubstratePath(name), saved);
        EXPECT_NEAR(saved.thickness, c.stored, 1e-6f);
    }
}

TEST(SubstrateEditor, FailedWriteAndEmptyNameKeepTheEditorOpen)
{
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    const QString folder = SubstratesFolder();
    ka::Substrate substrate;
    {
        ka::SubstrateEditor editor(&substrate, QString(), true);
        prompts.AnswerMessage(ka::PromptButton::Ok);
        editor.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        EXPECT_NE(editor.result(), QDialog::Accepted);
        EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Substrate Name Error"));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.sub")));
    }
    // A read-only target cannot be replaced.
    const QString locked = folder + QStringLiteral("/Locked.sub");
    ka::SaveSingleObject(locked, substrate);
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    {
        ka::SubstrateEditor editor(&substrate, QStringLiteral("Locked"), true);
        prompts.AnswerMessage(ka::PromptButton::Ok);
        editor.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        EXPECT_NE(editor.result(), QDialog::Accepted);
        EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Substrate Write Error"));
        EXPECT_EQ(prompts.Messages().last().text, QStringLiteral("Failed to write %1.").arg(locked));
        EXPECT_EQ(editor.Name(), QStringLiteral("Locked"));
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(SubstrateEditor, Screenshot)
{
    ka::Substrate substrate;
    ka::SubstrateEditor editor(&substrate, QStringLiteral("Board"), true);
    editor.show();
    QApplication::processEvents();
    const QString path = ka::testing::TestRoot() + QStringLiteral("/substrate-editor.png");
    ASSERT_TRUE(editor.grab().save(path));
    ka::testing::KeepArtifact(path);
    editor.close();
}

} // namespace

namespace {

/// Writes a library material file as the material library stores it.
ka::Material LibraryMaterial(const QString& name, const QColor& colour)
{
    ka::Material material;
    material.SetName(name);
    material.SetCategory(QStringLiteral("Boards"));
    material.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(colour));
    QPixmap icon(48, 48);
    icon.fill(colour);
    material.SetIcon(QIcon(icon));
    const QString folder = ka::SharedDataFolder() + QStringLiteral("/Materials/Boards");
    QDir().mkpath(folder);
    ka::SaveSingleObject(folder + QLatin1Char('/') + name + QStringLiteral(".mat"), material);
    return material;
}

TEST(SubstrateLibrary, NamesInTheLibraryAreSelectedAndReloadedOnSave)
{
    SubstratesFolder();
    ka::Material white = LibraryMaterial(QStringLiteral("White Board"), QColor(250, 250, 245));
    ka::Material kraft = LibraryMaterial(QStringLiteral("Kraft"), QColor(170, 120, 70));
    // The substrate names library materials but holds other colours: the save takes the library's.
    white.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(1, 1, 1)));
    ka::Substrate substrate(white, kraft, kraft, 0.4f, false);
    ka::SubstrateEditor editor(&substrate, QStringLiteral("Folding Box Board"), true);
    auto* front = editor.findChild<QComboBox*>(QStringLiteral("frontCombo"));
    EXPECT_EQ(front->count(), 2);
    EXPECT_EQ(front->currentText(), QStringLiteral("White Board"));
    EXPECT_FALSE(editor.findChild<QLabel*>(QStringLiteral("frontPreview"))->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(editor.findChild<QGroupBox*>(QStringLiteral("sideGroup"))->isEnabled());
    editor.show();
    QApplication::processEvents();
    const QString shot = ka::testing::TestRoot() + QStringLiteral("/substrate-editor-library.png");
    ASSERT_TRUE(editor.grab().save(shot));
    ka::testing::KeepArtifact(shot);

    editor.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    ASSERT_EQ(editor.result(), QDialog::Accepted);
    ka::Substrate saved;
    ka::LoadSingleObject(editor.SubstratePath(QStringLiteral("Folding Box Board")), saved);
    EXPECT_EQ(saved.frontMaterial.Source(ka::Material::Diffuse).colour, QColor(250, 250, 245));
    EXPECT_EQ(saved.sideMaterial.Name(), QStringLiteral("Kraft"));
    EXPECT_FALSE(saved.useBackForSide);
    EXPECT_NEAR(saved.thickness, 0.4f, 1e-6f);
}

} // namespace
