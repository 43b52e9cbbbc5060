// The shape modeller's library pane under Xvfb: imports of real drawings (DXF written by ezdxf, a
// hand-written CF2, a PDF with layers), extraction from a data file, deletion of exactly the files
// listed, and drops of library shapes onto the stack.

#include "ModellerFixtures.h"

#include "common/ZUNOShapeDropEvent.h"
#include "model/SingleObjectFile.h"
#include "templates/Shape.h"
#include "templates/ShapeLibrary.h"
#include "templates/TemplateCmdStack.h"
#include "templates/turned/DrawPoint.h"
#include "templates/turned/SpinnerShapeWriter.h"

#include "support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

namespace {

using ka::Shape;
using ka::Spinner3DObject;
using ka::testing::ScriptedPrompts;

class Spinner3DLibraryTest : public ka::testing::ModellerTest
{
protected:
    static void SetUpTestSuite()
    {
        QString failure;
        s_fixtures = ka::testing::MakeScriptFixtures(
            ka::testing::SourceDir() + QStringLiteral("/tests/templates/modeller/modeller_library_fixtures.py"),
            QStringLiteral("modeller-library"), &failure);
        s_failure = failure;
    }

    void SetUp() override
    {
        ModellerTest::SetUp();
        // A library of its own for every test.
        QDir(ka::ShapesFolder()).removeRecursively();
        ka::ShapesFolder();
    }
    void TearDown() override
    {
        QDir(ka::ShapesFolder()).removeRecursively();
        ModellerTest::TearDown();
    }

    QString Fixture(const char* name) const { return s_fixtures + QLatin1Char('/') + QLatin1String(name); }
    static QString Library(const QString& name) { return ka::ShapesFolder() + QLatin1Char('/') + name + QStringLiteral(".shp"); }

    static QString s_fixtures;
    static QString s_failure;
};

QString Spinner3DLibraryTest::s_fixtures;
QString Spinner3DLibraryTest::s_failure;

void AnswerUnits(const QString& unit)
{
    ScriptedPrompts::Instance().AnswerDialog([unit](QDialog& d) {
        if (auto* combo = d.findChild<QComboBox*>())
            combo->setCurrentIndex(combo->findText(unit, Qt::MatchStartsWith));
        d.accept();
        return d.result();
    });
}

/// Answers the layer question keeping the layers whose names are listed.
void AnswerLayers(const QStringList& keep)
{
    ScriptedPrompts::Instance().AnswerDialog([keep](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("PDF Layer Selection"));
        auto* list = d.findChild<QListWidget*>();
        for (int i = 0; list && i < list->count(); ++i)
            list->item(i)->setCheckState(keep.contains(list->item(i)->text().trimmed()) ? Qt::Checked : Qt::Unchecked);
        d.accept();
        return d.result();
    });
}

QStringList ListedNames(Ui_spinner3DTemplateClass& ui)
{
    QStringList names;
    for (int i = 0; i < ui.shapesListWidget->count(); ++i)
        names << ui.shapesListWidget->item(i)->text();
    return names;
}

int shapeCount(Ui_spinner3DTemplateClass& ui)
{
    return ui.shapesListWidget->count();
}

TEST_F(Spinner3DLibraryTest, ImportsOfRealDrawingsBecomeLibraryOutlines)
{
    if (s_fixtures.isEmpty())
        GTEST_SKIP() << "python3 with ezdxf is needed: " << s_failure.toStdString();
    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    const QString cf2 = ka::testing::WriteTempFile(
        QStringLiteral("tray.cf2"), "$BOF\nV2\nORDER\nx\nEND\nMAIN,tray\nUM\nL,1,2,0,0,0,40,0,0,0\n"
                                    "L,1,2,0,40,0,40,20,0,0\nL,1,2,0,40,20,0,20,0,0\nL,1,2,0,0,20,0,0,0,0\nEND\n");
    struct Case
    {
        const char* name;
        QString file;
        const char* unit; // the units question's answer; null: no question may come
        QSizeF size;      // of the stored outline
        QLineF first;     // null: not checked
        int minLines;
    };
    const Case cases[] = {
        {"square", Fixture("square.dxf"), "Millimetres", {10, 10}, QLineF(5, 0, 5, 5), 5},
        {"far", Fixture("far.dxf"), "Millimetres", {20, 10}, QLineF(10, 0, 10, 5), 5},
        {"rounded", Fixture("rounded.dxf"), "Millimetres", {}, QLineF(), 12},
        {"tray", cf2, nullptr, {40, 20}, QLineF(20, 0, 20, 10), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts::Instance().Reset();
        ScriptedPrompts::Instance().AnswerFiles({c.file});
        if (c.unit)
            AnswerUnits(QLatin1String(c.unit));
        ui.addShapeButton->click();
        EXPECT_EQ(ScriptedPrompts::Instance().Dialogs().size(), c.unit ? 1 : 0) << "a CF2 drawing asks no units";
        EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
        Shape shape;
        ASSERT_TRUE(QFileInfo::exists(Library(QLatin1String(c.name))));
        ka::LoadSingleObject(Library(QLatin1String(c.name)), shape);
        const QRectF box = shape.ToPainterPath().boundingRect();
        EXPECT_NEAR(box.center().x(), 0.0, 1e-3) << "centred, however far the drawing lay";
        EXPECT_NEAR(box.center().y(), 0.0, 1e-3);
        if (!c.size.isEmpty()) {
            EXPECT_NEAR(box.width(), c.size.width(), 0.05);
            EXPECT_NEAR(box.height(), c.size.height(), 0.05);
        }
        ASSERT_GE(shape.painterPath.size(), c.minLines);
        const QLineF& first = shape.painterPath.first();
        if (!c.first.isNull()) {
            EXPECT_NEAR(first.x1(), c.first.x1(), 1e-3);
            EXPECT_NEAR(first.y1(), c.first.y1(), 1e-3);
            EXPECT_NEAR(first.x2(), c.first.x2(), 1e-3);
            EXPECT_NEAR(first.y2(), c.first.y2(), 1e-3);
        }
        EXPECT_LT(first.y1(), first.y2()) << "the outline runs towards +y first";
        EXPECT_EQ(shape.painterPath.first().p1(), shape.painterPath.last().p2()) << "closed";
        EXPECT_EQ(shape.path3D.size(), shape.painterPath.size() + 1);
        EXPECT_TRUE(ListedNames(ui).contains(QLatin1String(c.name)));
    }
    ASSERT_EQ(shapeCount(ui), 4);
    // The square: five lines from the right edge's midpoint, anticlockwise.
    Shape square;
    ka::LoadSingleObject(Library(QStringLiteral("square")), square);
    EXPECT_EQ(square.painterPath.size(), 5);

    // Two points make no outline: refused with a message, nothing written.
    ScriptedPrompts::Instance().Reset();
    ScriptedPrompts::Instance().AnswerFiles({Fixture("two.dxf")});
    AnswerUnits(QStringLiteral("Millimetres"));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    ui.addShapeButton->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Shape Import Error"));
    EXPECT_FALSE(QFileInfo::exists(Library(QStringLiteral("two"))));
    // The file dialog offers the four kinds of line data after "All Files".
    const QString filter = ScriptedPrompts::Instance().FileRequests().value(0).filter;
    EXPECT_TRUE(filter.startsWith(QStringLiteral("All Files ("))) << filter.toStdString();
    for (const char* kind : {"DXF Line Data (*.dxf)", "CFF2 Line data (*.cf2)", "PDF Line data (*.pdf)",
                             "Illustrator PDF data (*.ai)"})
        EXPECT_TRUE(filter.contains(QLatin1String(kind))) << kind;

    // Searching filters the list without reading the folder again.
    ui.searchLineEdit->setText(QStringLiteral("SQU"));
    QMetaObject::invokeMethod(ui.searchLineEdit, "textEdited", Q_ARG(QString, QStringLiteral("SQU")));
    EXPECT_EQ(ListedNames(ui), QStringList{QStringLiteral("square")});
}

TEST_F(Spinner3DLibraryTest, PdfPathsOfTheChosenLayersBecomeNumberedShapes)
{
    if (s_fixtures.isEmpty())
        GTEST_SKIP() << "python3 with ezdxf is needed: " << s_failure.toStdString();
    const QString pdf = Fixture("box.pdf");
    if (ka::testing::HaveTool(QStringLiteral("qpdf"))) {
        QString output;
        EXPECT_EQ(ka::testing::RunProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &output), 0)
            << output.toStdString();
    }
    if (ka::testing::HaveTool(QStringLiteral("mutool"))) {
        QString output;
        ka::testing::RunProgram(QStringLiteral("mutool"), {QStringLiteral("show"), pdf, QStringLiteral("trailer/Root/OCProperties")},
                                &output);
        EXPECT_EQ(output.count(QStringLiteral("0 R")), 6) << "two layers, listed, ordered and on" << output.toStdString();
    }
    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    struct Case
    {
        const char* name;
        QString file;
        QStringList layers;
        QStringList written;
        QSizeF firstSize; // mm
    };
    const QString ai = ka::testing::MakeTempFolder(QStringLiteral("ai")) + QStringLiteral("/art.ai");
    QFile::copy(pdf, ai);
    const double mm = 25.4 / 72.0;
    const Case cases[] = {
        {"both layers", pdf, {"Cut", "Guides"}, {"box0", "box1", "box2"}, {60 * mm, 40 * mm}},
        {"the cut layer", pdf, {"Cut"}, {"box0", "box1"}, {60 * mm, 40 * mm}},
        {"the guides only", pdf, {"Guides"}, {"box"}, {80 * mm, 30 * mm}},
        {"an Illustrator file", ai, {"Guides"}, {"art"}, {80 * mm, 30 * mm}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(ka::ShapesFolder()).removeRecursively();
        ka::ShapesFolder();
        ScriptedPrompts::Instance().Reset();
        ScriptedPrompts::Instance().AnswerFiles({c.file});
        AnswerLayers(c.layers);
        ui.addShapeButton->click();
        QStringList written = QDir(ka::ShapesFolder()).entryList({QStringLiteral("*.shp")}, QDir::Files, QDir::Name);
        for (QString& w : written)
            w.chop(4);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(ListedNames(ui), c.written);
        Shape first;
        ASSERT_FALSE(c.written.isEmpty());
        ka::LoadSingleObject(Library(c.written.first()), first);
        const QRectF box = first.ToPainterPath().boundingRect();
        EXPECT_NEAR(box.width(), c.firstSize.width(), 0.05);
        EXPECT_NEAR(box.height(), c.firstSize.height(), 0.05);
    }

    // A file that is no PDF says so and writes nothing.
    const QString bad = ka::testing::WriteTempFile(QStringLiteral("bad.ai"), "%!PS-Adobe-3.0\nnot a pdf\n");
    ScriptedPrompts::Instance().Reset();
    ScriptedPrompts::Instance().AnswerFiles({bad});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    ui.addShapeButton->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("PDF/AI Import Error"));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages()[0].text.contains(QStringLiteral("Unable to load file")));
    EXPECT_FALSE(QFileInfo::exists(Library(QStringLiteral("bad"))));
    ka::testing::KeepScreenshot(*dialog, QStringLiteral("modeller-library-imports.png"));
}

TEST_F(Spinner3DLibraryTest, ExtractionNamesSectionsAfterTheFile)
{
    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    SetStack(*dialog, {{30, 0, 20}, {40, 60, 30}, {20, 130, 20}});
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("extract"));
    const QString std = folder + QStringLiteral("/supermarket_bottle.std");
    ASSERT_TRUE(dialog->SaveData(std));
    ScriptedPrompts::Instance().AnswerFiles({std});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    ui.extractShapeButton->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Shape Extract Success"));
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text, QStringLiteral("3 shapes created"));
    EXPECT_EQ(ListedNames(ui), (QStringList{"supermarke0", "supermarke1", "supermarke2"}));
    Shape middle;
    ka::LoadSingleObject(Library(QStringLiteral("supermarke1")), middle);
    EXPECT_EQ(middle.path3D, dialog->Shapes()[1]->OwnPoints());
    EXPECT_FALSE(middle.icon.isNull());

    // Again: asked once, the first Yes overwrites the rest.
    ScriptedPrompts::Instance().Reset();
    ScriptedPrompts::Instance().AnswerFiles({std});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    ui.extractShapeButton->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Shape Overwrite Warning"));
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[1].text, QStringLiteral("3 shapes created"));

    // A file that is no data file writes nothing.
    const QString junk = ka::testing::WriteTempFile(QStringLiteral("junk.std"), "no archive here");
    ScriptedPrompts::Instance().Reset();
    ScriptedPrompts::Instance().AnswerFiles({junk});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    ui.extractShapeButton->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Shape Extraction Error"));
}

TEST_F(Spinner3DLibraryTest, DeleteRemovesExactlyTheListedFiles)
{
    // A shape whose stored name points out of the library, and a file outside that it names.
    const QString outsideFolder = ka::testing::MakeTempFolder(QStringLiteral("outside"));
    const QString outside = outsideFolder + QStringLiteral("/x.shp");
    Shape victim;
    victim.name = QStringLiteral("victim");
    victim.SetPath3D({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 0, 0}});
    ka::SaveSingleObject(outside, victim);
    Shape crafted = victim;
    crafted.name = QStringLiteral("../../x");
    const QString craftedFile = Library(QStringLiteral("crafted"));
    ka::SaveSingleObject(craftedFile, crafted);
    Shape plain = victim;
    plain.name = QStringLiteral("plain");
    ka::SaveSingleObject(Library(QStringLiteral("plain")), plain);
    ASSERT_TRUE(QFile::copy(Library(QStringLiteral("plain")), Library(QStringLiteral("broken"))));
    QFile broken(Library(QStringLiteral("broken")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("damaged");
    broken.close();

    auto dialog = Open();
    Ui_spinner3DTemplateClass& ui = dialog->Form();
    EXPECT_EQ(ListedNames(ui), (QStringList{"../../x", "plain"})) << "the damaged file is skipped";
    ui.shapesListWidget->selectAll();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    ui.removeShapeButton->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages()[0].text.contains(QStringLiteral("selected 2 shapes")));
    EXPECT_FALSE(QFileInfo::exists(craftedFile));
    EXPECT_FALSE(QFileInfo::exists(Library(QStringLiteral("plain"))));
    EXPECT_TRUE(QFileInfo::exists(outside)) << "the name inside the file is not a path";
    EXPECT_TRUE(QFileInfo::exists(Library(QStringLiteral("broken"))));
    EXPECT_TRUE(ListedNames(ui).isEmpty()) << "the list follows the folder, also when it is empty";
}

TEST_F(Spinner3DLibraryTest, DropsInsertOrReplaceAsOneStep)
{
    Shape square;
    square.name = QStringLiteral("Square");
    square.SetPath3D({{10, 0, 0}, {10, 0, 10}, {-10, 0, 10}, {-10, 0, -10}, {10, 0, -10}, {10, 0, 0}});
    ka::SaveSingleObject(Library(QStringLiteral("square")), square);
    Shape flat = square;
    flat.SetPath3D({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    ka::SaveSingleObject(Library(QStringLiteral("flat")), flat);
    const QString outside = ka::testing::MakeTempFolder(QStringLiteral("drop")) + QStringLiteral("/square.shp");
    ka::SaveSingleObject(outside, square);

    auto dialog = Open();
    QUndoStack& history = *dialog->Commands()->Stack();
    const QString prefix = QStringLiteral("Shape000::");
    struct Case
    {
        const char* name;
        QString text;
        float fraction;
        int shapes;     // afterwards
        int messages;
        const char* newName; // of section 1 (insert) or 0 (replace); null: unchanged
        int at;
    };
    const Case cases[] = {
        {"insert at the middle", prefix + Library(QStringLiteral("square")), 0.5f, 3, 0, "square", 1},
        {"replace near the start", prefix + Library(QStringLiteral("square")), 0.01f, 2, 0, "square", 0},
        {"replace near the end", prefix + Library(QStringLiteral("square")), 0.99f, 2, 0, "square", 1},
        {"missing file", prefix + Library(QStringLiteral("gone")), 0.5f, 2, 1, nullptr, 0},
        {"without the prefix", Library(QStringLiteral("square")), 0.5f, 2, 0, nullptr, 0},
        {"another payload", QStringLiteral("Material000::") + Library(QStringLiteral("square")), 0.5f, 2, 0, nullptr, 0},
        {"outside the library", prefix + outside, 0.5f, 2, 0, nullptr, 0},
        {"out through ..", prefix + ka::ShapesFolder() + QStringLiteral("/../x.shp"), 0.5f, 2, 0, nullptr, 0},
        {"no extent", prefix + Library(QStringLiteral("flat")), 0.5f, 2, 1, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        dialog->Form().resetButton->click();
        ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
        ScriptedPrompts::Instance().Reset();
        for (int m = 0; m < c.messages; ++m)
            ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        const std::string before = ka::testing::StackSummary(*dialog);
        QCoreApplication::postEvent(dialog.get(), new ka::ZUNOShapeDropEvent(QPointF(-10, 100 * c.fraction), 0, 0,
                                                                             c.fraction, c.text));
        QCoreApplication::sendPostedEvents(dialog.get());
        EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), c.messages);
        ASSERT_EQ(dialog->Shapes().size(), c.shapes);
        if (!c.newName) {
            EXPECT_EQ(ka::testing::StackSummary(*dialog), before);
            EXPECT_EQ(history.count(), 0);
            continue;
        }
        const Spinner3DObject* added = dialog->Shapes()[c.at];
        EXPECT_EQ(added->name, QLatin1String(c.newName));
        EXPECT_NEAR(added->BoundingRect2D().width(), 20.0, 0.05);
        EXPECT_EQ(dialog->Scene()->Points().size(), c.shapes);
        EXPECT_TRUE(dialog->Scene()->Points()[c.at]->selected);
        if (c.shapes == 3) {
            EXPECT_NEAR(added->verticalPosition, 50.0f, 1e-3);
        } else {
            EXPECT_FLOAT_EQ(added->verticalPosition, c.at == 0 ? 0.0f : 100.0f) << "a replaced section keeps its height";
        }
        ASSERT_EQ(history.count(), 1);
        EXPECT_EQ(history.text(0), QStringLiteral("Add shape to model"));
        dialog->Form().undoButton->click();
        EXPECT_EQ(ka::testing::StackSummary(*dialog), before);
    }
}

} // namespace
