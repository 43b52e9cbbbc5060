// The shape modeller's ".std" data files saved and loaded through the dialog's buttons: what the
// file holds (read by an independent decoder), what a load puts back, and damaged files.

#include "ModellerFixtures.h"

#include "scene/SceneTestUtil.h"
#include "templates/TemplateCmdStack.h"
#include "templates/turned/DrawPoint.h"
#include "templates/turned/SpinnerShapeWriter.h"
#include "templates/turned/SweepMesh.h"
#include "model/SingleObjectFile.h"

#include "support/ResourceCost.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>

namespace {

using ka::Spinner3DObject;
using ka::Spinner3DTemplate;
using ka::testing::StackSummary;

class Spinner3DFilesTest : public ka::testing::ModellerTest
{
};

struct Settings
{
    int smoothing;
    double angle;
    int divisions;
    int arcDivisions;
    bool interim;
};

Settings SettingsOf(Ui_spinner3DTemplateClass& ui)
{
    return {ui.smoothingComboBox->currentIndex(), ui.smoothAngleSpinBox->value(), ui.divisionsSpinBox->value(),
            ui.arcDivisionsSpinBox->value(), ui.addIterimShapesCheckBox->isChecked()};
}

TEST_F(Spinner3DFilesTest, ASavedStackLoadsBackWithAllItsSettings)
{
    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    SetStack(*dialog, {{30, 0, 20}, {40, 60, 30}, {20, 130, 20}, {24, 150, 24}});
    // An arc join, a parallel arc, a tilt and a split mark.
    SelectOnly(*dialog, 0);
    ui.arcButton->click();
    ui.radiusSpinBox->setValue(250.0);
    SelectOnly(*dialog, 1);
    ui.rotationSpinBox->setValue(10.0);
    ui.splitMeshButton->click();
    SelectOnly(*dialog, 2);
    ui.arcParallelButton->click();
    ui.smoothingComboBox->setCurrentIndex(2);
    ui.smoothAngleSpinBox->setValue(30.0);
    ui.divisionsSpinBox->setValue(40);
    ui.arcDivisionsSpinBox->setValue(7);
    ui.addIterimShapesCheckBox->setChecked(true);
    const std::string saved = StackSummary(*dialog);
    const Settings settings = SettingsOf(ui);

    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("std"));
    const QString path = folder + QStringLiteral("/bottle.old.std");
    ka::testing::ScriptedPrompts::Instance().AnswerFiles({path});
    ui.saveDataButton->click();
    ASSERT_TRUE(QFileInfo::exists(path));
    ka::testing::KeepArtifact(path);
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("Spinner3DTemplate/lastsavefolder")).toString(),
              QFileInfo(path).absolutePath());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Shape Modeller Template")) << "saving keeps the title";

    // The file as an independent reader sees it: four shape records and the settings, the
    // smoothing choice beside the older flag.
    if (ka::testing::HaveTool(QStringLiteral("python3"))) {
        const QStringList keyTypes{
            "data:records", "smoothingValue:f64", "numDivisions:i32", "numArcDivisions:i32", "doSmoothing:bool",
            "doInterimShapes:bool", "smoothingChoice:i32", "version:u32", "shapeType:i32", "centrePoint:v2",
            "vertPosition:f64", "path:list", "length:f64", "xScale:f64", "zScale:f64", "isArc:bool",
            "arcRadius:f64", "objWidth:f64", "objDepth:f64", "shapeName:str", "frontAngle:f64", "sideAngle:f64",
            "isParallel:bool", "frontParallelRadius:f64", "sideParallelRadius:f64", "path3D:list", "isPath3D:bool",
            "centrePoint3D:v3", "editPath:list", "resetPath:list", "isSplitPoint:bool", "arcStyle:i32"};
        const QStringList lines = ka::testing::DecodedFields(path, keyTypes);
        EXPECT_EQ(lines.value(0), QStringLiteral("data=4")) << lines.join(QLatin1Char('\n')).toStdString();
        for (const char* expected : {"smoothingValue=30", "numDivisions=40", "numArcDivisions=7", "doSmoothing=false",
                                     "doInterimShapes=true", "smoothingChoice=2", "data[0].arcStyle=1",
                                     "data[0].isArc=true", "data[0].arcRadius=250", "data[1].isSplitPoint=true",
                                     "data[1].frontAngle=10", "data[2].arcStyle=4", "data[3].vertPosition=150"})
            EXPECT_TRUE(lines.contains(QLatin1String(expected))) << expected << "\n"
                                                                 << lines.join(QLatin1Char('\n')).toStdString();
    } else {
        ADD_FAILURE() << "python3 is needed to read the data file independently";
    }

    // Back to the defaults, then the file: the stack and the five settings are what was saved.
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    ui.resetButton->click();
    ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
    ui.frontGraphicsView->setFocus();
    SelectOnly(*dialog, 1);
    ui.widthSpinBox->SetMetricValue(33.0);
    ASSERT_EQ(dialog->Commands()->Stack()->count(), 1);
    ka::testing::ScriptedPrompts::Instance().AnswerFiles({path});
    ui.loadDataButton->click();
    EXPECT_EQ(StackSummary(*dialog), saved);
    const Settings loaded = SettingsOf(ui);
    EXPECT_EQ(loaded.smoothing, settings.smoothing);
    EXPECT_EQ(ui.smoothingComboBox->currentText(), QStringLiteral("Final Model Only"));
    EXPECT_DOUBLE_EQ(loaded.angle, settings.angle);
    EXPECT_EQ(loaded.divisions, settings.divisions);
    EXPECT_EQ(loaded.arcDivisions, settings.arcDivisions);
    EXPECT_EQ(loaded.interim, settings.interim);
    EXPECT_EQ(dialog->Shapes()[0]->DivisionSteps().size(), 41);
    EXPECT_EQ(dialog->Scene()->Points()[0]->tag, 1) << "the scene shows the arc join";
    EXPECT_TRUE(dialog->Scene()->Points()[1]->splitMeshPoint);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Shape Modeller Template - bottle"));
    EXPECT_EQ(dialog->DataName(), QStringLiteral("bottle"));
    EXPECT_EQ(dialog->Commands()->Stack()->count(), 0) << "loading clears the history";
    EXPECT_EQ(dialog->CurrentView(), 0);
    EXPECT_TRUE(dialog->Scene()->Points()[1]->selected) << "the selection stays";

    // The next save proposes the loaded name in the save folder.
    ka::testing::ScriptedPrompts::Instance().AnswerFiles({});
    ui.saveDataButton->click();
    ASSERT_FALSE(ka::testing::ScriptedPrompts::Instance().FileRequests().isEmpty());
    EXPECT_EQ(ka::testing::ScriptedPrompts::Instance().FileRequests().last().directory,
              QFileInfo(path).absolutePath() + QStringLiteral("/bottle.std"));
    ka::testing::KeepScreenshot(*dialog, QStringLiteral("modeller-loaded-stack.png"));
}

TEST_F(Spinner3DFilesTest, DamagedFilesChangeNothing)
{
    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    SetStack(*dialog, {{30, 0, 20}, {40, 60, 30}, {20, 130, 20}});
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("std-bad"));
    const QString good = folder + QStringLiteral("/good.std");
    ASSERT_TRUE(dialog->SaveData(good));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();

    SetStack(*dialog, {{20, 0, 20}, {26, 50, 20}});
    SelectOnly(*dialog, 0);
    ui.widthSpinBox->SetMetricValue(22.0);
    const std::string before = StackSummary(*dialog);
    const QString title = dialog->windowTitle();
    struct Case
    {
        const char* name;
        QByteArray content;
    };
    QByteArray flipped = bytes;
    flipped[bytes.size() / 2] = char(flipped[bytes.size() / 2] ^ 0x5a);
    const Case cases[] = {
        {"truncated", bytes.left(bytes.size() / 2)},
        {"flipped byte", flipped},
        {"not an archive", QByteArray("hello, this is not a shape file")},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QStringLiteral("/bad.std");
        QFile bad(path);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(c.content);
        bad.close();
        ka::testing::ScriptedPrompts::Instance().Reset();
        ka::testing::ScriptedPrompts::Instance().AnswerFiles({path});
        ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        ui.loadDataButton->click();
        const auto& messages = ka::testing::ScriptedPrompts::Instance().Messages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].title, QStringLiteral("Load Model Data"));
        EXPECT_FALSE(messages[0].text.isEmpty());
        EXPECT_EQ(StackSummary(*dialog), before);
        EXPECT_EQ(dialog->windowTitle(), title);
        EXPECT_EQ(dialog->Commands()->Stack()->count(), 1) << "the history stays";
        EXPECT_TRUE(ui.statusLabel->text().isEmpty());
    }

    // A save that cannot write says so and leaves the target as it was.
    ka::testing::ScriptedPrompts::Instance().Reset();
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    EXPECT_FALSE(dialog->SaveData(folder + QStringLiteral("/missing/folder/x.std")));
    ASSERT_EQ(ka::testing::ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ka::testing::ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Save Model Data"));

    // A cancelled dialog reads nothing.
    ka::testing::ScriptedPrompts::Instance().Reset();
    ka::testing::ScriptedPrompts::Instance().AnswerFiles({});
    ui.loadDataButton->click();
    EXPECT_EQ(StackSummary(*dialog), before);
}

TEST_F(Spinner3DFilesTest, LongStacksLoadInLinearTimeAndTheLimitIsSaid)
{
    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    ui.addIterimShapesCheckBox->setChecked(false);
    SetStack(*dialog, {{20, 0, 20}, {26, 50, 20}});
    const std::string before = StackSummary(*dialog);
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("std-long"));
    // Stacks of circles 0.1 mm apart, written as the dialog writes them.
    const auto write = [&folder](int count) {
        ka::SpinnerShapeWriter writer;
        writer.doInterimShapes = false;
        for (int i = 0; i < count; ++i) {
            Spinner3DObject shape(1, 30.0f + float(i % 2), 30.0f, 0.1f * float(i), QVector3D(), QStringLiteral("Circle"));
            writer.data.append(ka::SpinnerShapeInfo::FromShape(shape));
        }
        const QString path = folder + QStringLiteral("/stack-%1.std").arg(count);
        ka::SaveSingleObject(path, writer);
        return path;
    };
    struct Case
    {
        int shapes;
        const char* message; // empty: the stack loads
    };
    const Case cases[] = {
        {ka::SweepMesh::kMaxSections + 1, "The file holds 5001 shapes; a model takes at most 5000."},
        {1000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shapes);
        const QString path = write(c.shapes);
        ka::testing::ScriptedPrompts::Instance().Reset();
        ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        // Processor time, not wall time: the figure holds on a loaded machine too.
        const qint64 start = ka::testing::ProcessorMs();
        const bool loaded = dialog->LoadData(path);
        const qint64 ms = ka::testing::ProcessorMs() - start;
        const auto& messages = ka::testing::ScriptedPrompts::Instance().Messages();
        if (*c.message) {
            EXPECT_FALSE(loaded);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].text, QLatin1String(c.message));
            EXPECT_EQ(StackSummary(*dialog), before);
        } else {
            EXPECT_TRUE(loaded);
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(dialog->Scene()->Points().size(), c.shapes);
        }
        // A sanitizer build takes some 2.5 s of processor time for the thousand shapes with the
        // model built (30 s when the outline was redrawn and the progress shown for every one).
        EXPECT_LT(ms, 8000) << "the outline is drawn once, not once per shape";
        RecordProperty("load_ms_" + std::to_string(c.shapes), int(ms));
    }
}

} // namespace
