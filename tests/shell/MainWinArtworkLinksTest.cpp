/*
 * Drives a real main window through its artwork features and checks the project, the undo stack,
 * the settings and the prompts afterwards. Renderer types 0 and 2 are outside editors, played here
 * by a local socket that speaks the link's protocol; type 1 is the built-in PDF editor, which
 * renders small PDFs written by the helpers below. Settings, the undo stack and the scripted
 * prompts are shared by the whole process, so a test that leaves something in them changes the
 * next one. Settings must be stored before the window that reads them is built, and answers to
 * prompts must be scripted before the action that raises them.
 */
#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "artwork/AIHandler.h"
#include "artwork/IPServer.h"
#include "common/AppGlobals.h"
#include "dialogs/prompt/Prompt.h"
#include "model/ByteBuffer.h"
#include "model/EditorLabelPacket.h"
#include "model/EditorMessageCodes.h"

#include "artwork/LinkTestUtil.h"
#include "artwork/PdfTestWriter.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "document/commands/AddLayer.h"
#include "docks/CartonDockFixtures.h"
#include "docks/CartonDockWidget.h"
#include "docks/CartonFoldWidget.h"
#include "docks/ObjectDockWidget.h"
#include "docks/TemplateDockWidget.h"
#include "common/SharedDataFolder.h"
#include "model/LabelMeshes.h"
#include "ui_templateDW.h"
#include "docks/ObjectStandardItemModel.h"
#include "view/RenderView.h"
#include "model/Label.h"
#include "shell/TemplateLibraryDriver.h"
#include "support/ModalDialogDriver.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QLocalSocket>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>
#include <QUrl>

#include "dialogs/OptionsList.h"
#include "model/Label.h"
#include "model/Layer.h"

#include <memory>

namespace {

using ka::testing::ScriptedPrompts;

// Base fixture for these tests. It isolates only the "MainWin" settings group and the outside
// editors switch; a test that writes "Preferences" keys or fills the undo stack has to deal with
// those itself.
class MainWinArtworkLinksTest : public ::testing::Test
{
protected:
    // Removing a group name in QSettings removes every key below it, so the stored renderer type
    // and the last open folder both go.
    void SetUp() override { settings()->remove(QStringLiteral("MainWin")); }
    void TearDown() override
    {
        settings()->remove(QStringLiteral("MainWin"));
        // The switch is static and outlives any window. Left on, it would make the test that
        // expects only type 1 to be offered fail, depending on the order in which the tests run.
        ka::MainWin::SetOutsideEditorsAvailable(false);
    }
    /// The outside editors' link, driven by a stand-in plug-in on a system where they would run.
    static void OfferOutsideEditors() { ka::MainWin::SetOutsideEditorsAvailable(true); }
    // These are the settings the program itself reads and writes, so a value stored here is what
    // the next window sees.
    static QSettings* settings() { return ka::AppGlobals::Settings(); }
    /// The built-in PDF editor renders the labels, at a texture size of 1024.
    static void UseTheBuiltInEditor()
    {
        // To be called before a window is built when the window should start from these values.
        // The texture size is outside the group that the fixture clears, so it stays stored after
        // the test.
        settings()->setValue(QStringLiteral("MainWin/ArtworkRendererType"), 1);
        settings()->setValue(QStringLiteral("Preferences/textureSize"), 1024);
    }
    // The default of -5 is a value that no test stores, so a missing key cannot be mistaken for a
    // renderer type.
    static int Stored() { return settings()->value(QStringLiteral("MainWin/ArtworkRendererType"), -5).toInt(); }
    // QIcon has no comparison of its own. Drawing both icons at 16 by 16 and comparing the images
    // tells whether they show the same picture.
    static QImage Picture(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }
    static QImage Picture(const char* resource) { return Picture(QIcon(QLatin1String(resource))); }

    /// A stand-in plug-in on the link's real local server, past the version handshake.
    static std::unique_ptr<QLocalSocket> Plugin(ka::AIHandler& link)
    {
        // The caller must keep the returned socket: destroying it closes the connection, and the
        // link would then no longer have an editor on the other side.
        auto peer = std::make_unique<QLocalSocket>();
        // An EXPECT and not an ASSERT, because googletest's ASSERT macros return without a value
        // and so cannot be used in a function that returns one.
        EXPECT_TRUE(link.Server() && link.Server()->IsListening());
        // Without a server the socket is handed back unconnected, so the caller's own check of
        // IsConnected fails instead of a null pointer being followed here.
        if (!link.Server())
            return peer;
        peer->connectToServer(link.Server()->FullServerName());
        EXPECT_TRUE(peer->waitForConnected(2000));
        ka::testing::SpinLink(30);
        // The greeting is three 32-bit integers: the kVern code, then 5 and 0. The label packets
        // further down are built with the same pair, so the two have to be changed together.
        ka::testing::PeerWrite(*peer, ka::testing::LinkInt32(ka::EditorCode::kVern) + ka::testing::LinkInt32(5)
                                          + ka::testing::LinkInt32(0));
        // The outcome of the wait is not reported here; callers assert IsConnected themselves,
        // which stops the test at the place where the link is needed.
        ka::testing::SpinLinkUntil([&] { return link.IsConnected(); });
        return peer;
    }
};

// The fixture leaves outside editors switched off, so whatever is stored, whether in range,
// negative or too large, has to end up as type 1.
TEST_F(MainWinArtworkLinksTest, OnlyTheBuiltInEditorIsOfferedOnThisSystem)
{
    for (int stored : {0, 2, 1, -1, 7}) {
        EXPECT_EQ(ka::MainWin::RendererTypeFor(stored, true), 1) << stored;
        EXPECT_EQ(ka::MainWin::RendererTypeFor(stored, false), 1) << stored;
    }
    // A choice of PackZ stored earlier: the built-in editor, written back, and the menu offers
    // nothing else.
    settings()->setValue(QStringLiteral("MainWin/ArtworkRendererType"), 2);
    // Built after the setting is stored, since the constructor is where the stored type is read,
    // corrected and written back.
    ka::MainWin window;
    EXPECT_EQ(window.ArtworkRendererType(), 1);
    EXPECT_EQ(Stored(), 1);
    const Ui::MainWinClass& ui = window.Form();
    EXPECT_EQ(ui.actionLinkIllustrator->text(), QStringLiteral("Link to Zuno PDF Editor"));
    EXPECT_FALSE(ui.actionRendererIllustrator->isEnabled());
    EXPECT_FALSE(ui.actionRendererPackZ->isEnabled());
    EXPECT_TRUE(ui.actionRendererZUNOPDFEditor->isEnabled());
    EXPECT_EQ(Picture(ui.actionRendererZUNOPDFEditor->icon()), Picture(":/resource/tick-on.png"));
    // The entry is triggered from code although it is disabled. The renderer has to stay at 1 and
    // no question may come up.
    ui.actionRendererPackZ->trigger();
    EXPECT_EQ(window.ArtworkRendererType(), 1);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
}

// Checks the mapping from stored number to renderer first as a plain function, then through a
// window whose texts, tooltips and icons have to follow it.
TEST_F(MainWinArtworkLinksTest, StoredTypeGivesTheRenderer)
{
    // Has to come before the first RendererTypeFor call: with the switch off, each row would give
    // 1.
    OfferOutsideEditors();
    struct Row
    {
        int stored;
        bool hybrid;
        int type;
    };
    // 0, 1 and 2 stand for themselves. A stored -1 is decided by the flag: 2 when hybrid is true,
    // 1 when it is false. Other values outside the range, such as 7 and -3, fall back to 0 with
    // either flag.
    const Row rows[] = {{-1, true, 2}, {-1, false, 1}, {7, true, 0}, {-3, false, 0}, {0, true, 0}, {1, true, 1}, {2, false, 2}};
    for (const Row& row : rows)
        EXPECT_EQ(ka::MainWin::RendererTypeFor(row.stored, row.hybrid), row.type) << row.stored << " " << row.hybrid;

    // A stored 7 becomes Illustrator and is written back; the tool bar follows.
    settings()->setValue(QStringLiteral("MainWin/ArtworkRendererType"), 7);
    ka::MainWin window;
    EXPECT_EQ(window.ArtworkRendererType(), 0);
    // The window corrects the stored value as well as its own: the 7 has been replaced by 0, so
    // the next start finds a valid number.
    EXPECT_EQ(Stored(), 0);
    EXPECT_EQ(ka::MainWin::ArtworkRendererName(), QStringLiteral("Illustrator"));
    const Ui::MainWinClass& ui = window.Form();
    EXPECT_EQ(ui.actionLinkIllustrator->text(), QStringLiteral("Link to Illustrator"));
    EXPECT_EQ(ui.actionLinkIllustrator->toolTip(), QStringLiteral("Create a link to Illustrator"));
    EXPECT_EQ(ui.actionOpeninIllustrator->toolTip(), QStringLiteral("Open a PDF file in Illustrator"));
    EXPECT_EQ(Picture(ui.actionRendererIllustrator->icon()), Picture(":/resource/tick-on.png"));
    EXPECT_EQ(Picture(ui.actionRendererPackZ->icon()), Picture(":/resource/tick-off.png"));

    // No link is active: the menu switches without a question.
    ui.actionRendererPackZ->trigger();
    // The type, the stored setting, the texts, the icons and the link's editor name all have to
    // change in this one step. If one lagged behind, the menu would name one editor while the link
    // started another.
    EXPECT_EQ(window.ArtworkRendererType(), 2);
    EXPECT_EQ(Stored(), 2);
    EXPECT_EQ(ka::MainWin::ArtworkRendererName(), QStringLiteral("PackZ"));
    EXPECT_EQ(ui.actionLinkIllustrator->text(), QStringLiteral("Link to PackZ"));
    EXPECT_EQ(Picture(ui.actionLinkIllustrator->icon()), Picture(":/resource/packzlink.png"));
    EXPECT_EQ(Picture(ui.actionOpeninIllustrator->icon()), Picture(":/resource/openpackz.png"));
    EXPECT_EQ(Picture(ui.actionRendererPackZ->icon()), Picture(":/resource/tick-on.png"));
    EXPECT_EQ(Picture(ui.actionRendererIllustrator->icon()), Picture(":/resource/tick-off.png"));
    EXPECT_EQ(window.ArtworkLink()->EditorName(), QStringLiteral("PackZ"));
    ui.actionRendererZUNOPDFEditor->trigger();
    EXPECT_EQ(ui.actionLinkIllustrator->text(), QStringLiteral("Link to Zuno PDF Editor"));
    // The action's text and the renderer's name differ for type 1: the action says "Editor", the
    // name says "Renderer". The name is the one that turns up in prompt titles such as "Zuno PDF
    // Renderer Update Required".
    EXPECT_EQ(ka::MainWin::ArtworkRendererName(), QStringLiteral("Zuno PDF Renderer"));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
}

// With an editor connected, a switch would cut the link, so it has to ask first. The same switch
// is tried twice, answered No and then Yes.
TEST_F(MainWinArtworkLinksTest, SwitchWhileLinkedAsksAndDecliningChangesNothing)
{
    OfferOutsideEditors();
    settings()->setValue(QStringLiteral("MainWin/ArtworkRendererType"), 0);
    ka::MainWin window;
    ka::AIHandler& link = *window.ArtworkLink();
    std::vector<int> launches;
    // The replacement launcher only records which kind was asked for. Returning true reports a
    // successful start, so the link goes on to wait for an editor, which Plugin then plays.
    link.SetLauncher([&launches](int kind, const QString&, QString&) {
        launches.push_back(kind);
        return true;
    });
    window.Form().actionLinkIllustrator->trigger();
    // One launch, of kind 0, which equals the stored renderer type.
    ASSERT_EQ(launches, std::vector<int>{0});
    auto peer = Plugin(link);
    ASSERT_TRUE(link.IsConnected());

    // The prompt is answered while the action is still running, so the answer has to be waiting
    // before trigger is called.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    window.Form().actionRendererPackZ->trigger();
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Switch Renderer Warning"));
    // After No, everything has to read as before: the type, the stored value, the connection, the
    // editor's name and the text of the action.
    EXPECT_EQ(window.ArtworkRendererType(), 0);
    EXPECT_EQ(Stored(), 0);
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(link.EditorName(), QStringLiteral("Illustrator"));
    EXPECT_EQ(window.Form().actionLinkIllustrator->text(), QStringLiteral("Link to Illustrator"));

    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    window.Form().actionRendererPackZ->trigger();
    EXPECT_EQ(window.ArtworkRendererType(), 2);
    // Yes closes the connection as part of the switch; the socket on this side was not touched.
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(link.EditorName(), QStringLiteral("PackZ"));
}

// No launcher is replaced here, so the link tries to start the outside editor itself and fails.
// The failure must be told in one prompt and must not mark the project as changed.
TEST_F(MainWinArtworkLinksTest, OutsideEditorThatCannotStartLeavesTheProjectAlone)
{
    OfferOutsideEditors();
    settings()->setValue(QStringLiteral("MainWin/ArtworkRendererType"), 0);
    ka::MainWin window;
    // Cleared first, so that a set flag further down can only come from the actions tried here.
    window.setWindowModified(false);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    window.Form().actionLinkIllustrator->trigger();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages()[0].title.startsWith(QStringLiteral("Illustrator")));
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_FALSE(window.ArtworkLink()->IsConnected());

    // The built-in editor needs labels.
    window.Form().actionRendererZUNOPDFEditor->trigger();
    // Scripted only after the switch to type 1, which is expected to ask nothing; the answer is
    // meant for the prompt about missing labels.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    window.Form().actionLinkIllustrator->trigger();
    // Messages are kept for the whole test, so the second prompt makes the count 2 and stands at
    // index 1.
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[1].text,
              QStringLiteral("PDF Editor cannot be used as no labels have been created."));
    // The refusal comes before the window is made, so there is no empty editor left to close.
    EXPECT_EQ(window.PdfEditorWindow(), nullptr);
    EXPECT_FALSE(window.isWindowModified());
}

} // namespace

namespace {

/// One page of a PDF: its size in points, its content stream and its resources.
struct TestPdfPage
{
    int width = 0;
    int height = 0;
    // A blue square, 100 by 100 points with its lower left corner at 10, 10. The tests that
    // measure a raster's width rely on these 100 points.
    QByteArray content = "0 0 1 rg 10 10 100 100 re f";
    QByteArray resources = "<< >>";
};

/// A PDF of the given pages, with a correct cross-reference table.
QByteArray PagesPdf(const QVector<TestPdfPage>& pages)
{
    // The file is put together as text, and every offset written below is a byte position in this
    // array. Nothing may be inserted in front of an object once its offset has been noted.
    QByteArray pdf = "%PDF-1.4\n";
    QVector<int> offsets;
    // The object number is the index in this list plus one. Object 1 is the catalog; object 2, the
    // page tree, is reserved empty because its list of pages is not known yet.
    QVector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", QByteArray()};
    QByteArray kids;
    for (const TestPdfPage& page : pages) {
        // Each page takes two objects, the page and its content. The first page finds two objects
        // in the list and becomes object 3 with its content in 4; the second becomes 5 with its
        // content in 6.
        const int pageObject = objects.size() + 1;
        kids += QByteArray::number(pageObject) + " 0 R ";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(page.width) + " "
                       + QByteArray::number(page.height) + "] /Contents " + QByteArray::number(pageObject + 1)
                       + " 0 R /Resources " + page.resources + " >>");
        // Length counts the content alone. The line break in front of "endstream" is not part of
        // the stream.
        objects.append("<< /Length " + QByteArray::number(page.content.size()) + " >>\nstream\n" + page.content
                       + "\nendstream");
    }
    // Now that every page has its number, the reserved entry can be filled. For two pages the list
    // reads "3 0 R 5 0 R" with a count of 2.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    for (int i = 0; i < objects.size(); ++i) {
        // Noted before the object's own header is added, because the table has to point at the
        // object number in "3 0 obj" and not behind it.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = pdf.size();
    // The table has one entry more than there are objects, for the free entry 0. Each entry must
    // be exactly 20 bytes, including the space before the line break, since readers find entries
    // by multiplying.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // Size is the highest object number plus one: a one-page file has four objects and a Size of
    // 5. The number after startxref is where the word "xref" begins.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

/// A one-page PDF of the given page size.
QByteArray PagePdf(int width, int height)
{
    // The page keeps the default content, so page files made this way show the blue square on a
    // page of any size.
    return PagesPdf({TestPdfPage{width, height}});
}

// Follows AddLabelFromPdf through its three outcomes: a good file gives a label of the page's
// size, a damaged one gives a prompt, and a missing one gives neither.
TEST_F(MainWinArtworkLinksTest, LabelFromPdfTakesTheCropBoxInMillimetres)
{
    QTemporaryDir folder;
    const QString letter = folder.filePath(QStringLiteral("box.final.pdf"));
    {
        // The inner block closes the file at its end. The bytes are then on disk before qpdf and
        // the window open it.
        QFile file(letter);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PagePdf(612, 792));
    }
    QString checked;
    // A second opinion on the writer above. qpdf's exit code is 0 only if it found neither errors
    // nor warnings, so a wrong offset shows up here and not as a puzzling failure of the window.
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), letter}, &checked), 0)
        << checked.toStdString();
    ka::MainWin window;
    const QSharedPointer<ka::Document> document = window.CurrentDocument();
    // The model is put straight into the document, which adds no step to the undo stack.
    document->models = {ka::testing::BoxModel(QVector3D(60, 120, 60), QVector3D(0, 60, 0), Qt::white, Qt::black)};
    const uint pack = uint(document->models[0].Id());
    // The label goes on the selected nodes of the pack.
    document->SetSelection(document->IdsBelow(pack), document->IdsBelow(pack));
    // Counted first and compared as a difference, so the checks do not depend on the box model
    // having no labels.
    const int before = document->LabelCount();

    window.AddLabelFromPdf(letter, 4242);
    ASSERT_EQ(document->LabelCount(), before + 1);
    // A new label becomes the selection, and that is how its id is found here.
    ASSERT_EQ(document->Selection().size(), 1);
    const ka::Label* label = document->LabelById(document->Selection()[0]);
    ASSERT_NE(label, nullptr);
    // A point is 1/72 inch: 612 / 72 * 25.4 = 215.9 mm, and 792 / 72 * 25.4 = 279.4 mm. The page
    // states only a media box, which PDF also uses as the crop box when none is given.
    EXPECT_NEAR(label->width, 215.9f, 1e-3);
    EXPECT_NEAR(label->height, 279.4f, 1e-3);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());

    // A damaged file adds nothing and says so; a missing one is ignored.
    const QString broken = folder.filePath(QStringLiteral("broken.pdf"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // It starts like a PDF but holds no objects and no cross-reference table, so the failure
        // comes from opening the document and not from the name or the first bytes.
        file.write("%PDF-1.4\nthis is not a document");
    }
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    window.AddLabelFromPdf(broken, 4243);
    EXPECT_EQ(document->LabelCount(), before + 1);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("PDF Load Error"));
    // The prompt names the file without folder and extension.
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text, QStringLiteral("Unable to open the file: broken"));
    // No answer is scripted for this call, and the count of prompts has to stay at 1.
    window.AddLabelFromPdf(folder.filePath(QStringLiteral("missing.pdf")), 4244);
    EXPECT_EQ(document->LabelCount(), before + 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
}

} // namespace

namespace {

using ka::testing::SpinLinkUntil;

// Returns the path even if the file could not be written, so a failure appears where the test uses
// the file. The file is closed when the function returns.
QString WritePdf(const QTemporaryDir& folder, const QString& name, int width, int height)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(PagePdf(width, height));
    return path;
}

// A file that cannot be read gives an empty array, the same as a file with nothing in it.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// python3's reading of a raster (a zlib stream cut at a sync flush): its pixel bytes once
/// inflated, and the channels of the first pixel.
QStringList InflatedRaster(const QTemporaryDir& folder, const ka::LayerArtwork& raster)
{
    // The name is fixed, so a second call in the same folder overwrites the first raster.
    const QString path = folder.filePath(QStringLiteral("raster.z"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(raster.artwork.constData(), raster.artwork.size());
    // Closed by hand, because python3 reads the file while the QFile object still exists and
    // buffered bytes might not have reached the disk.
    file.close();
    QString out;
    // A decompressobj hands out what it has inflated even if the stream's end is missing;
    // zlib.decompress would raise an error on such data. The four channel bytes are sorted, so the
    // result is the same for RGBA and BGRA.
    ka::testing::RunProgram(QStringLiteral("python3"),
                            {QStringLiteral("-c"),
                             QStringLiteral("import sys,zlib\n"
                                            "d=zlib.decompressobj().decompress(open(sys.argv[1],'rb').read())\n"
                                            "print(len(d), *sorted(d[:4]))"),
                             path},
                            &out);
    // Five strings when all went well, the byte count and four channel values. If the program
    // printed nothing, splitting gives one empty string, which the caller's check on the size
    // catches.
    return out.trimmed().split(QLatin1Char(' '));
}

/// The box every test puts its labels on, with its nodes selected.
void AddSelectedBox(ka::Document& document)
{
    // Replaces all models of the document, with no undo step. Labels made from a PDF go on the
    // selected nodes, so the selection below is as necessary as the box.
    document.models = {ka::testing::BoxModel(QVector3D(60, 120, 60), QVector3D(0, 60, 0), Qt::white, Qt::black)};
    const uint pack = uint(document.models[0].Id());
    document.SetSelection(document.IdsBelow(pack), document.IdsBelow(pack));
}

// The pointer leads into the label's own list. It must be fetched again after anything that may
// render or replace the label; null means that there is no layer or no artwork yet.
const ka::LayerArtwork* FirstRaster(const ka::Label& label)
{
    return label.layers.isEmpty() || label.layers[0].frontLayerArt.isEmpty() ? nullptr
                                                                              : &label.layers[0].frontLayerArt[0];
}

// One label's life with the built-in editor: opened from a file, rendered again at the highest
// quality, left alone after a No, and still there when the editor window is closed by a change of
// project.
TEST_F(MainWinArtworkLinksTest, OpenActionAddsAPdfLabelAndQualityRendersItAgain)
{
    UseTheBuiltInEditor();
    QTemporaryDir folder;
    const QString letter = WritePdf(folder, QStringLiteral("box.final.pdf"), 612, 792);
    ka::MainWin window;
    const Ui::MainWinClass& ui = window.Form();
    const QSharedPointer<ka::Document> document = window.CurrentDocument();
    // The selector's indexes stand for texture sizes: 0 is 1024, 1 is 2048 and 2 is 4096.
    EXPECT_EQ(window.QualityBox()->currentIndex(), 0);
    EXPECT_TRUE(window.QualityBox()->isEnabled());
    EXPECT_FALSE(ui.actionOpeninIllustrator->isEnabled());
    AddSelectedBox(*document);
    ASSERT_TRUE(ui.actionOpeninIllustrator->isEnabled()) << "a model is selected";
    // Selecting and setting up may have marked the window, so the flag is cleared to see that a
    // cancelled file dialog leaves it alone.
    window.setWindowModified(false);

    // An empty list of files plays the user cancelling the dialog. It still counts as a request,
    // which is why two are expected further down.
    ScriptedPrompts::Instance().AnswerFiles({});
    ui.actionOpeninIllustrator->trigger();
    EXPECT_EQ(document->LabelCount(), 0);
    EXPECT_FALSE(window.isWindowModified());

    ScriptedPrompts::Instance().AnswerFiles({letter});
    ui.actionOpeninIllustrator->trigger();
    const auto& files = ScriptedPrompts::Instance().FileRequests();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[1].caption, QStringLiteral("Open File"));
    EXPECT_EQ(files[1].filter, QStringLiteral("AI Files (*.ai *.pdf)"));
    EXPECT_EQ(settings()->value(QStringLiteral("MainWin/lastaiopenfolder")).toString(), folder.path());
    ASSERT_EQ(document->LabelCount(), 1);
    ASSERT_EQ(document->Selection().size(), 1);
    const uint labelId = document->Selection()[0];
    const ka::Label* label = document->LabelById(labelId);
    ASSERT_NE(label, nullptr);
    // The name ends at the first dot, not the last: "box.final.pdf" gives "box".
    EXPECT_EQ(label->name, QStringLiteral("box"));
    // The label carries the whole file unchanged, not a path to it, so later renders do not need
    // the file on disk.
    const QByteArray bytes = FileBytes(letter);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(label->frontAIFile.constData()), label->frontAIFile.size()), bytes);
    EXPECT_TRUE(window.isWindowModified());
    // Rendered at once for the 1024 pixel quality: the 100 pt square at 1024 px over 8.5 in.
    const ka::LayerArtwork* raster = FirstRaster(*label);
    ASSERT_NE(raster, nullptr);
    const int preview = int(raster->rasterWidth);
    // 100 points are 1.389 inches, and 1024 pixels over 8.5 inches are 120.5 per inch, which makes
    // about 167. The raster therefore covers only the painted square; one of the whole page would
    // be 1024 wide.
    EXPECT_NEAR(preview, 100.0 / 72.0 * 1024.0 / 8.5, 2.0);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());

    // The highest quality asks, stores 4096 and renders the label again at 600 dpi.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    // Changing the index runs the window's handler at once, prompt included, just as a choice by
    // the user would.
    window.QualityBox()->setCurrentIndex(2);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Zuno PDF Renderer Update Required"));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages()[0].text.contains(
        QStringLiteral("pressing the 'Zuno PDF Renderer Link' button")));
    EXPECT_EQ(settings()->value(QStringLiteral("Preferences/textureSize")).toInt(), 4096);
    EXPECT_EQ(document->displayQuality, 4096);
    // The new render arrives some time after the selector has changed, so the width is polled for
    // up to ten seconds.
    ASSERT_TRUE(SpinLinkUntil([&] {
        // The label is looked up by id in each round, since a render may replace its layers and
        // leave an earlier pointer behind.
        const ka::LayerArtwork* r = FirstRaster(*document->LabelById(labelId));
        return r && int(r->rasterWidth) != preview;
    }, 10000));
    raster = FirstRaster(*document->LabelById(labelId));
    // 100 / 72 * 600 = 833 pixels, about five times the preview's 167.
    EXPECT_NEAR(int(raster->rasterWidth), 100.0 / 72.0 * 600.0, 2.0);
    const QStringList inflated = InflatedRaster(folder, *raster);
    ASSERT_EQ(inflated.size(), 5) << inflated.join(' ').toStdString();
    // Four bytes for each pixel, with no padding at the end of a row.
    EXPECT_EQ(inflated[0].toLongLong(), qint64(raster->rasterWidth) * raster->rasterHeight * 4);
    EXPECT_EQ(inflated.mid(1), QStringList({"0", "0", "255", "255"})) << "a blue, opaque pixel";

    // No keeps the artwork as it is; the quality is stored all the same.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    window.QualityBox()->setCurrentIndex(1);
    EXPECT_EQ(settings()->value(QStringLiteral("Preferences/textureSize")).toInt(), 2048);
    // A render would come later than the prompt, so some time has to pass before the unchanged
    // width means anything.
    ka::testing::SpinLink(100);
    EXPECT_EQ(int(FirstRaster(*document->LabelById(labelId))->rasterWidth), int(raster->rasterWidth));

    // The quality already stored only marks the window modified.
    settings()->setValue(QStringLiteral("Preferences/textureSize"), 1024);
    window.setWindowModified(false);
    window.QualityBox()->setCurrentIndex(0);
    // Still two prompts, and the document's quality below stays at 2048: the handler stops before
    // it asks or renders.
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
    EXPECT_TRUE(window.isWindowModified());
    EXPECT_EQ(document->displayQuality, 2048);

    // The editor window works on this project: it goes when another project comes.
    ui.actionLinkIllustrator->trigger();
    ASSERT_NE(window.PdfEditorWindow(), nullptr);
    // The call a window makes before its document is exchanged. An editor kept open past it would
    // still work on labels of the old project.
    window.PrepareDocumentChange();
    EXPECT_EQ(window.PdfEditorWindow(), nullptr);
}

// The texture size changed over a label whose page is far costlier to draw than it holds (a tiling
// pattern of 0.005 point cells, in a project saved with it): the label keeps the artwork it showed,
// and the status bar says why until the next message, past the 3 s that clear other texts.
TEST_F(MainWinArtworkLinksTest, QualityRendersAgainAndARefusedPageKeepsTheLabelsArtwork)
{
    // The label is first rendered from a plain page, so that there is artwork to keep when the
    // second page is refused.
    settings()->setValue(QStringLiteral("MainWin/ArtworkRendererType"), 1);
    settings()->setValue(QStringLiteral("Preferences/textureSize"), 1024);
    QTemporaryDir folder;
    const QString letter = WritePdf(folder, QStringLiteral("box.pdf"), 612, 792);
    ka::MainWin window;
    const QSharedPointer<ka::Document> document = window.CurrentDocument();
    AddSelectedBox(*document);
    ScriptedPrompts::Instance().AnswerFiles({letter});
    window.Form().actionOpeninIllustrator->trigger();
    ASSERT_EQ(document->LabelCount(), 1);
    const uint labelId = document->Selection()[0];
    ka::Label* label = document->LabelById(labelId);
    ASSERT_NE(FirstRaster(*label), nullptr);
    // A copy and not the pointer: the comparison after the refused render needs the old bytes,
    // whatever has happened to the label since.
    const ka::LayerArtwork before = *FirstRaster(*label);
    const QByteArray pattern = ka::testing::PageOfTilingPattern(0.005);
    // The costly page is put straight into the label, past the step that opens and first renders a
    // file. Only the render set off by the new texture size meets it.
    label->frontAIFile = QVector<unsigned char>(pattern.begin(), pattern.end());

    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    window.QualityBox()->setCurrentIndex(2);
    const QString refusal = QStringLiteral("The PDF page is too costly to draw at 600 dpi");
    // Index 2 renders at 600 dpi, and the refusal names that resolution. The wait is long because
    // the cost of the page has to be worked out first.
    ASSERT_TRUE(SpinLinkUntil([&] { return window.statusBar()->currentMessage().contains(refusal); }, 60000))
        << window.statusBar()->currentMessage().toStdString();
    const ka::LayerArtwork* after = FirstRaster(*document->LabelById(labelId));
    ASSERT_NE(after, nullptr) << "the label keeps its artwork";
    EXPECT_EQ(after->artwork, before.artwork);
    EXPECT_EQ(after->rasterWidth, before.rasterWidth);
    // Longer than the three seconds after which other texts are cleared, so a refusal shown as a
    // passing message would be gone by now.
    QTest::qWait(3500);
    EXPECT_TRUE(window.statusBar()->currentMessage().contains(refusal))
        << window.statusBar()->currentMessage().toStdString();
    // The fixture clears only the "MainWin" group. Without this line the stored 4096 would reach
    // the tests that follow.
    settings()->setValue(QStringLiteral("Preferences/textureSize"), 1024);
}

// "Open in Illustrator" on a pillow pouch just added (and so selected): the label made from the
// PDF lies on the pouch's front, facing the Front view, at the same place in a fresh scene and
// after a tube was added and deleted first.
TEST_F(MainWinArtworkLinksTest, APdfOpenedOntoAPackLiesOnItsFrontWhateverTheScenesHistory)
{
    // The templates the "Template Library" lists (a case before may have installed them already).
    ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated"));
    QTemporaryDir folder;
    const QString pdf = WritePdf(folder, QStringLiteral("front.pdf"), 170, 113);
    QVector<QVector3D> placed;
    // The same steps run twice, first in a fresh scene and then with a history, and each run
    // leaves one position in the list to be compared at the end.
    for (const bool history : {false, true}) {
        SCOPED_TRACE(history ? "after a tube was added and taken away" : "fresh scene");
        // Held by a pointer so that each pass can take its window down before the next one starts.
        auto window = std::make_unique<ka::MainWin>();
        window->resize(1366, 768);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QSharedPointer<ka::Document> document = window->CurrentDocument();
        if (history) {
            ASSERT_TRUE(ka::testing::AddFromTemplateLibrary(*window, QStringLiteral("Tube")));
            ASSERT_EQ(document->models.size(), 1);
            // Only the pack itself is selected, with an empty second list, so Delete takes away
            // the whole tube and not some of its parts.
            document->SetSelection({uint(document->models[0].Id())}, {});
            ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
            QTest::keyClick(window.get(), Qt::Key_Delete);
            ASSERT_TRUE(document->models.isEmpty()) << "the tube is gone";
        }
        ASSERT_TRUE(ka::testing::AddFromTemplateLibrary(*window, QStringLiteral("Pillow")));
        ASSERT_EQ(document->models.size(), 1);
        // A template may bring labels of its own, so the label from the PDF is recognised as one
        // more than before and as the last in the list.
        const int before = document->models[0].labels.size();
        ScriptedPrompts::Instance().AnswerFiles({pdf});
        window->Form().actionOpeninIllustrator->trigger();
        ASSERT_EQ(document->models[0].labels.size(), before + 1) << "a label made from the PDF";
        const ka::Label* label = &document->models[0].labels.last();
        // The place on the surface is found some time after the label has been added. The pointer
        // is fetched again in each round, because the list of labels may have moved in memory.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            label = &document->models[0].labels.last();
            return label->origin.valid;
        }, 20000)) << "the label is placed";
        // The origin is stored as a node, a mesh, a face and three numbers within that face.
        // SurfacePoint turns them into a position and a normal that can be compared with the
        // pack's box.
        const ka::SurfacePointInfo point = document->models[0].SurfacePoint(
            int(label->origin.node), int(label->origin.mesh), label->origin.face, label->origin.b0, label->origin.b1,
            label->origin.b2, -1.0f);
        const ka::AABoundingBox box = document->models[0].BoundingBox();
        // For a normal of length 1, a z above 0.9 means that it leans at most about 26 degrees
        // away from the z axis.
        EXPECT_GT(point.normal.z(), 0.9f) << "the label faces the Front view";
        EXPECT_NEAR(point.position.x(), box.Centre().x(), 0.1f * box.Size().x()) << "at the middle of the front";
        EXPECT_NEAR(point.position.y(), box.Centre().y(), 0.1f * box.Size().y()) << "at the middle of the front";
        // Measured from the middle of the box, so the two passes compare the place on the pack and
        // not the place of the pack in the scene.
        placed.append(point.position - box.Centre());
        ka::testing::KeepScreenshot(*window, history ? QStringLiteral("pillow-after-history.png")
                                                     : QStringLiteral("pillow-fresh.png"));
        // The window goes first, then the steps it left behind. The stack belongs to the whole
        // process, and the second pass would otherwise begin with the steps of the first.
        window.reset();
        ka::AppGlobals::UndoStack()->clear();
    }
    ASSERT_EQ(placed.size(), 2);
    EXPECT_LE((placed[0] - placed[1]).length(), 0.5f) << "the scene's history moves the label";
}

// With the PDF editor window open, a label made from a PDF is rendered by that editor at once: it
// has its artwork, and the label with its artwork is one undo step.
TEST_F(MainWinArtworkLinksTest, ANewLabelMadeWhileThePdfEditorIsOpenGetsItsArtwork)
{
    UseTheBuiltInEditor();
    QTemporaryDir folder;
    const QString letter = WritePdf(folder, QStringLiteral("box.final.pdf"), 612, 792);
    ka::MainWin window;
    const Ui::MainWinClass& ui = window.Form();
    const QSharedPointer<ka::Document> document = window.CurrentDocument();
    AddSelectedBox(*document);
    // The editor opens on the labels there are.
    document->models[0].labels = {ka::Label(QStringLiteral("Back"), 0, 50, 40)};
    // Kept because the label from the PDF has to go on the box's nodes, whatever opening the
    // editor does to the selection.
    const QVector<uint> selection = document->Selection();
    ui.actionLinkIllustrator->trigger();
    ASSERT_NE(window.PdfEditorWindow(), nullptr);
    // Put back after the editor has opened: AddLabelFromPdf places the label on what is selected
    // at that moment.
    document->SetSelection(selection, selection);
    QUndoStack& stack = *ka::AppGlobals::UndoStack();
    // Counted from here, so steps that earlier tests or the setup left on the shared stack do not
    // matter.
    const int steps = stack.count();

    ScriptedPrompts::Instance().AnswerFiles({letter});
    ui.actionOpeninIllustrator->trigger();
    ASSERT_EQ(document->LabelCount(), 2);
    const uint labelId = document->Selection().value(0);
    ASSERT_NE(document->LabelById(labelId), nullptr);
    // Checked without waiting: the artwork has to be there when the action returns.
    const ka::LayerArtwork* raster = FirstRaster(*document->LabelById(labelId));
    ASSERT_NE(raster, nullptr) << "the open editor rendered the new label";
    EXPECT_NEAR(int(raster->rasterWidth), 100.0 / 72.0 * 1024.0 / 8.5, 2.0);
    EXPECT_NE(window.PdfEditorWindow(), nullptr) << "the editor stays open";
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());

    // Exactly one step more. If label and artwork were two steps, a single undo would leave a
    // label with nothing on it.
    ASSERT_EQ(stack.count(), steps + 1);
    stack.undo();
    EXPECT_EQ(document->LabelCount(), 1);
    stack.redo();
    // Redo brings the label back under the same id, which later steps on the stack depend on to
    // find it.
    ASSERT_NE(document->LabelById(labelId), nullptr);
    EXPECT_NE(FirstRaster(*document->LabelById(labelId)), nullptr) << "redo brings the artwork back";
}

// A page with a square of the spot colour "Gold".
QByteArray GoldPdf()
{
    // The content selects the colour space, sets full tint and fills 60 by 60 points. The tint
    // function is linear from C0 to C1, so a tint of 0.5 would give CMYK 0, 0.1, 0.4, 0.05. The
    // bytes are the same on each call, so tests compare against a fresh copy.
    TestPdfPage page{200, 100, "/Gold cs 1 scn 20 20 60 60 re f",
                     "<< /ColorSpace << /Gold [/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
                     "/C0 [0 0 0 0] /C1 [0 0.2 0.8 0.1] /N 1 >>] >> >>"};
    return PagesPdf({page});
}

// Overwrites a file of the same name and returns the path whether or not writing worked.
QString WriteBytes(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// Looked up anew for each use, since the editor window can be closed and made again. Null if no
// editor is open or it has no button of that name.
QPushButton* EditorButton(ka::MainWin& window, const char* name)
{
    QDialog* editor = window.PdfEditorWindow();
    return editor ? editor->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
}

// The titles since the last Reset, in the order of the prompts. Mostly used to make a failure
// readable.
QStringList MessageTitles()
{
    QStringList titles;
    for (const ka::MessageRequest& message : ScriptedPrompts::Instance().Messages())
        titles << message.title;
    return titles;
}

// Three kinds of change go on the stack: a label, new artwork from the editor and an effect layer.
// The saved project is then compared byte by byte after undoing all of them and after redoing all
// of them.
TEST_F(MainWinArtworkLinksTest, PdfLabelEditorArtworkAndEffectLayerUndoAndRedoWhole)
{
    UseTheBuiltInEditor();
    QTemporaryDir folder;
    const QString art = WritePdf(folder, QStringLiteral("art.pdf"), 200, 100);
    const QString gold = WriteBytes(folder, QStringLiteral("gold.pdf"), GoldPdf());
    ka::MainWin window;
    const Ui::MainWinClass& ui = window.Form();
    const QSharedPointer<ka::Document> document = window.CurrentDocument();
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    ASSERT_NE(stack, nullptr);
    AddSelectedBox(*document);
    // The box was set up without steps, and anything older is dropped here, so "undo everything"
    // ends exactly at the state saved on the next line.
    stack->clear();
    const QByteArray empty = ka::testing::SavedProject(*document, folder.path());

    // The PDF label, with its first render.
    ScriptedPrompts::Instance().AnswerFiles({art});
    ui.actionOpeninIllustrator->trigger();
    ASSERT_EQ(document->LabelCount(), 1);
    const uint labelId = document->Selection().value(0);
    ASSERT_NE(document->LabelById(labelId), nullptr);
    ASSERT_NE(FirstRaster(*document->LabelById(labelId)), nullptr);
    const QByteArray labelled = ka::testing::SavedProject(*document, folder.path());

    // The editor puts other artwork, with a spot colour, on it.
    ui.actionLinkIllustrator->trigger();
    ASSERT_NE(EditorButton(window, "openButton"), nullptr);
    ScriptedPrompts::Instance().AnswerFiles({gold});
    EditorButton(window, "openButton")->click();
    // Opening a file only places it on the editor's page; the label changes when it is sent.
    EditorButton(window, "sendToZUNOButton")->click();
    ka::testing::SpinLink(200);
    const ka::Label* label = document->LabelById(labelId);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(label->frontAIFile.constData()), label->frontAIFile.size()),
              GoldPdf());
    // Sending also records the spot colours found on the page. The effect layer added below refers
    // to this name.
    ASSERT_TRUE(label->spotList.contains(QStringLiteral("Gold")));
    const QByteArray withArtwork = ka::testing::SavedProject(*document, folder.path());
    // Makes sure that the snapshots can tell the states apart; otherwise the equal ones below
    // would prove nothing.
    EXPECT_FALSE(withArtwork == labelled);

    // An effect layer on the spot colour, as the layer dock adds it.
    ka::Layer effect(QStringLiteral("Gold foil"), ka::Layer::EffectLayer);
    effect.spotMaskName = QStringLiteral("Gold");
    // The stack takes ownership of the command and runs it during push, so the layer is in the
    // document as soon as the call returns.
    stack->push(new ka::AddLayer(document, labelId, effect));
    ka::testing::SpinLink(200);
    ASSERT_NE(document->LabelById(labelId)->FindLayer(effect.id), nullptr);
    EXPECT_EQ(ka::testing::UndoTexts(*stack), QStringList({"Add Label", "Update Artwork", "Add Layer"}));
    const QByteArray after = ka::testing::SavedProject(*document, folder.path());

    while (stack->canUndo()) {
        stack->undo();
        // Time between the steps lets work that was put off run, so an effect that arrives late is
        // part of what is compared.
        ka::testing::SpinLink(100);
    }
    EXPECT_EQ(document->LabelCount(), 0);
    // Compared with == inside EXPECT_TRUE, so a failure prints the note and not two whole projects
    // as bytes.
    EXPECT_TRUE(ka::testing::SavedProject(*document, folder.path()) == empty) << "undo all";
    while (stack->canRedo()) {
        stack->redo();
        ka::testing::SpinLink(100);
    }
    ASSERT_NE(document->LabelById(labelId), nullptr);
    // The layer is found under the id it had before, although its label was taken away and brought
    // back in between.
    EXPECT_NE(document->LabelById(labelId)->FindLayer(effect.id), nullptr);
    EXPECT_TRUE(ka::testing::SavedProject(*document, folder.path()) == after)
        << "redo all: " << ka::testing::UndoTexts(*stack).join(QStringLiteral(", ")).toStdString() << " at "
        << stack->index();
    EXPECT_FALSE(MessageTitles().contains(QStringLiteral("Effect Layer Error"))) << MessageTitles().join(", ").toStdString();
    EditorButton(window, "closeButton")->click();
}

/// The main window shown at a size, with a box selected on an empty undo stack, and the two PDFs
/// the editor's tests place: plain artwork and a page with the spot colour "Gold".
struct ShownWindowWithPdfs
{
    // The body runs after all members have their values, so the window, the document and the stack
    // can be used here.
    explicit ShownWindowWithPdfs(const QSize& size)
    {
        window.resize(size);
        window.show();
        // Emptied before the box goes in, so tests can state the number and the texts of the steps
        // exactly.
        stack.clear();
        AddSelectedBox(*document);
    }
    // The order of these members matters, because they are built from top to bottom: art and gold
    // are written into the folder, and the document is the window's current one.
    ka::MainWin window;
    QTemporaryDir folder;
    const QString art = WritePdf(folder, QStringLiteral("art.pdf"), 200, 100);
    const QString gold = WriteBytes(folder, QStringLiteral("gold.pdf"), GoldPdf());
    const QSharedPointer<ka::Document> document = window.CurrentDocument();
    // A reference to the stack shared by the process, not one that belongs to this window.
    QUndoStack& stack = *ka::AppGlobals::UndoStack();
};

// Compares the whole embedded file, so a label whose file was written anew with other bytes does
// not count.
bool HoldsFile(const ka::Label& label, const QByteArray& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(label.frontAIFile.constData()), label.frontAIFile.size()) == bytes;
}

// Goes through all models, so artwork that landed on the wrong label is counted too. Tests expect
// 0 before sending and 1 after.
int LabelsHolding(const ka::Document& document, const QByteArray& bytes)
{
    int count = 0;
    for (const ka::Model& model : document.models)
        for (const ka::Label& label : model.labels)
            count += HoldsFile(label, bytes) ? 1 : 0;
    return count;
}

// Artwork placed in the PDF editor and not sent, then Edit > Undo and Redo of the label just
// added: the stack walks its own steps only, and the placement waits in the editor until sent.
TEST_F(MainWinArtworkLinksTest, UndoAndRedoWhileThePdfEditorHoldsUnsentArtworkKeepItThere)
{
    UseTheBuiltInEditor();
    ShownWindowWithPdfs shown(QSize(1366, 768));
    ka::MainWin& window = shown.window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSharedPointer<ka::Document>& document = shown.document;
    QUndoStack& stack = shown.stack;
    // A snapshot of the project as it would be saved. Artwork that exists only in the editor does
    // not appear in it.
    const auto project = [&] { return ka::testing::SavedProject(*document, shown.folder.path()); };
    // Each new label becomes the selection, so the box's nodes are kept to be selected again for
    // the second label.
    const QVector<uint> box = document->Selection();
    // The window's own actions and not the stack's functions, since the question is what the
    // user's command does while the editor holds something.
    auto* undo = window.findChild<QAction*>(QStringLiteral("actionUndo"));
    auto* redo = window.findChild<QAction*>(QStringLiteral("actionRedo"));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);

    // A first label, the editor opened on it, and a second label made while it is open.
    ScriptedPrompts::Instance().AnswerFiles({shown.art});
    window.Form().actionOpeninIllustrator->trigger();
    window.Form().actionLinkIllustrator->trigger();
    QDialog* editor = window.PdfEditorWindow();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    document->SetSelection(box, box);
    // Taken before the second label is made; this is the state that one undo has to give back.
    const QByteArray withoutSecond = project();
    ScriptedPrompts::Instance().AnswerFiles({shown.art});
    window.Form().actionOpeninIllustrator->trigger();
    ASSERT_EQ(document->LabelCount(), 2);
    ASSERT_EQ(ka::testing::UndoTexts(stack), QStringList({"Add Label", "Add Label"}));

    // Other artwork placed on the editor's page, not sent.
    ScriptedPrompts::Instance().AnswerFiles({shown.gold});
    EditorButton(window, "openButton")->click();
    ka::testing::SpinLink(100);
    ASSERT_EQ(LabelsHolding(*document, GoldPdf()), 0) << "not sent yet";
    const QByteArray before = project();
    ASSERT_EQ(stack.count(), 2);
    ASSERT_EQ(stack.index(), 2);

    // Run twice, so that a first round which quietly used up or sent the placement would show in
    // the second.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first undo and redo" : "again");
        undo->trigger();
        ka::testing::SpinLink(100);
        EXPECT_EQ(stack.count(), 2);
        EXPECT_EQ(stack.index(), 1);
        EXPECT_EQ(document->LabelCount(), 1);
        // Exactly the second label is gone. An undo that had first sent the placed artwork would
        // have taken back that instead, with the label count still at 2.
        EXPECT_TRUE(project() == withoutSecond) << "undo takes back one step";
        redo->trigger();
        ka::testing::SpinLink(100);
        EXPECT_EQ(ka::testing::UndoTexts(stack), QStringList({"Add Label", "Add Label"}));
        EXPECT_EQ(stack.index(), 2);
        EXPECT_EQ(document->LabelCount(), 2);
        EXPECT_TRUE(project() == before) << "redo brings back that step";
        EXPECT_EQ(LabelsHolding(*document, GoldPdf()), 0) << "the placement is still the editor's";
        EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << MessageTitles().join(", ").toStdString();
    }

    ka::testing::KeepScreenshot(*editor, QStringLiteral("pdf-editor-unsent-after-redo.png"));

    // Sent now, it is a step of its own, on top of the stack.
    ASSERT_EQ(window.PdfEditorWindow(), editor);
    EditorButton(window, "sendToZUNOButton")->click();
    ka::testing::SpinLink(100);
    EXPECT_EQ(ka::testing::UndoTexts(stack), QStringList({"Add Label", "Add Label", "Update Artwork"}));
    // At the index 3 nothing is left to redo: the new step stands behind both labels and has not
    // replaced one of them.
    EXPECT_EQ(stack.index(), 3);
    EXPECT_EQ(LabelsHolding(*document, GoldPdf()), 1) << "the placed artwork reaches its label";
    undo->trigger();
    ka::testing::SpinLink(100);
    EXPECT_EQ(LabelsHolding(*document, GoldPdf()), 0);
    EXPECT_TRUE(project() == before);
    EditorButton(window, "closeButton")->click();
    // No prompt on closing, although the send was undone: the editor has handed over what it held.
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << "nothing unsent is left to ask about";
}

/// The pages the page code refuses once they have opened, each with the beginning of its refusal:
/// the bounds of what a page's content may hold, and what drawing it may cost at a resolution.
struct RefusedPage
{
    // Names the case in the trace of a failing test.
    const char* what;
    QByteArray pdf;
    // Only the start of the text, matched with startsWith or inside a longer sentence, since some
    // refusals go on with a resolution that differs from run to run.
    QString refusal;
};

QVector<RefusedPage> RefusedPages()
{
    // Some of the pages come from a Python script and are made when the tests run. If that fails,
    // the script's message is reported here and the pages read from it are not usable.
    QString failure;
    const QString fixtures = ka::testing::MakeScriptFixtures(
        ka::testing::SourceDir() + QStringLiteral("/tests/artwork/hostile_pdfs.py"), QStringLiteral("pdfs"), &failure);
    EXPECT_FALSE(fixtures.isEmpty()) << failure.toStdString();
    const auto fixture = [&](const char* name) { return ka::testing::ReadFileBytes(fixtures + QLatin1Char('/') + QLatin1String(name)); };
    ka::testing::PdfTestPage dots;
    dots.mediaBox = "[0 0 612 792]";
    // Each dot is a path of its own, 510000 against a limit of 500 thousand. With three operators
    // each they make 1.53 million, well below the 4000000 allowed, so it is the count of paths
    // that refuses the page.
    dots.content = QByteArray("1 1 m 2 2 l S\n").repeated(510000);
    ka::testing::PdfTestWriter writer;
    // Each case goes past a different bound, or reaches the same one by another way: 56 nested
    // forms against 32, 200000 saved states against 256, and the operator count through forms and
    // through a glyph.
    return {
        {"a chain of 56 forms", fixture("deep.pdf"), QStringLiteral("The content of the PDF page nests forms more than 32 deep")},
        {"510000 dots", ka::testing::PdfWithPages(writer, {dots}),
         QStringLiteral("The PDF page is too costly to draw at any resolution: it paints more than 500 thousand paths")},
        {"ten million curves through forms", fixture("forms.pdf"),
         QStringLiteral("The content of the PDF page draws more than 4000000 operators")},
        {"the same forms drawn by a Type 3 glyph", fixture("glyphs.pdf"),
         QStringLiteral("The content of the PDF page draws more than 4000000 operators")},
        {"200000 saves", fixture("saves.pdf"),
         QStringLiteral("The content of the PDF page saves more than 256 graphics states at once")},
        {"a tiling pattern of 0.005 point cells", ka::testing::PageOfTilingPattern(0.005),
         QStringLiteral("The PDF page is too costly to draw at ")},
    };
}

/// Whether the view has baked a label's material in a frame since this was made.
struct BakedSince
{
    // Connected for as long as the object lives. It has to be made before the step that changes
    // the materials, or the frame that bakes them could pass unseen.
    explicit BakedSince(ka::RenderView& view)
    {
        connection = QObject::connect(&view, &QOpenGLWidget::frameSwapped, &view, [this, &view] {
            // Once true it stays true: a later frame that bakes nothing does not clear it.
            baked = baked || view.Renderer().Counters().materialsBaked > 0;
        });
    }
    // The connected function uses this object's address, so the connection must end with it; the
    // view lives on and swaps more frames.
    ~BakedSince() { QObject::disconnect(connection); }
    bool baked = false;
    QMetaObject::Connection connection;
};

// One "Update Zuno" over two labels, the second's page refused, for every refusal the page code
// makes once a page has opened: the first label takes its new page, the second keeps its rasters
// and file, and the editor's status line and the main window's status bar say why and which label
// keeps the artwork it had, still after the view has baked the new materials; no box comes up and
// no progress bar is left. The same when a change of texture size draws the labels again with the
// editor closed.
TEST_F(MainWinArtworkLinksTest, ARefusedPageIsSaidInTheEditorAndTheStatusBarAndTheSendIsNoSuccess)
{
    UseTheBuiltInEditor();
    ShownWindowWithPdfs shown(QSize(1366, 768));
    ka::MainWin& window = shown.window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSharedPointer<ka::Document>& document = shown.document;
    const QVector<uint> box = document->Selection();
    QVector<uint> ids;
    // The box is selected again in each round, because the label made in the round before has
    // become the selection.
    for (const QString& path : {shown.art, WritePdf(shown.folder, QStringLiteral("second.pdf"), 300, 150)}) {
        document->SetSelection(box, box);
        ScriptedPrompts::Instance().AnswerFiles({path});
        window.Form().actionOpeninIllustrator->trigger();
        ids.append(document->Selection().value(0));
    }
    ASSERT_EQ(document->LabelCount(), 2);
    // Returns a copy of the rasters, so a result kept before a send still holds the old ones
    // afterwards.
    const auto rasters = [&](uint id) { return document->LabelById(id)->ArtworkLayer()->frontLayerArt; };
    const auto file = [&](uint id) {
        const QVector<unsigned char>& bytes = document->LabelById(id)->frontAIFile;
        return QByteArray(reinterpret_cast<const char*>(bytes.constData()), bytes.size());
    };
    // Two empty lists do not count as the same. Otherwise a label that had lost its artwork
    // earlier would pass as having kept it.
    const auto same = [](const QVector<ka::LayerArtwork>& a, const QVector<ka::LayerArtwork>& b) {
        bool equal = a.size() == b.size() && !a.isEmpty();
        for (int i = 0; equal && i < a.size(); ++i)
            equal = a[i].artwork == b[i].artwork && a[i].artBounds == b[i].artBounds && a[i].rasterWidth == b[i].rasterWidth;
        return equal;
    };
    window.Form().actionLinkIllustrator->trigger();
    QDialog* editor = window.PdfEditorWindow();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    auto* tabs = editor->findChild<QTabWidget*>(QStringLiteral("labelTabWidget"));
    auto* status = editor->findChild<QLabel*>(QStringLiteral("statusLabel"));
    auto* progress = editor->findChild<QProgressBar*>(QStringLiteral("loadingProgressBar"));
    ASSERT_TRUE(tabs && status && progress);
    ASSERT_EQ(tabs->count(), 2);
    // The second label's name as its tab shows it; the messages below have to name this label.
    const QString keeper = tabs->tabText(1);
    ScriptedPrompts::Instance().Reset();

    const QVector<RefusedPage> pages = RefusedPages();
    // The whole sentence is checked: who failed and why at the start, what was kept at the end,
    // and the same words in the status bar. Giving both texts to one arg call means that a percent
    // sign in one is not filled by the other.
    const auto expectSaid = [&](const RefusedPage& page, const QString& said) {
        EXPECT_TRUE(said.startsWith(QStringLiteral("Sending data to Zuno failed for %1: %2").arg(keeper, page.refusal)))
            << said.toStdString();
        EXPECT_TRUE(said.endsWith(QStringLiteral(" \"%1\" keeps the artwork it had.").arg(keeper))) << said.toStdString();
        const QString bar = window.statusBar()->currentMessage();
        EXPECT_EQ(bar.toStdString(), said.toStdString()) << "the main window says the same";
        EXPECT_FALSE(bar.contains(QStringLiteral("success"))) << bar.toStdString();
        EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << MessageTitles().join(", ").toStdString();
        ScriptedPrompts::Instance().Reset();
    };
    // The first label gets the gold page in even rows and the plain one in odd rows. Its page is
    // thus a different one each time, and the view has something new to bake.
    for (int row = 0; row < pages.size(); ++row) {
        const RefusedPage& page = pages[row];
        SCOPED_TRACE(page.what);
        // Taken anew in each row, just before the refused page is placed.
        const QVector<ka::LayerArtwork> kept = rasters(ids[1]);
        const QByteArray keptFile = file(ids[1]);
        // A new page on the first label, then the refused one on the second, through "Open PDF File".
        const QString placed = row % 2 == 0 ? shown.gold : shown.art;
        tabs->setCurrentIndex(0);
        ScriptedPrompts::Instance().AnswerFiles({placed});
        EditorButton(window, "openButton")->click();
        ka::testing::SpinLink(100);
        tabs->setCurrentIndex(1);
        ScriptedPrompts::Instance().AnswerFiles(
            {WriteBytes(shown.folder, QStringLiteral("refused%1.pdf").arg(row), page.pdf)});
        EditorButton(window, "openButton")->click();
        ka::testing::SpinLink(100);
        // The editor already says so when the page is placed. Sending it all the same has to fail
        // for this label only.
        EXPECT_TRUE(status->text().startsWith(QStringLiteral("Unable to render the PDF: ") + page.refusal))
            << status->text().toStdString();
        EXPECT_FALSE(progress->isVisible());

        // Made before the click, so the frame that the send causes is seen.
        BakedSince frames(*window.View());
        QTest::mouseClick(EditorButton(window, "sendToZUNOButton"), Qt::LeftButton);
        EXPECT_TRUE(SpinLinkUntil([&] { return frames.baked; }, 30000)) << "the view bakes the new materials";
        // A little longer, so that a message about success arriving after the baking would be
        // caught below.
        ka::testing::SpinLink(200);
        // One label's refusal must not hold back the other: the first has exactly the bytes that
        // were placed on it.
        EXPECT_EQ(file(ids[0]), FileBytes(placed)) << "the other label takes its page";
        EXPECT_TRUE(same(rasters(ids[1]), kept)) << "the refused label keeps its rasters";
        EXPECT_EQ(file(ids[1]), keptFile);
        EXPECT_FALSE(progress->isVisible());
        expectSaid(page, status->text());
        if (row == 0)
            ka::testing::KeepImage(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                   QStringLiteral("refused-send.png"));
    }
    // Sent, nothing is left to ask about.
    EditorButton(window, "closeButton")->click();
    // Closed before the second half, where a changed texture size has to redraw the labels without
    // a visible editor.
    ka::testing::SpinLink(100);
    ASSERT_EQ(window.PdfEditorWindow(), nullptr);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << MessageTitles().join(", ").toStdString();

    // The page in the label's file (a project saved with it); the texture size changed, the main
    // window has a hidden editor draw every label again.
    int quality = 0;
    for (const RefusedPage& page : pages) {
        SCOPED_TRACE(QStringLiteral("texture size change: %1").arg(QLatin1String(page.what)).toStdString());
        // Put straight into the label, with no undo step and no render; only the change of quality
        // below brings it to the page code.
        document->LabelById(ids[1])->frontAIFile = QVector<unsigned char>(page.pdf.begin(), page.pdf.end());
        const QVector<ka::LayerArtwork> kept = rasters(ids[1]);
        const QVector<ka::LayerArtwork> other = rasters(ids[0]);
        // Goes 1, 0, 1 and so on, that is 2048, 1024, 2048. Choosing the size already stored would
        // render nothing, so each page needs a real change.
        quality = 1 - quality;
        BakedSince frames(*window.View());
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        window.QualityBox()->setCurrentIndex(quality);
        // Both conditions are needed: the first label has to have new rasters, and a frame has to
        // have baked them, before the status bar is read.
        EXPECT_TRUE(SpinLinkUntil([&] { return frames.baked && !same(rasters(ids[0]), other); }, 30000))
            << "the other label drawn at the new size, and baked";
        ka::testing::SpinLink(200);
        EXPECT_TRUE(same(rasters(ids[1]), kept));
        // The one prompt is the question about updating the artwork. It is cleared before
        // expectSaid, which accepts none.
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1) << MessageTitles().join(", ").toStdString();
        ScriptedPrompts::Instance().Reset();
        expectSaid(page, window.statusBar()->currentMessage());
    }
    settings()->setValue(QStringLiteral("Preferences/textureSize"), 1024);
}

// The project is first brought to a state in which a stray key would do harm that can be seen:
// steps to undo and to redo, a selection, and unsent artwork in the editor. Then each key is
// pressed in the editor's page.
TEST_F(MainWinArtworkLinksTest, TheMainWindowsKeysLeaveTheProjectAloneInsideThePdfEditor)
{
    UseTheBuiltInEditor();
    ShownWindowWithPdfs shown(QSize(1400, 900));
    ka::MainWin& window = shown.window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QTemporaryDir& folder = shown.folder;
    const QString& art = shown.art;
    const QString& gold = shown.gold;
    const Ui::MainWinClass& ui = window.Form();
    const QSharedPointer<ka::Document> document = shown.document;
    QUndoStack& stack = shown.stack;
    // Put in front, so the carton is now model 0 and the box model 1; ids taken before this line
    // remain the way to tell them apart.
    document->models.prepend(ka::testing::FoldedCartonModel());

    // A fold set to 60 degrees in the carton dock, then a PDF label on the box.
    ka::CartonDockWidget* dock = window.CartonDock();
    dock->toggleViewAction()->trigger();
    const uint carton = uint(document->models[0].Id());
    document->SetSelection({carton}, document->IdsBelow(carton));
    ASSERT_EQ(dock->RowWidgets().size(), 3);
    // The rows belong to the current selection and are built again when it changes, so this
    // pointer must not be used after the box is selected.
    auto* angle = dock->RowWidgets()[1]->angleSpinBox;
    angle->setFocus();
    // With the old value selected the typed digits replace it; without this they would be added to
    // it. Return then commits the value.
    angle->selectAll();
    QTest::keyClicks(angle, QStringLiteral("60"));
    QTest::keyClick(angle, Qt::Key_Return);
    // The dock builds its rows again for the box selected next: the fold lives on in the project.
    const uint box = uint(document->models[1].Id());
    document->SetSelection(document->IdsBelow(box), document->IdsBelow(box));
    ScriptedPrompts::Instance().AnswerFiles({art});
    ui.actionOpeninIllustrator->trigger();
    ASSERT_EQ(document->LabelCount(), 1);
    // A second fold edit, taken back with the window's Undo: Ctrl+Y and Ctrl+Shift+Z below meet a
    // step they would redo.
    document->SetSelection({carton}, document->IdsBelow(carton));
    ASSERT_EQ(dock->RowWidgets().size(), 3);
    // Fetched again from the new rows.
    angle = dock->RowWidgets()[1]->angleSpinBox;
    angle->setFocus();
    angle->selectAll();
    QTest::keyClicks(angle, QStringLiteral("75"));
    QTest::keyClick(angle, Qt::Key_Return);
    auto* undo = window.findChild<QAction*>(QStringLiteral("actionUndo"));
    ASSERT_NE(undo, nullptr);
    undo->trigger();
    // Undo has left a step to redo. Without it, Ctrl+Y reaching the main window would do nothing
    // and the test could not notice.
    ASSERT_TRUE(stack.canRedo());
    document->SetSelection(document->IdsBelow(box), document->IdsBelow(box));

    // The editor, active, with other artwork placed on the page and not sent.
    ui.actionLinkIllustrator->trigger();
    QDialog* editor = window.PdfEditorWindow();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    ScriptedPrompts::Instance().AnswerFiles({gold});
    EditorButton(window, "openButton")->click();
    ka::testing::SpinLink(100);
    // Key shortcuts are matched against the active window, so the editor has to be that window for
    // this test to say anything.
    QApplication::setActiveWindow(editor);
    ASSERT_EQ(QApplication::activeWindow(), editor);
    auto* view = editor->findChild<QGraphicsView*>();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    ASSERT_TRUE(view->hasFocus());

    const QStringList steps = ka::testing::UndoTexts(stack);
    ASSERT_TRUE(steps.contains(QStringLiteral("Set Fold Angle"))) << steps.join(", ").toStdString();
    // The index lies between 0 and the count, with room on both sides: an undo or a redo that
    // slipped through would move it.
    const int index = stack.index();
    ASSERT_GT(index, 0);
    ASSERT_LT(index, stack.count()) << "a step to redo";
    const QVector<uint> selection = document->Selection();
    // The project as it stood before the first key; Delete, Backspace and the closing at the end
    // are measured against it.
    const QByteArray saved = ka::testing::SavedProject(*document, folder.path());
    ScriptedPrompts::Instance().Reset();

    struct Key
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
    };
    const Key keys[] = {
        {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
        {Qt::Key_Y, Qt::ControlModifier, "Ctrl+Y"},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Z"},
        {Qt::Key_N, Qt::ControlModifier, "Ctrl+N"},
        {Qt::Key_O, Qt::ControlModifier, "Ctrl+O"},
        {Qt::Key_S, Qt::ControlModifier, "Ctrl+S"},
        {Qt::Key_F12, Qt::NoModifier, "F12"},
        {Qt::Key_E, Qt::ControlModifier, "Ctrl+E"},
        {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
        {Qt::Key_0, Qt::AltModifier, "Alt+0"},
        {Qt::Key_1, Qt::AltModifier, "Alt+1"},
        {Qt::Key_2, Qt::AltModifier, "Alt+2"},
        {Qt::Key_3, Qt::AltModifier, "Alt+3"},
        {Qt::Key_4, Qt::AltModifier, "Alt+4"},
        {Qt::Key_F, Qt::NoModifier, "F"},
        {Qt::Key_K, Qt::NoModifier, "K"},
        {Qt::Key_L, Qt::NoModifier, "L"},
        {Qt::Key_R, Qt::NoModifier, "R"},
        {Qt::Key_T, Qt::NoModifier, "T"},
        {Qt::Key_B, Qt::NoModifier, "B"},
        {Qt::Key_F4, Qt::AltModifier, "Alt+F4"},
    };
    // What a key that reached the main window would run there: its actions (every one outside the
    // editor), and windows it opens, modal or not (closed here, so that none waits for an answer).
    QStringList ran;
    QObject watching; // ends the connections below before ran goes
    // The editor is itself a child of the main window, so this list also holds the editor's own
    // actions.
    for (QAction* action : window.findChildren<QAction*>()) {
        // Climbs through the parents. If the editor is met, the action is the editor's and may
        // run; if the climb ends at null, the action lies outside and is watched.
        const QObject* holder = action;
        while (holder && holder != editor)
            holder = holder->parent();
        if (!holder)
            QObject::connect(action, &QAction::triggered, &watching, [&ran, action] {
                ran << action->objectName() + QLatin1Char(' ') + action->text();
            });
    }
    // Takes only windows that are visible, since Qt keeps hidden ones such as menus in its list as
    // well.
    const auto shownWindows = [] {
        QSet<QWidget*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                shown.insert(widget);
        return shown;
    };
    // What was open beforehand is left alone; only windows that were not in this set are reported
    // and closed.
    const QSet<QWidget*> windowsBefore = shownWindows();
    const auto closeNewWindow = [&windowsBefore](QWidget* widget, QStringList& opened) {
        if (!widget || windowsBefore.contains(widget) || !widget->isVisible())
            return;
        opened << widget->windowTitle();
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
        else
            widget->close();
    };
    for (const Key& key : keys) {
        // The suite's other processes share the display and may take its input focus between two
        // keys: each key is pressed in the editor's page made active again.
        QApplication::setActiveWindow(editor);
        // A project put back below builds the editor's tabs again.
        view = editor->findChild<QGraphicsView*>();
        ASSERT_NE(view, nullptr) << key.name;
        view->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), view) << key.name;
        // Each key against the project as it stood before it: a view a key turned stays turned.
        const QByteArray before = ka::testing::SavedProject(*document, folder.path());
        ran.clear();
        QStringList opened;
        {
            // A modal dialog would run its own event loop inside keyClick, and the call would not
            // return. The timer still fires in that loop, every 20 ms, and turns the dialog away.
            QTimer modal;
            QObject::connect(&modal, &QTimer::timeout,
                             [&] { closeNewWindow(QApplication::activeModalWidget(), opened); });
            modal.start(20);
            QTest::keyClick(view, Qt::Key(key.key), key.modifiers);
            ka::testing::SpinLink(20);
        }
        // Windows that are not modal do not hold up the key press, so they are looked for
        // afterwards.
        for (QWidget* widget : shownWindows())
            closeNewWindow(widget, opened);
        EXPECT_TRUE(ran.isEmpty()) << key.name << " ran " << ran.join(", ").toStdString();
        EXPECT_TRUE(opened.isEmpty()) << key.name << " opened " << opened.join(", ").toStdString();
        // The texts of actions alone would not catch a key that reaches the stack or the selection
        // by another way, so the state itself is compared too.
        EXPECT_EQ(stack.index(), index) << key.name;
        EXPECT_EQ(stack.count(), steps.size()) << key.name;
        EXPECT_EQ(document->Selection(), selection) << key.name;
        EXPECT_TRUE(ka::testing::SavedProject(*document, folder.path()) == before) << key.name;
        EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty())
            << key.name << ": " << MessageTitles().join(", ").toStdString();
        EXPECT_TRUE(ScriptedPrompts::Instance().FileRequests().isEmpty()) << key.name << " asked for a file";
        EXPECT_TRUE(ScriptedPrompts::Instance().Dialogs().isEmpty())
            << key.name << " opened " << ScriptedPrompts::Instance().Dialogs().join(", ").toStdString();
        EXPECT_EQ(ScriptedPrompts::Instance().Unexpected(), 0) << key.name;
        ScriptedPrompts::Instance().Reset();
        // The next key starts from the same project whatever this one did.
        if (stack.index() != index && stack.count() == steps.size())
            stack.setIndex(index);
        // The selection is compared and put back apart from the stack, because moving through the
        // steps does not promise to restore it.
        if (document->Selection() != selection)
            document->SetSelection(selection, selection);
        // These stop the test instead of going on: with another document, or with a window closed,
        // the ids and pointers used for the next key would no longer apply.
        ASSERT_EQ(window.CurrentDocument(), document) << key.name;
        ASSERT_TRUE(window.isVisible()) << key.name;
        ASSERT_TRUE(editor->isVisible()) << key.name;
        ASSERT_NE(QApplication::activeWindow(), &window) << key.name << " made the main window active";
    }

    // Delete and Backspace are the editor's own Delete Artwork; answered No, the page stays.
    view = editor->findChild<QGraphicsView*>();
    ASSERT_NE(view, nullptr);
    for (int key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        // Each of the two keys asks its own question and therefore needs its own answer.
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
        QApplication::setActiveWindow(editor);
        QTest::keyClick(view, Qt::Key(key));
        EXPECT_EQ(MessageTitles(), QStringList({QStringLiteral("Delete Artwork")})) << key;
        ScriptedPrompts::Instance().Reset();
        EXPECT_EQ(stack.index(), index) << key;
        EXPECT_EQ(document->Selection(), selection) << key;
        EXPECT_TRUE(ka::testing::SavedProject(*document, folder.path()) == saved) << key;
    }

    // The editor's fields keep their keys: Ctrl+Z takes back the typing in its own field.
    auto* x = editor->findChild<QAbstractSpinBox*>(QStringLiteral("xPosSpinBox"));
    ASSERT_NE(x, nullptr);
    const QString typed = x->text();
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, QStringLiteral("12"));
    // Shows that the typing arrived, so that the text being back after Ctrl+Z means something.
    EXPECT_NE(x->text(), typed);
    QTest::keyClick(x, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(x->text(), typed);
    // Ctrl+Z was used up by the field: the project's stack has not moved.
    EXPECT_EQ(stack.index(), index);

    ka::testing::KeepScreenshot(*editor, QStringLiteral("pdf-editor-keys.png"));
    // Closed without sending: the artwork placed is dropped, the project stays as it was.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    EditorButton(window, "closeButton")->click();
    EXPECT_EQ(MessageTitles(), QStringList({QStringLiteral("Unsaved Data Warning")}));
    EXPECT_EQ(stack.index(), index);
    EXPECT_TRUE(ka::testing::SavedProject(*document, folder.path()) == saved);
    // The stack outlives this test's window, so its steps are dropped while the document they work
    // on still exists.
    stack.clear();
}

// A pack of two faces: the white box of the root node on the left, the red box of its child node
// on the right.
ka::Model TwoFacePack()
{
    // The pack is made by moving the second box's mesh and material into the first model and
    // hanging a new node under its root, which gives one pack with two faces to aim at.
    ka::Model pack = ka::testing::BoxModel(QVector3D(40, 80, 40), QVector3D(-35, 40, 0), Qt::white, Qt::black);
    const ka::Model right = ka::testing::BoxModel(QVector3D(40, 80, 40), QVector3D(35, 40, 0), Qt::red, Qt::black);
    pack.materials.append(right.materials[0]);
    pack.meshes.append(right.meshes[0]);
    // The mesh came with an index into its old model's materials. It has to point at the copy just
    // appended, the last in this model's list, or the right face would be drawn white.
    pack.meshes.last().materialIndex = quint32(pack.materials.size() - 1);
    ka::Node node;
    node.name = QStringLiteral("Right face");
    // The link between the nodes is kept on both sides, here as the parent and below in the root's
    // list of children; the two must agree.
    node.parent = pack.rootNode;
    node.meshes = {quint32(pack.meshes.size() - 1)};
    pack.nodes.append(node);
    // Done after the node has been appended, so the size minus one is the new node's index.
    pack.nodes[pack.rootNode].children.append(quint32(pack.nodes.size() - 1));
    return pack;
}

// A drag as a file manager sends it, with the path as a local file URL. Drag events only point at
// this data, so the caller has to keep it until the last event is sent.
std::unique_ptr<QMimeData> FileDrag(const QString& path)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

// Where the view shows red (the right face): the middle of those pixels.
QPoint RedMiddle(const QImage& frame)
{
    // 64 bits, because the sums grow quickly: an all red picture of 2800 by 1800 pixels adds up to
    // about 7 billion for x, more than 32 bits can hold.
    qint64 x = 0;
    qint64 y = 0;
    qint64 count = 0;
    for (int j = 0; j < frame.height(); ++j) {
        for (int i = 0; i < frame.width(); ++i) {
            const QRgb p = frame.pixel(i, j);
            // Red has to be strong while green and blue stay low. Shading may darken the face and
            // it still counts, whereas white and grey have three similar channels and cannot pass.
            if (qRed(p) > 120 && qGreen(p) < 60 && qBlue(p) < 60) {
                x += i;
                y += j;
                ++count;
            }
        }
    }
    // The average of the positions, which lies inside the face as long as its visible part has no
    // notch or hole. A point of -1, -1 means that nothing red was found.
    return count > 0 ? QPoint(int(x / count), int(y / count)) : QPoint(-1, -1);
}

// Adds a shown window holding the pack of two faces. The window is a member, so it is built before
// SetUp stores any settings; it uses the built-in editor even so, because outside editors are not
// offered.
class MainWinArtworkDropTest : public MainWinArtworkLinksTest
{
protected:
    void SetUp() override
    {
        // The base comes first, since it clears the "MainWin" group that the next line writes to.
        MainWinArtworkLinksTest::SetUp();
        UseTheBuiltInEditor();
        art = WritePdf(folder, QStringLiteral("art.pdf"), 200, 100);
        window.resize(1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        document = window.CurrentDocument();
        document->models = {TwoFacePack()};
        // Nothing is selected at the start, so where a dropped label goes can only come from the
        // place of the drop.
        document->SetSelection({}, {});
        // TwoFacePack appends the right face last. The id is read from the model inside the
        // document, which is the one the labels refer to.
        rightFace = uint(document->models[0].nodes.last().Id());
    }
    void TearDown() override
    {
        // The members are destroyed only after TearDown, so the steps go while their window and
        // document are still there.
        ka::AppGlobals::UndoStack()->clear();
        MainWinArtworkLinksTest::TearDown();
    }
    /// The one label's faces; empty without exactly one label.
    QVector<quint32> LabelFaces() const
    {
        const ka::Model& pack = document->models[0];
        return pack.labels.size() == 1 ? pack.labels[0].validNodes : QVector<quint32>();
    }

    QTemporaryDir folder;
    QString art;
    ka::MainWin window;
    QSharedPointer<ka::Document> document;
    uint rightFace = 0;
};

// Aims at the right face by its colour in the rendered picture, and checks that the drop finds the
// same face again.
TEST_F(MainWinArtworkDropTest, APdfDroppedOnAFaceOfTheViewBecomesALabelOnThatFace)
{
    ka::RenderView* view = window.View();
    ASSERT_NE(view, nullptr);
    // Fits the pack into the view first; a red face outside the picture could not be aimed at.
    Q_EMIT document->updateFitToScreen();
    QImage frame = view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    const QPoint red = RedMiddle(frame);
    ASSERT_GE(red.x(), 0) << "the right face is in the picture";
    // The picture is measured in device pixels, events in logical ones. At a ratio of 2, a face
    // found at pixel 700 has to be hit at 350.
    const qreal scale = view->devicePixelRatioF();
    const std::unique_ptr<QMimeData> drag = FileDrag(art);
    // sendEvent delivers directly and returns when the view has dealt with the event, so
    // acceptance can be read on the next line without waiting.
    QDragEnterEvent enter(red / scale, Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    EXPECT_TRUE(enter.isAccepted()) << "the view takes PDF files";
    QDropEvent drop(QPointF(red) / scale, Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    ASSERT_EQ(document->LabelCount(), 1);
    // Only the right face, although the file says nothing about faces and nothing is selected.
    EXPECT_EQ(LabelFaces(), QVector<quint32>{rightFace});
    EXPECT_EQ(document->models[0].labels[0].name, QStringLiteral("art"));
    EXPECT_NE(FirstRaster(document->models[0].labels[0]), nullptr) << "rendered at once";
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    view->update();
    QTest::qWait(100);
    frame = view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    // A picture is written only if the environment variable names a folder; the test's result does
    // not depend on it.
    if (!qEnvironmentVariable("ZUNO_SCREENSHOTS").isEmpty())
        window.grab().save(qEnvironmentVariable("ZUNO_SCREENSHOTS") + QStringLiteral("/drop-on-face.png"));
}

TEST_F(MainWinArtworkDropTest, APdfDroppedOnAnObjectRowBecomesALabelOnThatFace)
{
    auto* dock = window.findChild<ka::ObjectDockWidget*>(QStringLiteral("Objects"));
    ASSERT_NE(dock, nullptr);
    // Found again from the tree each time it is built; a pointer from an older tree would lead to
    // a deleted item.
    QStandardItem* row = nullptr;
    // The function in the first argument is called again until it returns true or three seconds
    // are over.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            dock->RebuildTree();
            // The wildcard together with the recursive flag gives all items at every depth. The
            // row is then picked by kind and id together, not by its text.
            for (QStandardItem* item : dock->ItemModel()->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive)) {
                if (item->data(ka::ObjectRole::KindRole).toInt() == ka::NodeItem
                    && item->data(ka::ObjectRole::IdRole).toUInt() == rightFace)
                    row = item;
            }
            return row != nullptr;
        }(),
        3000);
    // A row that is scrolled away or lies under a collapsed parent has no usable rectangle, so it
    // is brought into view before asking for one.
    dock->modelTreeView->scrollTo(row->index());
    dock->modelTreeView->expand(row->index().parent());
    const QRect place = dock->modelTreeView->visualRect(row->index());
    ASSERT_TRUE(place.isValid());
    const std::unique_ptr<QMimeData> drag = FileDrag(art);
    // Item views receive drags in their viewport, and visualRect uses the viewport's coordinates,
    // so the events go there and not to the view itself.
    QWidget* viewport = dock->modelTreeView->viewport();
    QDragEnterEvent enter(place.center(), Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    // Which row is under the pointer matters from here on, so it is the move, and not the
    // entering, whose acceptance is checked.
    QDragMoveEvent move(place.center(), Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(move.isAccepted()) << "the row takes PDF files";
    QDropEvent drop(place.center(), Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    ASSERT_EQ(document->LabelCount(), 1);
    EXPECT_EQ(LabelFaces(), QVector<quint32>{rightFace});
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
}

TEST_F(MainWinArtworkDropTest, AddLabelWithThePackSelectedCoversItsFacesAndWithoutFacesSaysWhy)
{
    const Ui::MainWinClass& ui = window.Form();
    // Nothing selected: told why, nothing added.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    // Called directly, because the menu action is disabled while nothing is selected and would not
    // get as far as the prompt.
    window.AddLabelFromPdf(art, 1);
    EXPECT_EQ(document->LabelCount(), 0);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Add Label Failed"));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages()[0].text.startsWith(QStringLiteral("Nothing is selected")));

    // The pack alone (its row in the object list): the label covers both faces.
    const uint pack = uint(document->models[0].Id());
    // The second list, the selected faces, is empty. The pack alone has to be enough, both to
    // enable the action and to find faces for the label.
    document->SetSelection({pack}, {});
    ASSERT_TRUE(ui.actionOpeninIllustrator->isEnabled());
    ScriptedPrompts::Instance().AnswerFiles({art});
    ui.actionOpeninIllustrator->trigger();
    ASSERT_EQ(document->LabelCount(), 1);
    // Root node first, then its child: the order of the nodes in the pack.
    EXPECT_EQ(LabelFaces(), (QVector<quint32>{uint(document->models[0].nodes[0].Id()), rightFace}));
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);

    // While the editor is open a new label gets its artwork as well, and shows in the editor.
    ui.actionLinkIllustrator->trigger();
    ASSERT_NE(window.PdfEditorWindow(), nullptr);
    // Now a single face is selected, in both lists, so the second label does not cover the whole
    // pack.
    document->SetSelection({rightFace}, {rightFace});
    window.AddLabelFromPdf(art, 2);
    ASSERT_EQ(document->LabelCount(), 2);
    EXPECT_NE(FirstRaster(document->models[0].labels[1]), nullptr);
    // Opening the editor in between has left no step, and each label has brought its artwork
    // within its own step.
    EXPECT_EQ(ka::testing::UndoTexts(*ka::AppGlobals::UndoStack()), QStringList({"Add Label", "Add Label"}));
    EditorButton(window, "closeButton")->click();
}

TEST_F(MainWinArtworkDropTest, APageOfAPdfOfSeveralPagesCanBeChosen)
{
    // Page 1 is 200 x 100 pt, page 2 144 x 288 pt with a red square.
    const QString pages = WriteBytes(folder, QStringLiteral("two pages.pdf"),
                                     PagesPdf({TestPdfPage{200, 100}, TestPdfPage{144, 288, "1 0 0 rg 10 10 50 50 re f"}}));
    QString checked;
    // The file is checked by qpdf first, so a failure below is about the choice of the page and
    // not about the file.
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), pages}, &checked), 0)
        << checked.toStdString();
    document->SetSelection({rightFace}, {rightFace});
    QStringList offered;
    // The function runs while the dialog is open and works its list as a user would. It changes
    // variables of this test, so it may only be used before the test returns.
    ScriptedPrompts::Instance().AnswerDialog([&](QDialog& dialog) {
        QListWidget* list = dialog.findChild<QListWidget*>();
        EXPECT_NE(list, nullptr);
        // The null check stays in the loop, because EXPECT reports a missing list but does not
        // stop the function. Ticked rows get an " x" at the end.
        for (int i = 0; list && i < list->count(); ++i)
            offered << list->item(i)->text().trimmed() + (list->item(i)->checkState() == Qt::Checked ? " x" : "");
        if (list && list->count() == 2) {
            list->item(0)->setCheckState(Qt::Unchecked);
            list->item(1)->setCheckState(Qt::Checked);
        }
        dialog.accept();
        return dialog.result();
    });
    window.AddLabelFromPdf(pages, 1);
    // Page 1 is ticked when the dialog opens; the function noted this before it moved the tick to
    // page 2.
    EXPECT_EQ(offered, QStringList({"Page 1 x", "Page 2"}));
    ASSERT_EQ(document->LabelCount(), 1);
    const ka::Label& label = document->models[0].labels[0];
    // For a file of several pages the page is added to the name, so labels made from the same file
    // can be told apart.
    EXPECT_EQ(label.name, QStringLiteral("two pages - Page 2"));
    // 144 / 72 * 25.4 = 50.8 mm, and 288 / 72 * 25.4 = 101.6 mm for the height. With page 1 it
    // would have been 70.6 by 35.3.
    EXPECT_NEAR(label.width, 144 / 72.0 * 25.4, 1e-3);
    EXPECT_NEAR(label.height, 288 / 72.0 * 25.4, 1e-3);
    // Its artwork is that page alone, as qpdf reads it.
    const QString page = WriteBytes(folder, QStringLiteral("label.pdf"),
                                    QByteArray(reinterpret_cast<const char*>(label.frontAIFile.constData()),
                                               label.frontAIFile.size()));
    QString count;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), page}, &count), 0);
    EXPECT_EQ(count.trimmed(), QStringLiteral("1"));
    const QString plain = folder.filePath(QStringLiteral("plain.pdf"));
    // The qdf form is written without compression, so the page's content and size can be searched
    // for as plain text.
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), page, plain}, nullptr), 0);
    const QByteArray written = FileBytes(plain);
    EXPECT_TRUE(written.contains("1 0 0 rg 10 10 50 50 re f")) << "page 2's content";
    EXPECT_TRUE(written.contains("144")) << "page 2's size";
    const ka::LayerArtwork* raster = FirstRaster(label);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->artBounds.width() > 0, true);
}

TEST_F(MainWinArtworkLinksTest, VisibilityManagerListsTheSidesAndAppliesTheTicks)
{
    settings()->setValue(QStringLiteral("MainWin/ArtworkRendererType"), 1);
    ka::MainWin window;
    const QSharedPointer<ka::Document> document = window.CurrentDocument();
    AddSelectedBox(*document);
    document->models[0].metadata.name = QStringLiteral("Carton");
    ka::Label both(QStringLiteral("Sleeve"), ka::Label::DoubleSided, 50, 40);
    // The numbers seen in this test for a label with two sides: 3 shows the front clear and the
    // back ticked, and 1 is both sides visible. For the neck, which has one side, 1 is visible and
    // 0 is hidden.
    both.visibility = 3;
    document->models[0].labels = {both, ka::Label(QStringLiteral("Neck"), 0, 20, 10)};
    // A model without labels must not get a heading in the list.
    document->models.append(ka::testing::BoxModel(QVector3D(1, 1, 1), QVector3D(), Qt::white, Qt::black));

    QStringList shown;
    ScriptedPrompts::Instance().AnswerDialog([&](QDialog& dialog) {
        shown << dialog.windowTitle();
        // Each row is written as its text, then 1 or 0 for ticked or clear, or 2 if it cannot be
        // ticked, and an "h" for a heading. "Model - Carton 2h" is thus a heading without a box.
        for (const ka::OptionsListItem& item : window.ArtworkVisibilityList())
            shown << QStringLiteral("%1 %2%3").arg(item.text).arg(item.checkable ? item.checked : 2).arg(item.heading ? "h" : "");
        dialog.reject();
        return int(QDialog::Rejected);
    });
    Q_EMIT document->artworkVisibilityChanged();
    EXPECT_EQ(shown, QStringList({"Artwork Visibility Manager", "Model - Carton 2h", "Sleeve - Front 0",
                                  "Sleeve - Back 1", "Neck 1"}));
    // The dialog was turned away, so the label has to keep its old value.
    EXPECT_EQ(document->models[0].labels[0].visibility, 3);

    // Ticking the front and clearing the neck apply at once with the built-in editor.
    QSignalSpy finished(document.data(), &ka::Document::artworkVisibilityFinished);
    ScriptedPrompts::Instance().AnswerDialog([&](QDialog& dialog) {
        QListWidget* list = dialog.findChild<QListWidget*>();
        EXPECT_NE(list, nullptr);
        // Row 0 is the heading, rows 1 and 2 are the sleeve's front and back, and row 3 is the
        // neck. The size is checked so that a shorter list is not read past its end.
        if (list && list->count() == 4) {
            list->item(1)->setCheckState(Qt::Checked);
            list->item(3)->setCheckState(Qt::Unchecked);
        }
        dialog.accept();
        return dialog.result();
    });
    window.setWindowModified(false);
    Q_EMIT document->artworkVisibilityChanged();
    // The front has joined the back, so 3 has become 1.
    EXPECT_EQ(document->models[0].labels[0].visibility, 1);
    EXPECT_EQ(document->models[0].labels[1].visibility, 0);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(window.isWindowModified());
}

TEST_F(MainWinArtworkLinksTest, PreferencesSwitchTheRendererAndShowTheirQuality)
{
    OfferOutsideEditors();
    settings()->setValue(QStringLiteral("MainWin/ArtworkRendererType"), 0);
    settings()->setValue(QStringLiteral("Preferences/textureSize"), 1024);
    ka::MainWin window;
    ka::AIHandler& link = *window.ArtworkLink();
    link.SetLauncher([](int, const QString&, QString&) { return true; });
    window.Form().actionLinkIllustrator->trigger();
    auto peer = Plugin(link);
    ASSERT_TRUE(link.IsConnected());
    window.CurrentDocument()->models = {ka::testing::BoxModel(QVector3D(1, 1, 1), QVector3D(), Qt::white, Qt::black)};
    // A label has to exist, otherwise there would be no artwork to update and the question about
    // it, which is counted below, would not come.
    window.CurrentDocument()->models[0].labels = {ka::Label(QStringLiteral("Front"), 0, 50, 40)};

    // The dialog hands the highest quality to the selector, which asks about the labels and
    // stores it, and stores the built-in editor; the live link makes the switch ask, and No
    // keeps Illustrator.
    const auto preferences = [](QDialog& dialog) {
        // The same choice, index 2, is made on both visits, so it is a change only the first time.
        dialog.findChild<QComboBox*>(QStringLiteral("texSizeComboBox"))->setCurrentIndex(2);
        dialog.accept();
        return dialog.result();
    };
    ScriptedPrompts::Instance().AnswerDialog(preferences);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok); // the dialog's own restart notice
    // The answers are used in the order they were given: the notice, the question about updating
    // the artwork, then the one about the switch.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    window.Form().actionPreferences->trigger();
    // A reference to the live list, so the check after the second visit sees the new prompt
    // without asking again.
    const auto& messages = ScriptedPrompts::Instance().Messages();
    ASSERT_EQ(messages.size(), 3);
    // Named after the renderer the dialog stored, which the switch below has not applied yet.
    EXPECT_TRUE(messages[1].title.endsWith(QStringLiteral(" Update Required"))) << messages[1].title.toStdString();
    EXPECT_EQ(messages[2].title, QStringLiteral("Switch Renderer Warning"));
    EXPECT_EQ(window.ArtworkRendererType(), 0);
    // The dialog had already stored the built-in editor, so the refused switch has to write the 0
    // back.
    EXPECT_EQ(Stored(), 0);
    EXPECT_TRUE(link.IsConnected());
    // No to the update concerns only the labels' artwork; the selector and the stored size keep
    // the new quality.
    EXPECT_EQ(window.QualityBox()->currentIndex(), 2);
    EXPECT_EQ(settings()->value(QStringLiteral("Preferences/textureSize")).toInt(), 4096);

    // Unchanged quality this time: only the switch asks.
    ScriptedPrompts::Instance().AnswerDialog(preferences);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    window.Form().actionPreferences->trigger();
    // One prompt more than before: neither the restart notice nor the question about the artwork
    // is repeated.
    EXPECT_EQ(messages.size(), 4);
    EXPECT_EQ(window.ArtworkRendererType(), 1);
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(window.Form().actionLinkIllustrator->text(), QStringLiteral("Link to Zuno PDF Editor"));
    // The fixture does not clear this group, and a stored 4096 would change the sizes other tests
    // expect.
    settings()->remove(QStringLiteral("Preferences"));
}

/// What the stand-in plug-in reads until done says it has all.
QByteArray ReadFromProgram(QLocalSocket& peer, const std::function<bool(const QByteArray&)>& done, int ms = 10000)
{
    // Data may arrive in pieces, so it is gathered until done accepts it. If the time runs out,
    // what has come so far is returned, and the caller's comparison fails on it.
    QByteArray bytes;
    SpinLinkUntil(
        [&] {
            bytes += peer.readAll();
            return done(bytes);
        },
        ms);
    return bytes;
}

QByteArray ReadCode(QLocalSocket& peer)
{
    // Waits for four bytes, but may return more if more has come. Comparing the result with a
    // single code therefore also shows that nothing else was sent along with it.
    return ReadFromProgram(peer, [](const QByteArray& b) { return b.size() >= 4; });
}

ka::EditorLabelPacket ReadLabelSet(QLocalSocket& peer)
{
    // A label set closes with the kDend code, which is how its end is known here; its length is
    // not looked at.
    const QByteArray set = ReadFromProgram(peer, [](const QByteArray& b) {
        return b.endsWith(ka::testing::LinkInt32(ka::EditorCode::kDend));
    });
    ka::ByteBuffer in;
    in.SetData(set.constData(), uint(set.size()));
    // Built with the same 5 and 0 that the greeting announced, so both sides read the same layout.
    ka::EditorLabelPacket packet(5, 0);
    EXPECT_TRUE(packet.Read(in)) << set.size();
    return packet;
}

/// The editor's answer to a save request: a label set for the label.
void PeerSendsArtwork(QLocalSocket& peer, uint labelId)
{
    // Only the label's id is filled in, and the rest stays at its defaults. That is enough for the
    // program to take the set as the answer it is waiting for.
    ka::EditorLabelPacket packet(5, 0);
    ka::EditorLabelRecord record;
    record.labelId = qint32(labelId);
    packet.records.push_back(record);
    ka::ByteBuffer buffer;
    packet.Write(buffer);
    // After writing, the buffer's position is the number of bytes written, which is exactly what
    // has to be sent.
    ka::testing::PeerWrite(peer, QByteArray(buffer.Data(), int(buffer.Position())));
}

// Plays the outside editor through a whole session. Actions that need its current artwork must
// first send a request, must change nothing until the answer has come, and must then finish on
// their own.
TEST_F(MainWinArtworkLinksTest, OutsideEditorHearsOfLayersAndSavesBeforePasteConvertAndVisibility)
{
    OfferOutsideEditors();
    settings()->setValue(QStringLiteral("MainWin/ArtworkRendererType"), 0);
    QTemporaryDir folder;
    ka::MainWin window;
    const Ui::MainWinClass& ui = window.Form();
    ka::AIHandler& link = *window.ArtworkLink();
    int launches = 0;
    // Counted, because the update of the connection after a change of visibility shows up as a
    // second launch.
    link.SetLauncher([&launches](int, const QString&, QString&) {
        ++launches;
        return true;
    });
    const QSharedPointer<ka::Document> document = window.CurrentDocument();
    AddSelectedBox(*document);
    document->models[0].labels = {ka::Label(QStringLiteral("Front"), 0, 50, 40)};
    // A copy, so the id and the layers can still be read after the document's label has been
    // changed.
    const ka::Label front = document->models[0].labels[0];
    ASSERT_EQ(front.layers.size(), 2);
    ui.actionLinkIllustrator->trigger();
    ASSERT_EQ(launches, 1);
    auto peer = Plugin(link);
    ASSERT_TRUE(link.IsConnected());
    // Read and dropped, so that the next set read is the one caused by the removed layer.
    ReadLabelSet(*peer); // the set sent once connected

    // A removed layer sends the labels at once, with the label's id and size.
    ASSERT_TRUE(document->RemoveLayerById(front.id, front.layers[1].id, nullptr));
    ka::EditorLabelPacket sent = ReadLabelSet(*peer);
    ASSERT_EQ(sent.records.size(), 1u);
    EXPECT_EQ(sent.records[0].labelId, qint32(front.id));
    EXPECT_FLOAT_EQ(sent.records[0].width, 50.0f);
    EXPECT_FLOAT_EQ(sent.records[0].height, 40.0f);
    // So does a bend.
    ka::testing::SpinLink(200);
    // Clears whatever is still waiting, as a leftover set would be taken for the answer to the
    // bend.
    peer->readAll();
    Q_EMIT document->bendChanged();
    EXPECT_EQ(ReadLabelSet(*peer).records.size(), 1u);

    // Pasting while the label has no artwork file waits for the editor's save.
    QSignalSpy pasted(document.data(), &ka::Document::copyPasteLabelSaveFinished);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    Q_EMIT document->copyPasteLabel(front.id);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Illustrator Save Label Data"));
    // The request has to be read in full here; bytes left over would end up in front of the next
    // code.
    EXPECT_EQ(ReadCode(*peer), ka::testing::LinkInt32(ka::EditorCode::kSave));
    // The prompt has been answered and the request is out, yet the paste must not go ahead before
    // the artwork is there.
    EXPECT_EQ(pasted.count(), 0);
    PeerSendsArtwork(*peer, front.id);
    ASSERT_TRUE(SpinLinkUntil([&] { return pasted.count() == 1; }, 10000));
    // The reason for the save is back at 0, so the next action can wait for a save of its own.
    EXPECT_EQ(link.SaveReason(), 0);

    // Converting a carton waits the same way; the command comes with the save.
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    // Earlier steps stay on the shared stack, so the two new ones are counted from here.
    const int commands = stack->count();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    Q_EMIT document->convertCartonToMesh(0);
    EXPECT_EQ(ReadCode(*peer), ka::testing::LinkInt32(ka::EditorCode::kSave));
    // Converting now would lose what the editor has not handed over yet.
    EXPECT_EQ(stack->count(), commands);
    PeerSendsArtwork(*peer, front.id);
    // The saved artwork is an undo step of its own, then the conversion.
    ASSERT_TRUE(SpinLinkUntil([&] { return stack->count() == commands + 2; }, 10000));
    EXPECT_EQ(stack->command(stack->count() - 2)->text(), QStringLiteral("Update Artwork"));
    EXPECT_EQ(stack->command(stack->count() - 1)->text(), QStringLiteral("Convert Carton to Mesh"));
    EXPECT_EQ(link.SaveReason(), 0);
    // Takes back the conversion only. The saved artwork remains, and the label is there again for
    // the checks that follow.
    stack->undo();
    ka::testing::SpinLink(200);
    peer->readAll();

    // A visibility change asks the editor to save ("VISC"), applies after its answer and then
    // updates the link.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        QListWidget* list = dialog.findChild<QListWidget*>();
        // Two rows, the model's heading and the one label, so row 1 is the label to be hidden.
        if (list && list->count() == 2)
            list->item(1)->setCheckState(Qt::Unchecked);
        dialog.accept();
        return dialog.result();
    });
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    Q_EMIT document->artworkVisibilityChanged();
    EXPECT_EQ(ReadCode(*peer), ka::testing::LinkInt32(ka::EditorCode::kVisc));
    // Still visible while the editor is being asked.
    EXPECT_EQ(document->models[0].labels[0].visibility, 1);
    PeerSendsArtwork(*peer, front.id);
    ASSERT_TRUE(SpinLinkUntil([&] { return document->models[0].labels[0].visibility == 0; }, 10000));
    ASSERT_TRUE(SpinLinkUntil([&] { return launches == 2; }, 10000)) << "the timed connection update";
    // An empty set, and not no set at all: it is how the editor learns that there is nothing left
    // to show.
    EXPECT_TRUE(ReadLabelSet(*peer).records.empty()) << "the label is hidden from the editor now";

    // Opening a file for the editor sends a private copy named after the label's front.
    const QString letter = WritePdf(folder, QStringLiteral("box.final.pdf"), 612, 792);
    window.setWindowModified(false);
    peer->readAll();
    ScriptedPrompts::Instance().AnswerFiles({letter});
    ui.actionOpeninIllustrator->trigger();
    // The request is a code, a length, the path, two integers and one byte: 4 + 4 + n + 4 + 4 + 1
    // = 17 + n, so a path of 40 bytes makes 57. The first test makes sure that the length has
    // arrived before it is read.
    const QByteArray open = ReadFromProgram(*peer, [](const QByteArray& b) {
        return b.size() >= 8 && b.size() >= 17 + *reinterpret_cast<const qint32*>(b.constData() + 4);
    });
    const QString request = folder.filePath(QStringLiteral("open.bin"));
    {
        QFile file(request);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(open);
    }
    QString decoded;
    // Decoded by a separate program, so an error shared by both ends of the C++ code would not
    // hide. The first four bytes are read backwards, because the code travels as a little-endian
    // integer.
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"),
                                      {QStringLiteral("-c"),
                                       QStringLiteral("import struct,sys\n"
                                                      "b=open(sys.argv[1],'rb').read()\n"
                                                      "n,=struct.unpack_from('<i',b,4)\n"
                                                      "i,s=struct.unpack_from('<ii',b,8+n)\n"
                                                      "print(b[3::-1].decode(),b[8:8+n].decode(),i,s,b[16+n],sep='|')"),
                                       request},
                                      &decoded),
              0)
        << decoded.toStdString();
    const QStringList fields = decoded.trimmed().split(QLatin1Char('|'));
    ASSERT_EQ(fields.size(), 5) << decoded.toStdString();
    // The copy is named from the opened file up to its first dot and the side of the label:
    // "box.final.pdf" gives "box - Front".
    const QString copy = window.OutsideEditorCopyFolder() + QStringLiteral("/box - Front");
    EXPECT_EQ(fields[0], QStringLiteral("QPEN"));
    EXPECT_EQ(fields[1], copy);
    EXPECT_GT(fields[2].toInt(), 0);
    EXPECT_EQ(fields[3], QStringLiteral("1024"));
    EXPECT_EQ(fields[4], QStringLiteral("1"));
    // The editor gets a copy with the same bytes, so the user's own file is not the one it works
    // on.
    EXPECT_EQ(FileBytes(copy), FileBytes(letter));
    // Every right of the group and of others; the folder's permissions must have none of these
    // bits set.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(window.OutsideEditorCopyFolder()).permissions() & others, 0) << "a folder of the user's own";
    EXPECT_FALSE(window.isWindowModified()) << "the label comes with the editor's answer";

    // Without the link, an effect layer warns and launches the editor.
    link.CloseLink();
    ka::Layer effect(QStringLiteral("Gloss"), ka::Layer::EffectLayer);
    // Added straight to the model, which tells nobody. The signal sent further down takes the
    // place of the layer dock's own.
    document->models[0].labels[0].layers.append(effect);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    // Compared as a difference, since the steps above have already launched the editor more than
    // once.
    const int before = launches;
    Q_EMIT document->layerChanged(front.id, effect.id);
    const auto& messages = ScriptedPrompts::Instance().Messages();
    EXPECT_EQ(messages.last().title, QStringLiteral("AI Update Required"));
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("launch Illustrator to get the required Spot")));
    EXPECT_EQ(launches, before + 1);
}

} // namespace
