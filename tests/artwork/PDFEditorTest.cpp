/*
 * Drives a PDFEditor dialog through its widgets, slots and events, and checks its tabs, layers,
 * rendering and window settings and what it writes back. The usual path is that a setup struct
 * fills a Document and passes its label data set through an EditorLabelPacket, an editor is built
 * from both, the window is shown, Settle runs the posted events, and the state is read back
 * through Tabs(), CurrentScene() and the Document. Prompts and file dialogs are answered by the
 * ScriptedPrompts singleton, so an answer has to be queued before the action that asks for it.
 * AppGlobals::Settings() outlives a single test, which is why tests that depend on stored sizes
 * clear or set them first.
 */
#include "artwork/PDFEditor.h"

#include "artwork/PDFEditorEvents.h"
#include "artwork/PDFEditorScene.h"
#include "artwork/PdfDocument.h"
#include "artwork/PdfTestWriter.h"
#include "common/AppGlobals.h"
#include "dialogs/DoubleSpinBox.h"
#include "document/Document.h"
#include "formats/io/Compression.h"
#include "model/ByteBuffer.h"
#include "model/Label.h"
#include "model/Layer.h"
#include "support/HostileInput.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGraphicsLineItem>
#include <QGraphicsView>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace ka::testing {
namespace {

// A 200 x 200 pt page: layer L1 draws a red square at 10..60 pt, layer L2 a blue one at
// 100..150 pt. The order puts a group label first and closes L1's nested array, so the layers
// are entries 1 and 3 of the full list and rows 1 and 2 of the editor's.
QByteArray LayeredPdf()
{
    PdfTestWriter writer;
    // The two groups have to be added before anything else: the references 1 0 R and 2 0 R below
    // count on them being objects 1 and 2.
    writer.Add("<< /Type /OCG /Name (L1) >>");
    writer.Add("<< /Type /OCG /Name (L2) >>");
    PdfTestPage page;
    page.resources = "<< /Properties << /P1 1 0 R /P2 2 0 R >> >>";
    // A BDC ... EMC pair tagged /OC ties what it encloses to the group that the page's Properties
    // list under that name, so switching L1 off removes the red square and leaves the blue one.
    // PDF coordinates grow upwards, so red sits near the lower left corner and blue towards the
    // upper right.
    page.content = "/OC /P1 BDC 1 0 0 rg 10 10 50 50 re f EMC\n/OC /P2 BDC 0 0 1 rg 100 100 50 50 re f EMC";
    return PdfWithPages(writer, {page},
                        "/OCProperties << /OCGs [1 0 R 2 0 R] /D << /Order [(group) [1 0 R] 2 0 R] >> >>");
}

// One label to build. A side whose bytes are left empty has no artwork, and back can hold bytes of
// its own beside front.
struct LabelSpec
{
    QString name;
    bool doubleSided = false;
    QByteArray front;
    QByteArray back;
};

// A document with one model holding the labels, and the data set the main window would give.
struct EditorSetup
{
    QSharedPointer<Document> document = QSharedPointer<Document>::create(false);
    std::unique_ptr<EditorLabelPacket> packet;
    // Label ids in the order of the specs, so ids[1] belongs to the second spec even when the
    // first one takes up two tabs.
    QVector<uint> ids;

    // Builds the document first and then derives the packet from it, so both carry the same label
    // ids. Specs may be empty: the model then has no labels and the editor built from it has no
    // tabs.
    explicit EditorSetup(const QVector<LabelSpec>& specs)
    {
        Model model;
        for (const LabelSpec& spec : specs) {
            // The second argument decides whether the editor makes a back tab: 8 gives one and 0
            // does not. The sheet of 100 x 100 is what the centring and fit checks in the tests
            // count on.
            Label label(spec.name, spec.doubleSided ? 8 : 0, 100, 100);
            label.frontAIFile = QVector<unsigned char>(spec.front.begin(), spec.front.end());
            label.backAIFile = QVector<unsigned char>(spec.back.begin(), spec.back.end());
            model.labels.append(label);
        }
        document->models.append(model);
        // The ids are read from the labels the document holds, not from the local model, because
        // later lookups go through LabelById on the document.
        for (const Label& label : document->models[0].labels)
            ids.append(label.id);
        packet = std::make_unique<EditorLabelPacket>(5, 0);
        ByteBuffer buffer;
        // The data set makes a round trip through bytes, so the test's packet comes out of the
        // same Read that a received one would. Rewind puts the buffer back to its start between
        // the writing and the reading.
        document->WriteLabelDataSet(buffer, false);
        buffer.Rewind();
        // EXPECT rather than ASSERT, since ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(packet->Read(buffer));
    }
    // Each call makes a new, parentless editor owned by the caller, from the packet as it stands
    // at that moment. A test that wants other stored settings therefore edits packet->records
    // before calling this, and a test of persistence calls it again for a second editor over the
    // same document.
    std::unique_ptr<PDFEditor> Editor() const
    {
        return std::make_unique<PDFEditor>(document, *packet, nullptr);
    }
};

void ClearEditorSettings()
{
    // Removing a group name from QSettings removes the keys beneath it too, such as
    // PDFEditor/xSize and PDFEditor/SplitterRightSize. Without this, a size saved by an earlier
    // test would change the resolution at which the next one renders.
    AppGlobals::Settings()->remove(QStringLiteral("PDFEditor"));
}

// Runs the posted renders.
void Settle()
{
    // Several passes, so that events posted while others are being handled get their turn as well.
    // Nothing here waits: a timer that has not run out yet stays pending, and a test that needs
    // one to fire uses QTest::qWait.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Finds a child by both its type and its object name. A miss is recorded as a failure that gives
// the name, and null is returned.
template <typename T>
T* Widget(const PDFEditor& editor, const char* name)
{
    T* widget = editor.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Counts the pixels close to a colour: alpha above 200 and each channel less than 30 away. For
// Qt::red, (226, 29, 29) counts and (225, 0, 0) does not, as it is off by exactly 30. The margin
// takes in small rounding from rendering, while blended edges and transparent ground mostly fall
// outside it.
int CountPixels(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - colour.red()) < 30 && std::abs(c.green() - colour.green()) < 30 &&
                std::abs(c.blue() - colour.blue()) < 30)
                ++count;
        }
    return count;
}

// Counts the visible-area update requests that reach the editor.
class UpdateCounter : public QObject
{
public:
    int forced = 0;
    int plain = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The type is checked before the cast, as other events pass through this filter too. The
        // conditional picks the counter itself, so the increment lands on forced or on plain
        // according to the event's flag.
        if (e->type() == QEvent::Type(ZUNORenderPDFUpdateEventType))
            ++(static_cast<ZUNORenderPDFUpdateEvent*>(e)->force ? forced : plain);
        // Returning false lets the event go on to the editor, so counting does not change what the
        // editor does.
        return false;
    }
};

TEST(PDFEditorTabs, OneTabPerSideAndNothingWithoutLabels)
{
    // Box is double-sided and gives two tabs, Lid gives one, so three tabs stand for two labels
    // and tab indices run ahead of label indices from there on.
    EditorSetup setup({{"Box", true, {}, {}}, {"Lid", false, {}, {}}});
    auto editor = setup.Editor();
    auto* tabWidget = Widget<QTabWidget>(*editor, "labelTabWidget");
    ASSERT_EQ(tabWidget->count(), 3);
    EXPECT_EQ(tabWidget->tabText(0), "Box");
    EXPECT_EQ(tabWidget->tabText(1), "Box - Back");
    EXPECT_EQ(tabWidget->tabText(2), "Lid");
    ASSERT_EQ(editor->Tabs().size(), 3);
    EXPECT_FALSE(editor->Tabs()[0].isBack);
    EXPECT_TRUE(editor->Tabs()[1].isBack);
    EXPECT_TRUE(editor->Tabs()[1].record.isBack);
    // Tab 2 goes with ids[1], because the back of Box takes tab 1.
    EXPECT_EQ(editor->Tabs()[2].record.labelId, qint32(setup.ids[1]));
    EXPECT_NE(editor->CurrentScene(), nullptr);
    EXPECT_EQ(editor->windowTitle(), "PDF Editor");
    // Qt keeps the window type in a few low bits of the flags beside unrelated hints, so the mask
    // is applied before the type is compared.
    EXPECT_EQ(editor->windowFlags() & Qt::WindowType_Mask, Qt::Tool);

    // An editor with no tabs has neither scene nor view. Each slot a user could still reach is
    // called in that state and has to return without a crash, a prompt or a file request.
    EditorSetup none({});
    auto empty = none.Editor();
    EXPECT_EQ(Widget<QTabWidget>(*empty, "labelTabWidget")->count(), 0) << "the form's placeholders go";
    EXPECT_EQ(empty->CurrentScene(), nullptr);
    EXPECT_EQ(empty->CurrentView(), nullptr);
    empty->show();
    empty->on_openButton_clicked();
    empty->on_deleteArtworkButton_clicked();
    empty->on_selectButton_clicked();
    empty->on_panButton_toggled(true);
    empty->ZoomScene(QPointF(1, 1));
    empty->FitToView();
    QTest::keyClick(empty.get(), Qt::Key_Delete);
    Settle();
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    EXPECT_TRUE(ScriptedPrompts::Instance().FileRequests().isEmpty()) << "open asks for no file";
    EXPECT_TRUE(empty->IsSaved());
    empty->on_closeButton_clicked();
}

TEST(PDFEditorLayers, RowsSwitchTheirOwnLayersAndTheCutLayerStandsApart)
{
    ClearEditorSettings();
    EditorSetup setup({{"Label", false, LayeredPdf(), {}}});
    // Stored entry 2 (L2 off) must reach row 2's layer; the cut index is beyond the rows.
    EditorPdfRecord& stored = setup.packet->records[0].pdf;
    // The stored settings go into the packet before the editor is built, since Editor() reads the
    // packet at that point. This flag is set along with the layer list so that the editor takes
    // the list up.
    stored.hasPdfMetaData = true;
    // Stored entries count rows, not entries of the PDF's full list. The full list is group, L1,
    // the closing entry, L2, so stored entry 2 means full entry 3; if the two were mixed up, the
    // closing entry would be switched off and L2 would stay visible.
    stored.pdfLayers = {{"group", false}, {"L1", true}, {"L2", false}};
    // The rows are numbered 0 to 2, so 3 is out of range and has to become -1. It would be a valid
    // index into the full list of four entries, which is what makes it a telling value.
    stored.cutLayerIndex = 3;
    auto editor = setup.Editor();
    editor->show();
    Settle();
    ASSERT_FALSE(editor->IsBusy());
    ASSERT_TRUE(editor->Tabs()[0].rendered);

    auto* list = Widget<QListWidget>(*editor, "layersListWidget");
    ASSERT_EQ(list->count(), 3) << "no row for the group's closing entry";
    EXPECT_EQ(list->item(0)->text(), "group");
    EXPECT_EQ(list->item(1)->text(), "L1");
    EXPECT_EQ(list->item(2)->text(), "L2");
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked) << "stored entry 2 switched L2 off";
    EXPECT_EQ(editor->Tabs()[0].record.pdf.cutLayerIndex, -1) << "a cut index beyond the rows";

    const QImage& image = editor->CurrentScene()->Page().image;
    EXPECT_GT(CountPixels(image, Qt::red), 0);
    EXPECT_EQ(CountPixels(image, Qt::blue), 0);
    // Changing the check state makes the editor ask for a render with a posted event, so the image
    // has to be read after Settle.
    list->item(2)->setCheckState(Qt::Checked);
    Settle();
    EXPECT_GT(CountPixels(editor->CurrentScene()->Page().image, Qt::blue), 0) << "row 2 switches L2";
    EXPECT_GT(CountPixels(editor->CurrentScene()->Page().image, Qt::red), 0);
    EXPECT_TRUE(editor->Tabs()[0].pdf->GetLayers()[3].isOn);
    EXPECT_TRUE(editor->IsSaved()) << "switching layers is no change to send";

    auto* cutButton = Widget<QPushButton>(*editor, "cutLayerButton");
    // The cut button acts on the current row, so the row is chosen before the button is looked at
    // or clicked.
    list->setCurrentRow(1);
    ASSERT_TRUE(cutButton->isEnabled());
    EXPECT_FALSE(cutButton->isChecked());
    cutButton->click();
    Settle();
    // Making L1 the cut layer records its row, colours it, unticks it and takes its check box
    // away, so it cannot be shown again while it is the cut layer. Unlike ticking a layer, this
    // counts as a change to send.
    EXPECT_EQ(editor->Tabs()[0].record.pdf.cutLayerIndex, 1);
    EXPECT_EQ(list->item(1)->background().color(), QColor(224, 102, 3));
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(list->item(1)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(cutButton->isChecked());
    EXPECT_EQ(CountPixels(editor->CurrentScene()->Page().image, Qt::red), 0) << "the cut layer is not shown";
    EXPECT_FALSE(editor->IsSaved());

    // A second click on the same row undoes all of it: the index returns to -1, the colour goes,
    // and the layer is ticked, can be ticked by hand and is drawn again.
    cutButton->click();
    Settle();
    EXPECT_EQ(editor->Tabs()[0].record.pdf.cutLayerIndex, -1);
    EXPECT_EQ(list->item(1)->background().color().alpha(), 0);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_TRUE(list->item(1)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_GT(CountPixels(editor->CurrentScene()->Page().image, Qt::red), 0);
    // The cut layer was set and taken back, yet the close may still ask about unsent changes. The
    // answer is queued beforehand, because the prompt runs inside the close call.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    editor->on_closeButton_clicked();
}

TEST(PDFEditorFiles, LoadingKeepsTheTabOnFailureAndDeleteAsksFirst)
{
    const QByteArray pdf = LayeredPdf();
    // The back holds 16 bytes that are no PDF. The side cannot be opened, but its bytes have to
    // survive, which the size checks further down confirm.
    EditorSetup setup({{"Label", true, pdf, "not a pdf at all"}});
    // Overprint and the x position are given values unlike those of a fresh load, so that the test
    // can tell settings that were kept from settings that were reset.
    setup.packet->records[0].pdf.overprintIsActive = true;
    setup.packet->records[0].pdf.xPos = 5;
    setup.packet->records[0].pdf.hasPdfMetaData = true;
    auto editor = setup.Editor();
    EXPECT_NE(Widget<QLabel>(*editor, "statusLabel")->text(), QString()) << "the unreadable back is reported";
    EXPECT_TRUE(editor->Tabs()[1].pdf.isNull());
    EXPECT_FALSE(editor->Tabs()[1].loaded);
    EXPECT_EQ(editor->Tabs()[1].record.backArtFile.size(), size_t(16)) << "its bytes stay";
    editor->show();
    Settle();
    // The pointer is taken again after each step that can change the tabs, since a pointer into a
    // list no longer holds once the list's storage is replaced.
    const auto* front = &editor->Tabs()[0];
    // Holding this reference keeps the first PDF object alive. A later object can then not be
    // given the same address, so comparing the pointers really tells a reopened PDF from the old
    // one.
    const QSharedPointer<PdfDocument> firstPdf = front->pdf;
    ASSERT_FALSE(firstPdf.isNull());

    // Corrupt bytes: the prompt, and the tab as it was.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    // A PDF keeps its cross-reference table and trailer at the end, and the first half of the
    // bytes has neither.
    const QString corrupt = WriteTempFile(QStringLiteral("cut.pdf"), pdf.left(pdf.size() / 2));
    editor->LoadPdfFile(corrupt);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, "PDF Load Error");
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text, "Unable to open the file: " + corrupt);
    front = &editor->Tabs()[0];
    // After the failed load the PDF, the bytes and the settings are those from before, and nothing
    // counts as changed. The tab's file name is the exception: it already names the file that was
    // tried.
    EXPECT_EQ(front->pdf, firstPdf);
    EXPECT_EQ(QByteArray(front->record.frontArtFile.data(), int(front->record.frontArtFile.size())), pdf);
    EXPECT_TRUE(front->record.pdf.overprintIsActive);
    EXPECT_EQ(front->fileName, corrupt);
    EXPECT_TRUE(editor->IsSaved());

    // An empty file through the open button: the bytes stay, the settings start again.
    const QString empty = WriteTempFile(QStringLiteral("empty.pdf"), {});
    // The open button asks for a file, and this queued path is the answer it gets. An empty file
    // brings no bytes, so the side's own PDF is opened again with fresh settings.
    ScriptedPrompts::Instance().AnswerFiles({empty});
    editor->on_openButton_clicked();
    Settle();
    EXPECT_EQ(AppGlobals::Settings()->value("PDFEditor/lastopenfolder").toString(), QFileInfo(empty).absolutePath());
    front = &editor->Tabs()[0];
    EXPECT_EQ(QByteArray(front->record.frontArtFile.data(), int(front->record.frontArtFile.size())), pdf);
    EXPECT_FALSE(front->record.pdf.overprintIsActive);
    // The page is 200 pt wide, which is 200 / 72 * 25.4 = 70.56 mm. On a 100 mm sheet that leaves
    // (100 - 70.56) / 2 = 14.72 mm on the left, in place of the 5 set above.
    EXPECT_NEAR(front->record.pdf.xPos, (100.0f - 200.0f / 72.0f * 25.4f) / 2.0f, 1e-3f) << "centred on the sheet";
    EXPECT_FALSE(front->record.pdf.hasPdfMetaData);
    EXPECT_EQ(front->record.pdf.cutLayerIndex, -1);
    EXPECT_TRUE(front->loaded);
    // The side's bytes are the same, yet the PDF was opened anew, so the tab holds another object.
    EXPECT_NE(front->pdf, firstPdf);
    EXPECT_FALSE(editor->IsSaved());

    // Delete: No keeps everything, Yes empties the side here and in the document.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    // The button is used for the answer No and the Delete key below for the answer Yes, so both
    // ways into the deletion are covered, and both ask first.
    editor->on_deleteArtworkButton_clicked();
    EXPECT_FALSE(editor->Tabs()[0].record.frontArtFile.empty());
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    QTest::keyClick(editor.get(), Qt::Key_Delete);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, "Delete Artwork");
    front = &editor->Tabs()[0];
    EXPECT_TRUE(front->record.frontArtFile.empty());
    EXPECT_TRUE(front->pdf.isNull());
    EXPECT_FALSE(front->loaded);
    EXPECT_FALSE(front->rendered);
    EXPECT_FALSE(editor->CurrentScene()->HasPage());
    EXPECT_EQ(Widget<QListWidget>(*editor, "layersListWidget")->count(), 0);
    // The document is looked at without a send in between: a confirmed deletion reaches the label
    // at once, and for the front side alone.
    const Label* label = setup.document->LabelById(setup.ids[0]);
    EXPECT_TRUE(label->frontAIFile.isEmpty());
    EXPECT_EQ(label->backAIFile.size(), 16) << "the back side is not touched";

    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    editor->on_closeButton_clicked();
}

// A 60 x 30 mm page per colour, filled edge to edge.
QByteArray ColourPagesPdf(const QVector<QByteArray>& colours)
{
    PdfTestWriter writer;
    QVector<PdfTestPage> pages;
    for (const QByteArray& colour : colours) {
        PdfTestPage page;
        // 60 mm is 60 / 25.4 * 72 = 170.0787 pt and 30 mm is 85.0394 pt. The same numbers are used
        // for the rectangle, so the fill reaches the page's edges and a page can be recognised by
        // its colour.
        page.mediaBox = "[0 0 170.0787 85.0394]";
        page.content = colour + " rg 0 0 170.0787 85.0394 re f";
        pages.append(page);
    }
    return PdfWithPages(writer, pages);
}

// A folded carton's die-line label: a 300 x 200 mm sheet, its outline a 240 x 160 mm rectangle
// from the sheet's corner (so the outline's centre, (120, 80), is not the sheet's) with a crease
// across, and a guide list made for the other direction (positions beyond the sheet's height).
struct CartonSetup
{
    QSharedPointer<Document> document = QSharedPointer<Document>::create(false);
    std::unique_ptr<EditorLabelPacket> packet;
    uint labelId = 0;

    CartonSetup()
    {
        Model model;
        model.metadata.name = QStringLiteral("Carton");
        Label label(QStringLiteral("Carton Artwork"), 9, 300, 200);
        // Five lines of four values each, x1, y1, x2, y2, measured from the outline's own centre:
        // four sides at 120 and 80 from it, then the crease at x = -40. Placed from the sheet's
        // corner, that centre falls on (120, 80), whereas the sheet's centre is (150, 100).
        label.cartonGuides = {-120, 80, 120, 80, 120, 80, 120, -80, 120, -80, -120, -80,
                              -120, -80, -120, 80, -40, 80, -40, -80};
        // 260 lies beyond the sheet's height of 200 and 320 beyond its width of 300. Those two are
        // left out of the scene, which leaves four guides.
        label.horizGuides = {20, 180, 260};
        label.vertGuides = {10, 290, 320};
        model.labels.append(label);
        // The id goes along with the copy that the model and then the document take, so it can be
        // read here and used for lookups in the document later.
        labelId = label.id;
        document->models.append(model);
        packet = std::make_unique<EditorLabelPacket>(5, 0);
        ByteBuffer buffer;
        document->WriteLabelDataSet(buffer, false);
        buffer.Rewind();
        EXPECT_TRUE(packet->Read(buffer));
    }
};

// Opening a PDF of three pages for a carton: the file dialog says what it opens, the pages are
// offered, and the page chosen lands centred on the die-line at its own size, alone in the side's
// PDF. The tabs name the pack and the side; the guides stay on the sheet.
TEST(PDFEditorFiles, NewArtworkAsksForItsPageAndLandsCentredOnTheDieLine)
{
    ClearEditorSettings();
    CartonSetup setup;
    auto editor = std::make_unique<PDFEditor>(setup.document, *setup.packet, nullptr);
    auto* tabs = Widget<QTabWidget>(*editor, "labelTabWidget");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Carton - Carton Artwork");
    EXPECT_EQ(tabs->tabText(1), "Carton - Carton Artwork - Back");
    const QRectF sheet(0, 0, 300, 200);
    int guides = 0;
    // Guides and outline are the line items of the scene. Each end point has to lie on the sheet,
    // with a margin of a thousandth for rounding, and the count then shows that the lines off the
    // sheet were dropped rather than moved.
    for (QGraphicsItem* item : editor->CurrentScene()->items()) {
        if (auto* line = dynamic_cast<QGraphicsLineItem*>(item)) {
            ++guides;
            const QLineF l = line->line();
            EXPECT_TRUE(sheet.adjusted(-1e-3, -1e-3, 1e-3, 1e-3).contains(l.p1()) &&
                        sheet.adjusted(-1e-3, -1e-3, 1e-3, 1e-3).contains(l.p2()))
                << "guide from (" << l.x1() << ", " << l.y1() << ") to (" << l.x2() << ", " << l.y2() << ")";
        }
    }
    EXPECT_EQ(guides, 5 + 4) << "five outline lines and the four guides on the sheet";
    editor->show();
    Settle();

    const QString path = WriteTempFile(QStringLiteral("three pages.pdf"), ColourPagesPdf({"1 0 0", "0 1 0", "0 0 1"}));
    ScriptedPrompts::Instance().AnswerFiles({path});
    QStringList offered;
    // The answer runs while the open button's call is still waiting in the dialog, so the list it
    // fills by reference has to live until that call returns. A dialog without the expected list
    // of three is rejected, which lets the checks below fail instead of leaving the test stuck.
    ScriptedPrompts::Instance().AnswerDialog([&offered](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("optionListWidget"));
        if (!list || list->count() != 3)
            return int(QDialog::Rejected);
        for (int i = 0; i < list->count(); ++i) {
            offered.append(list->item(i)->text().trimmed());
            // Exactly one page is ticked, index 1, the green one. A page that is neither first nor
            // last shows that the choice itself was followed.
            list->item(i)->setCheckState(i == 1 ? Qt::Checked : Qt::Unchecked);
        }
        return int(QDialog::Accepted);
    });
    editor->on_openButton_clicked();
    Settle();
    ASSERT_FALSE(ScriptedPrompts::Instance().FileRequests().isEmpty());
    EXPECT_EQ(ScriptedPrompts::Instance().FileRequests().last().caption, "Open PDF File");
    ASSERT_EQ(ScriptedPrompts::Instance().Dialogs(), QStringList{"Choose Pages"}) << "the pages are offered";
    EXPECT_EQ(offered, (QStringList{"Page 1", "Page 2", "Page 3"}));

    const PDFEditor::LabelTab& front = editor->Tabs()[0];
    ASSERT_TRUE(front.loaded);
    // The bytes are copied here, so they can still be compared after the second, cancelled
    // opening.
    const QByteArray side(front.record.frontArtFile.data(), int(front.record.frontArtFile.size()));
    QString report;
    EXPECT_TRUE(QpdfAccepts(side, &report)) << report.toStdString();
    const QString kept = WriteTempFile(QStringLiteral("side.pdf"), side);
    QProcess pages;
    // The page count comes from the external qpdf tool, so it does not rest on the editor's own
    // reading of the PDF. The test needs that tool on the path and gives it at most a minute.
    pages.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), kept});
    ASSERT_TRUE(pages.waitForFinished(60000));
    EXPECT_EQ(pages.readAllStandardOutput().trimmed(), "1") << "the side holds the chosen page alone";

    // The send draws the page and stores it with its bounds in the label's artwork layer; before
    // it, the document has nothing to measure.
    editor->SendArtworkToDocument();
    const Label* label = setup.document->LabelById(setup.labelId);
    ASSERT_NE(label, nullptr);
    const Layer* art = label->ArtworkLayer();
    ASSERT_NE(art, nullptr);
    ASSERT_FALSE(art->frontLayerArt.isEmpty());
    const QRectF bounds = art->frontLayerArt[0].artBounds;
    EXPECT_NEAR(bounds.width(), 60.0, 0.1) << "at its own size";
    EXPECT_NEAR(bounds.height(), 30.0, 0.1);
    // The outline's centre, not the sheet's (150, 100). The two are over 36 mm apart, so the limit
    // of 1 mm below cannot mistake one for the other.
    const QPointF outlineCentre(120, 80);
    EXPECT_LE(QLineF(bounds.center(), outlineCentre).length(), 1.0)
        << "artwork centre (" << bounds.center().x() << ", " << bounds.center().y() << ")";
    KeepScreenshot(*editor, QStringLiteral("page-on-die-line.png"));
    // The chosen page, green, is what the label carries.
    QImage picture = editor->CurrentScene()->Page().image;
    // The page is one flat colour, so more than half of the picture has to be green. A red or a
    // blue page would count none.
    EXPECT_GT(CountPixels(picture, QColor(0, 255, 0)), picture.width() * picture.height() / 2);

    // Cancelling the question leaves the side as it was.
    ScriptedPrompts::Instance().AnswerFiles({path});
    ScriptedPrompts::Instance().AnswerDialog([](QDialog&) { return int(QDialog::Rejected); });
    // Sending first leaves nothing unsent, so a saved state after the cancelled dialog shows that
    // cancelling changed nothing.
    editor->SendArtworkToDocument();
    editor->on_openButton_clicked();
    Settle();
    EXPECT_EQ(QByteArray(editor->Tabs()[0].record.frontArtFile.data(), int(editor->Tabs()[0].record.frontArtFile.size())),
              side);
    EXPECT_TRUE(editor->IsSaved());
    editor->on_closeButton_clicked();
}

// A panel in two faces side by side, each carrying half of a 100 x 50 mm base-artwork label
// through its texture coordinates: opened with the right face selected, the artwork lands centred
// on that face; with nothing selected, on the sheet.
TEST(PDFEditorFiles, NewArtworkLandsOnTheSelectedFace)
{
    ClearEditorSettings();
    QSharedPointer<Document> document = QSharedPointer<Document>::create(false);
    Model model;
    model.metadata.name = QStringLiteral("Panel");
    model.labels.append(Label(QStringLiteral("Panel Artwork"), 1, 100, 50));
    // The root goes in first as node 0. The left face then becomes node 1 and the right face node
    // 2, which is the one picked for the selection below.
    model.nodes.append(Node());
    model.rootNode = 0;
    for (int half = 0; half < 2; ++half) {
        Mesh mesh;
        QVector<QVector3D> uv;
        for (const auto& c : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}) {
            // The left face covers u from 0 to 0.5 and the right one from 0.5 to 1. For the right
            // face x runs from 100 * 0.5 - 50 = 0 to 50, so the two quads meet at x = 0 and each
            // carries its own half of the label.
            const float u = 0.5f * (float(half) + c.first);
            mesh.vertices.append({100.0f * u - 50.0f, 50.0f * c.second - 25.0f, 0.0f});
            uv.append({u, c.second, 0.0f});
        }
        mesh.textureCoords = {uv};
        mesh.numUVComponents = {2};
        // Two triangles sharing the diagonal from corner 0 to corner 2 make up the quad.
        mesh.faces.AddTriangle(0, 1, 2);
        mesh.faces.AddTriangle(0, 2, 3);
        model.meshes.append(mesh);
        Node face;
        face.meshes = {quint32(half)};
        face.parent = 0;
        face.baseArtworkIndex = 0;
        // The child index is the node count before the append, which is the index the face is
        // about to get: 1 for the left face, 2 for the right.
        model.nodes[0].children.append(quint32(model.nodes.size()));
        model.nodes.append(face);
    }
    document->models.append(model);
    const uint labelId = document->models[0].labels[0].id;
    // The node's id is read from the document, as the selection is made by id within that
    // document.
    const uint right = uint(document->models[0].nodes[2].Id());
    const QString path = WriteTempFile(QStringLiteral("one page.pdf"), ColourPagesPdf({"0 0 1"}));

    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "right face selected" : "nothing selected");
        // The selection is in place before the data set is filled and the page opened, as the
        // opening is what places the page.
        document->SetSelection(selected ? QVector<uint>{right} : QVector<uint>{}, {});
        EditorLabelPacket packet(5, 0);
        // Fills the packet directly, without the byte buffer the setup structs go through.
        document->FillLabelDataSet(packet, false);
        PDFEditor editor(document, packet, nullptr);
        editor.show();
        Settle();
        ScriptedPrompts::Instance().AnswerFiles({path});
        editor.on_openButton_clicked();
        Settle();
        editor.SendArtworkToDocument();
        const Layer* art = document->LabelById(labelId)->ArtworkLayer();
        ASSERT_TRUE(art && !art->frontLayerArt.isEmpty());
        const QPointF centre = art->frontLayerArt[0].artBounds.center();
        // The 60 mm page centred on the right face runs 5 mm past the sheet: it stays centred on
        // the face, its bleed overhanging.
        const QPointF expected = selected ? QPointF(75, 25) : QPointF(50, 25);
        EXPECT_LE(QLineF(centre, expected).length(), 1.0) << "artwork centre (" << centre.x() << ", " << centre.y() << ")";
        editor.on_closeButton_clicked();
    }
}

TEST(PDFEditorView, ZoomStepsAndWheelLevels)
{
    const QRectF v(0, 0, 200, 100);
    // One step in takes 20 off both sides of the rectangle and centres it on the point: 200 x 100
    // becomes 180 x 80, starting at (100 - 90, 50 - 40). The step out on the next line gives 220 x
    // 120 from (-10, -10); y is then raised to 0 and the height grows by the same 10 to 130.
    EXPECT_EQ(PDFEditor::ZoomStepRect(v, QPointF(100, 50), false), QRectF(10, 10, 180, 80));
    EXPECT_EQ(PDFEditor::ZoomStepRect(v, QPointF(100, 50), true), QRectF(-10, 0, 220, 130))
        << "out: y clamped at 0 and the height grown";
    // Around y = 20 a height of 80 would start at -20. It is raised to 0 here as well, but the
    // height stays 80 when zooming in.
    EXPECT_EQ(PDFEditor::ZoomStepRect(v, QPointF(100, 20), false), QRectF(10, 0, 180, 80));
    EXPECT_EQ(PDFEditor::ZoomStepRect(v, QPointF(-300, 50), false), QRectF(-390, 10, 180, 80)) << "x is free";
    const QRectF s(0, 0, 100, 50);
    // The wheel moves each edge by 2 and takes no account of the pointer. A delta of zero goes the
    // same way as a positive one and enlarges the visible rectangle; a negative delta shrinks it.
    EXPECT_EQ(PDFEditor::WheelZoomRect(s, 120), QRectF(-2, -2, 104, 54));
    EXPECT_EQ(PDFEditor::WheelZoomRect(s, 0), QRectF(-2, -2, 104, 54));
    EXPECT_EQ(PDFEditor::WheelZoomRect(s, -120), QRectF(2, 2, 96, 46));
}

TEST(PDFEditorView, VisibleAreaRendersClampAtThePageAndMirror)
{
    // Points per millimetre: 72 / 25.4 = 360 / 127, about 2.835.
    const double k = 360.0 / 127.0;
    const QRectF page(0, 0, 100, 80);
    // The visible rectangle and the page position are in scene millimetres. renderRect is the part
    // to draw in millimetres from the page's top left corner, and area is the same part in points
    // for the PDF side.
    struct Case
    {
        QRectF visible;
        QPointF pagePos;
        bool mirror;
        QRectF renderRect;
        QRectF area;
    };
    const Case cases[] = {
        {{-5, -5, 50, 40}, {0, 0}, false, {0, 0, 50, 40}, {0, 80 * k, 50 * k, 40 * k}},
        {{-5, -5, 50, 40}, {0, 0}, true, {0, 0, 50, 40}, {50 * k, 80 * k, 50 * k, 40 * k}},
        {{30, 20, 50, 40}, {10, 5}, false, {20, 15, 50, 40}, {20 * k, 65 * k, 50 * k, 40 * k}},
        {{30, 20, 50, 40}, {10, 5}, true, {20, 15, 50, 40}, {30 * k, 65 * k, 50 * k, 40 * k}},
        {{0, 0, 300, 200}, {0, 0}, false, {0, 0, 100, 80}, {0, 80 * k, 100 * k, 80 * k}},
    };
    // The visible part is moved by the page position, its corner raised to 0 and its size limited
    // to the page; {-5, -5, 50, 40} keeps its full 50 x 40. For the area, y counts up from the
    // page's bottom to the part's top edge, (80 - 15) * k in the third case. Mirroring takes x
    // from the other side, (100 - 20 - 50) * k = 30 * k in the fourth.
    for (const Case& c : cases) {
        const PDFEditor::VisibleRender r = PDFEditor::VisibleRenderArea(c.visible, c.pagePos, page, c.mirror);
        EXPECT_EQ(r.renderRect, c.renderRect);
        // The area goes through a factor that has no exact binary form, so its parts are compared
        // with a small margin, while the millimetre rectangle is compared exactly.
        EXPECT_NEAR(r.area.x(), c.area.x(), 1e-9);
        EXPECT_NEAR(r.area.y(), c.area.y(), 1e-9);
        EXPECT_NEAR(r.area.width(), c.area.width(), 1e-9);
        EXPECT_NEAR(r.area.height(), c.area.height(), 1e-9);
    }
}

TEST(PDFEditorView, QuickRenderFirstThenViewResolutionAndVisiblePart)
{
    ClearEditorSettings();
    EditorSetup setup({{"Label", false, LayeredPdf(), {}}});
    auto editor = setup.Editor();
    editor->show();
    // Before the posted render: the 10-dpi image, drawn from the copy.
    const PDFPageItem& item = editor->CurrentScene()->Page();
    // Settle is left out on purpose: showing the window has posted the full render but not run it
    // yet. The page item is held by reference, so the checks further down see each new image it is
    // given.
    EXPECT_TRUE(editor->IsBusy());
    EXPECT_TRUE(item.useBackImage);
    // At 10 dpi the 200 pt page is 200 / 72 * 10 = 27.8 pixels wide, with one pixel of margin for
    // rounding.
    EXPECT_NEAR(item.image.width(), 200 / 72.0 * 10, 1);
    EXPECT_EQ(item.backImage.size(), item.image.size());
    // An update now is dropped: busy, and the tab is not rendered yet.
    ZUNORenderPDFUpdateEvent early(true);
    // sendEvent delivers within the call, so if the editor acted on the update, the image would
    // already have changed on the next line.
    QCoreApplication::sendEvent(editor.get(), &early);
    EXPECT_NEAR(item.image.width(), 200 / 72.0 * 10, 1);
    EXPECT_FALSE(editor->Tabs()[0].rendered);

    Settle();
    const PDFEditor::LabelTab& tab = editor->Tabs()[0];
    EXPECT_TRUE(tab.rendered);
    EXPECT_FALSE(item.useBackImage);
    EXPECT_FALSE(editor->IsBusy());
    EXPECT_NEAR(tab.pageRect.width(), 200 / 72.0 * 25.4, 1e-4);
    QGraphicsView* view = editor->CurrentView();
    // The page's size on screen comes from mapping its millimetre rectangle through the view. That
    // mapping gives whole pixels, hence the margin of 3 below.
    const QRectF shown = view->mapFromScene(QRectF(0, 0, tab.pageRect.width(), tab.pageRect.height())).boundingRect();
    EXPECT_NEAR(item.image.width(), shown.width(), 3) << "rendered at the view's resolution";

    // The left half of the page: the red square only, and mirrored the blue one only.
    const QRectF leftHalf(-5, -5, tab.pageRect.width() / 2 - 2, tab.pageRect.height() + 10);
    // The strip is 70.56 / 2 - 2 = 33.28 mm wide. Red ends at 60 pt = 21.2 mm and lies inside;
    // blue begins at 100 pt = 35.3 mm and lies just outside. The call draws before it returns, so
    // the image is read without Settle.
    editor->RenderVisibleArea(true, leftHalf);
    // The corner at -5 is raised to 0 with the width kept, and the height, 10 mm more than the
    // page, is cut to the page.
    EXPECT_EQ(tab.renderRect, QRectF(0, 0, leftHalf.width(), tab.pageRect.height()));
    const QRectF viewRect = view->mapFromScene(tab.renderRect).boundingRect();
    EXPECT_NEAR(item.image.width(), viewRect.width(), 2);
    EXPECT_GT(CountPixels(item.image, Qt::red), 0);
    EXPECT_EQ(CountPixels(item.image, Qt::blue), 0);
    Widget<QPushButton>(*editor, "mirrorButton")->setChecked(true);
    EXPECT_TRUE(tab.record.pdf.mirrorOutput);
    // Mirrored, blue covers 50 to 100 pt from the left and falls inside the strip, while red moves
    // to 140 to 190 pt and out of it. The same rectangle therefore has to give the opposite
    // colours.
    editor->RenderVisibleArea(true, leftHalf);
    EXPECT_EQ(CountPixels(item.image, Qt::red), 0);
    EXPECT_GT(CountPixels(item.image, Qt::blue), 0);
    Settle();

    // Spin boxes move the page without a render; a drag asks for one.
    UpdateCounter counter;
    // Installed after Settle, so that requests left over from the earlier steps are not counted.
    editor->installEventFilter(&counter);
    Widget<DoubleSpinBox>(*editor, "xPosSpinBox")->setValue(12);
    Settle();
    EXPECT_EQ(item.pos(), QPointF(12, 0));
    EXPECT_EQ(tab.record.pdf.xPos, 12.0f);
    EXPECT_EQ(counter.forced + counter.plain, 0);
    editor->scenePagePositionChanged(QPointF(1, 1));
    Settle();
    EXPECT_EQ(counter.plain, 1);
    EXPECT_EQ(counter.forced, 0);
    editor->removeEventFilter(&counter);

    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    editor->on_closeButton_clicked();
}

// Sends one mouse event at a scene position. The buttons argument is the state after the event, as
// Qt defines it: the left button for a press or a drag, none for the release.
void SendViewMouse(QGraphicsView* view, QEvent::Type type, const QPointF& scenePos, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The position is rounded to a whole viewport pixel, so a drag covers slightly more or less
    // than the scene distance asked for. This is why the drag test allows half a millimetre.
    const QPoint pos = view->mapFromScene(scenePos);
    QMouseEvent event(type, pos, view->viewport()->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, modifiers);
    // A graphics view takes its mouse input through its viewport, so the event goes there and
    // passes through the view to the scene.
    QCoreApplication::sendEvent(view->viewport(), &event);
}

// The part of the scene the viewport shows now. It gets smaller when the view zooms in, which is
// how the tool test tells the directions apart.
QRectF VisibleScene(const QGraphicsView* view)
{
    return view->mapToScene(view->viewport()->rect()).boundingRect();
}

// A cursor does not remember the resource it came from, so the pictures are compared pixel by
// pixel.
bool ShowsCursor(const QGraphicsView* view, const char* resource)
{
    return view->viewport()->cursor().pixmap().toImage() == QPixmap(QString::fromLatin1(resource)).toImage();
}

TEST(PDFEditorView, ToolsThroughTheViewDragZoomAndFollowControl)
{
    ClearEditorSettings();
    EditorSetup setup({{"Label", false, LayeredPdf(), {}}});
    auto editor = setup.Editor();
    editor->show();
    Settle();
    QGraphicsView* view = editor->CurrentView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(ShowsCursor(view, ":/resource/selectpoint.png"));

    // A drag of the page in the select tool: the page, the record, the spin boxes, one render.
    UpdateCounter counter;
    editor->installEventFilter(&counter);
    // The press at (20, 20) lands on the page, which covers 0 to 70.56 mm. The move to (30, 25)
    // should shift the page by the difference, (10, 5), not to the pointer's position.
    SendViewMouse(view, QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton);
    SendViewMouse(view, QEvent::MouseMove, QPointF(30, 25), Qt::LeftButton);
    SendViewMouse(view, QEvent::MouseButtonRelease, QPointF(30, 25), Qt::NoButton);
    Settle();
    const PDFEditor::LabelTab& tab = editor->Tabs()[0];
    EXPECT_NEAR(tab.pagePos.x(), 10, 0.5);
    EXPECT_NEAR(tab.pagePos.y(), 5, 0.5);
    // The record keeps a float and the tab a double, so the tab's value is narrowed before the
    // exact comparison.
    EXPECT_EQ(tab.record.pdf.xPos, float(tab.pagePos.x()));
    EXPECT_NEAR(Widget<DoubleSpinBox>(*editor, "xPosSpinBox")->MetricValue(), tab.pagePos.x(), 0.01);
    EXPECT_GE(counter.plain, 1);
    EXPECT_FALSE(editor->IsSaved());
    editor->removeEventFilter(&counter);

    // The zoom tool zooms in at a click, out while Control is held.
    Widget<QPushButton>(*editor, "zoomButton")->click();
    EXPECT_TRUE(ShowsCursor(view, ":/resource/zoomincur.png"));
    const QRectF before = VisibleScene(view);
    SendViewMouse(view, QEvent::MouseButtonPress, before.center(), Qt::LeftButton);
    SendViewMouse(view, QEvent::MouseButtonRelease, before.center(), Qt::NoButton);
    const QRectF in = VisibleScene(view);
    EXPECT_LT(in.width(), before.width());
    // The key goes to the editor, which changes the cursor. The mouse events that follow name
    // Control themselves, because a made-up event carries just the modifiers it is given.
    QTest::keyPress(editor.get(), Qt::Key_Control);
    EXPECT_TRUE(ShowsCursor(view, ":/resource/zoomoutcur.png"));
    SendViewMouse(view, QEvent::MouseButtonPress, in.center(), Qt::LeftButton, Qt::ControlModifier);
    SendViewMouse(view, QEvent::MouseButtonRelease, in.center(), Qt::NoButton, Qt::ControlModifier);
    EXPECT_GT(VisibleScene(view).width(), in.width());
    QTest::keyRelease(editor.get(), Qt::Key_Control);
    EXPECT_TRUE(ShowsCursor(view, ":/resource/zoomincur.png"));

    // The pan tool shows the open hand; fit brings the whole sheet back.
    Widget<QPushButton>(*editor, "panButton")->click();
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(editor->CurrentScene()->mode, int(PDFEditorScene::Pan));
    Widget<QPushButton>(*editor, "fitToViewButton")->click();
    // The label's sheet is 100 x 100, and after a fit all of it has to be in view.
    EXPECT_TRUE(VisibleScene(view).contains(QRectF(0, 0, 100, 100)));
    Settle();

    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    editor->on_closeButton_clicked();
}

TEST(PDFEditorWindow, SizeAndSplitterPersistAndClosingAsksOnlyAfterChanges)
{
    ClearEditorSettings();
    EditorSetup setup({{"Label", false, {}, {}}});
    QSettings* settings = AppGlobals::Settings();
    {
        auto editor = setup.Editor();
        // With the stored settings cleared, this is the size the window starts with. The
        // splitter's first right-hand width of 151 is written to the settings as soon as the
        // window is shown.
        EXPECT_EQ(editor->size(), QSize(1000, 706));
        editor->show();
        Settle();
        auto* splitter = Widget<QSplitter>(*editor, "splitter");
        EXPECT_EQ(splitter->sizes().value(1), 151);
        EXPECT_EQ(settings->value("PDFEditor/SplitterRightSize").toInt(), 151);
        editor->resize(1100, 760);
        Settle();
        EXPECT_EQ(settings->value("PDFEditor/xSize").toInt(), 1100);
        EXPECT_EQ(settings->value("PDFEditor/ySize").toInt(), 760);
        // The new sizes add up to the old total. QSplitter would otherwise spread the difference
        // over the panes, and the right one would not be exactly 250.
        const int total = splitter->sizes()[0] + splitter->sizes()[1];
        splitter->setSizes({total - 250, 250});
        // QSplitter's setSizes does not emit splitterMoved, so the slot that stores the width is
        // called by hand, as a drag by the user would.
        editor->localSplitterMoved(total - 250, 1);
        EXPECT_EQ(settings->value("PDFEditor/SplitterRightSize").toInt(), 250);

        QSignalSpy accepted(editor.get(), &QDialog::accepted);
        editor->on_closeButton_clicked();
        EXPECT_EQ(accepted.count(), 1) << "nothing changed: closes at once";
        EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    }
    {
        // A second editor over the same packet, built after the first is gone. What it knows of
        // 1100 x 760 and 250 can come just from the settings.
        auto editor = setup.Editor();
        EXPECT_EQ(editor->size(), QSize(1100, 760));
        editor->show();
        Settle();
        EXPECT_EQ(Widget<QSplitter>(*editor, "splitter")->sizes().value(1), 250);
        Widget<DoubleSpinBox>(*editor, "yPosSpinBox")->setValue(3);
        EXPECT_FALSE(editor->IsSaved());
        QSignalSpy accepted(editor.get(), &QDialog::accepted);
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
        // Changing a position leaves something unsent, so Close asks. The answer No still closes
        // the window, as the accepted signal shows.
        editor->on_closeButton_clicked();
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
        EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, "Unsaved Data Warning");
        EXPECT_EQ(accepted.count(), 1);
    }
    {
        auto editor = setup.Editor();
        editor->show();
        Settle();
        Widget<DoubleSpinBox>(*editor, "xPosSpinBox")->setValue(4);
        QSignalSpy accepted(editor.get(), &QDialog::accepted);
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
        // QDialog's own handling of Escape is to reject. Here the key has to take the route of the
        // Close button, with the same prompt and the accepted signal.
        QTest::keyClick(editor.get(), Qt::Key_Escape);
        // The messages add up over the test: one from the block before and one from here.
        EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 2) << "Escape asks as Close does";
        EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, "Unsaved Data Warning");
        EXPECT_EQ(accepted.count(), 1);
        EXPECT_FALSE(editor->isVisible());
    }
}

TEST(PDFEditorExchange, VisibleEditorKeepsUnsentPositionsOverANewSet)
{
    ClearEditorSettings();
    EditorSetup setup({{"A", false, LayeredPdf(), {}}, {"B", false, {}, {}}});
    auto editor = setup.Editor();
    editor->show();
    Settle();
    auto* tabWidget = Widget<QTabWidget>(*editor, "labelTabWidget");
    // The change is made on the second tab, so the test also covers that the editor returns to a
    // tab other than the first.
    tabWidget->setCurrentIndex(1);
    Settle();
    Widget<DoubleSpinBox>(*editor, "xPosSpinBox")->setValue(7);
    ASSERT_FALSE(editor->IsSaved());

    ByteBuffer buffer;
    // This set is written from the document, which has not been sent the position 7 yet, so the
    // set still carries the old one.
    setup.document->WriteLabelDataSet(buffer, false);
    buffer.Rewind();
    EditorLabelPacket set(5, 0);
    ASSERT_TRUE(set.Read(buffer));
    // The visible editor rebuilds its tabs from the set but puts its own unsent position back over
    // the set's value. It then posts a send, which is why the saved state is checked after the
    // next Settle.
    editor->ReceiveLabels(set, 0);
    ASSERT_EQ(editor->Tabs().size(), 2);
    EXPECT_EQ(tabWidget->currentIndex(), 1) << "back to the tab it showed";
    EXPECT_EQ(editor->Tabs()[1].pagePos.x(), 7.0);
    EXPECT_EQ(editor->Tabs()[1].record.pdf.xPos, 7.0f);
    Settle();
    EXPECT_TRUE(editor->IsSaved()) << "the posted send ran";
    EXPECT_EQ(setup.document->LabelById(setup.ids[0])->frontAIFile.size(), LayeredPdf().size());

    EditorLabelPacket none(5, 0);
    // An empty set takes all the tabs away, and after the send above nothing is left to ask about
    // when closing.
    editor->ReceiveLabels(none, 0);
    EXPECT_EQ(tabWidget->count(), 0);
    EXPECT_EQ(editor->CurrentScene(), nullptr);
    editor->on_closeButton_clicked();
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
}

TEST(PDFEditorExchange, HiddenEditorBuildsItsTabsFromTheSetItIsGiven)
{
    EditorSetup first({{"A", false, {}, {}}});
    auto editor = first.Editor();
    // A second document with labels of its own. The editor is hidden, so it has nothing on show to
    // keep, and its tabs have to match the given set entirely: two for A and one for B.
    EditorSetup second({{"A", true, {}, {}}, {"B", false, {}, {}}});
    editor->ReceiveLabels(*second.packet, 0);
    ASSERT_EQ(editor->Tabs().size(), 3) << "not the stale tab of the first set";
    EXPECT_EQ(editor->Tabs()[2].record.labelId, qint32(second.ids[1]));
    EXPECT_TRUE(editor->IsSaved());
    EXPECT_FALSE(editor->isVisible());
}

// Outlined fine print places as any page does; a page too costly to draw at the resolution of
// the whole-page render is refused there before a pixel is drawn, and the status line shows the
// refusal whole, wrapped within the window.
TEST(PDFEditorView, FinePrintPlacesAndARenderTooCostlyIsRefusedInTheWholeStatusLine)
{
    ClearEditorSettings();
    {
        EditorSetup setup({{"Fine print", false, PageOfGlyphShapes(110000), {}}});
        auto editor = setup.Editor();
        editor->show();
        Settle();
        EXPECT_TRUE(editor->Tabs()[0].rendered);
        const QImage& placed = editor->CurrentScene()->Page().image;
        EXPECT_FALSE(editor->CurrentScene()->Page().useBackImage) << "drawn at the view's resolution";
        EXPECT_GT(CountPixels(placed, Qt::black), 1000) << "the fine print";
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
        editor->on_closeButton_clicked();
    }
    EditorSetup setup({{"Lines", false, PageOfLines(1000, "1"), {}}});
    auto editor = setup.Editor();
    editor->show();
    Settle();
    const PDFEditor::LabelTab& tab = editor->Tabs()[0];
    ASSERT_TRUE(tab.rendered);
    // A copy, not a reference: it keeps the picture from before the refused render so that the two
    // can be compared afterwards.
    const QImage shown = editor->CurrentScene()->Page().image;
    EXPECT_GT(CountPixels(shown, Qt::black), 1000) << "the lines at the view's resolution";
    // The whole-page render of a view 386 pixels an inch wide.
    ZUNORenderPDFEvent render(0, 386, tab.pageRect, QRectF(0, 0, tab.pageRect.width() / 25.4 * 386, 100));
    // The event is sent rather than posted, so the time measured includes the editor's whole
    // handling of it, the refusal with it.
    const Cost cost = Measure([&] { QCoreApplication::sendEvent(editor.get(), &render); });
    ExpectHostileInputBounds(cost, QStringLiteral("1000 page-wide lines at 386 dpi"));
    const QLabel* status = Widget<QLabel>(*editor, "statusLabel");
    EXPECT_TRUE(status->text().startsWith(
        QStringLiteral("Unable to render the PDF: The PDF page is too costly to draw at 386 dpi: an estimated ")))
        << status->text().toStdString();
    EXPECT_TRUE(editor->CurrentScene()->Page().image == shown) << "the page keeps the picture it had";
    // Laid out as it is shown, before the status line's own timer clears it.
    editor->layout()->activate();
    const QImage shot = editor->grab().toImage();
    const QString path = MakeTempFolder(QStringLiteral("shot")) + QStringLiteral("/pdf-editor-refusal.png");
    ASSERT_TRUE(shot.save(path));
    KeepArtifact(path);
    // Whole at the window's first size: every line of the text within the label, the label within
    // the window.
    if (status->wordWrap())
        EXPECT_GE(status->height(), status->heightForWidth(status->width()));
    else
        EXPECT_GE(status->width(), status->fontMetrics().horizontalAdvance(status->text())) << editor->width();
    // The label's right edge, translated into the window's coordinates, must not lie past the
    // window's width.
    EXPECT_LE(status->mapTo(editor.get(), QPoint(status->width(), 0)).x(), editor->width());
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    editor->on_closeButton_clicked();
}

// The label's stored colour raster as an image (the store keeps alpha, red, green, blue).
QImage StoredColourRaster(const Document& document, uint labelId)
{
    const Label* label = document.LabelById(labelId);
    const Layer* art = label ? label->ArtworkLayer() : nullptr;
    // A null image stands for a missing label, layer or raster, and further down for data that
    // does not have the expected form, so a caller has one thing to check.
    if (!art || art->frontLayerArt.isEmpty())
        return QImage();
    const LayerArtwork& raster = art->frontLayerArt[0];
    QVector<unsigned char> pixels;
    // Four bytes a pixel, multiplied in 64 bits so that a large raster cannot overflow an int. The
    // unpacked data has to be exactly this long, because the loop below reads all of it without
    // further checks.
    const qint64 size = qint64(raster.rasterWidth) * raster.rasterHeight * 4;
    if (raster.numcolors != 4 ||
        UncompressBuffer(reinterpret_cast<const unsigned char*>(raster.artwork.constData()), raster.artwork.size(),
                         pixels, size) != size)
        return QImage();
    QImage image(int(raster.rasterWidth), int(raster.rasterHeight), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Stored rows follow one another without padding, so row y starts at y * width * 4. The
        // image's rows are asked for through scanLine, which knows its own alignment. The first
        // byte of each pixel, alpha, is passed over.
        const unsigned char* p = pixels.constData() + qint64(y) * image.width() * 4;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x, p += 4)
            row[x] = qRgb(p[1], p[2], p[3]);
    }
    return image;
}

// The page as the PDF library's own renderer draws it at dpi.
QImage MutoolRender(const QString& pdf, int dpi)
{
    const QString out = MakeTempFolder(QStringLiteral("mutool")) + QStringLiteral("/page.ppm");
    // Draws page 1 alone, quietly, at the given resolution and in RGB. If the tool writes no file,
    // the image is null, and Compare then gives a difference that fails the limits.
    ToolOutput(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                                          QString::number(dpi), QStringLiteral("-c"), QStringLiteral("rgb"),
                                          QStringLiteral("-o"), out, pdf, QStringLiteral("1")});
    QImage image(out);
    // The pixels are in memory once the image is constructed, so the large file can go at once.
    QFile::remove(out);
    // Compare reads rows as 32-bit QRgb values, so the picture is brought to that format here.
    return image.convertToFormat(QImage::Format_RGB32);
}

// How far two renders of one page differ where both draw: the mean difference of a channel, and
// the share of pixels that differ by more than 48 in a channel (a sub-pixel shift of the scale
// moves the photograph's grain and the curves' edges).
struct RenderDifference
{
    // The starting values are the worst case, so a comparison with an empty image fails the limits
    // instead of passing as equal.
    double mean = 1e9;
    double apart = 1.0;
};

RenderDifference Compare(const QImage& a, const QImage& b)
{
    RenderDifference d;
    // The comparison covers the common top left part, so a size that is off by a pixel does not
    // matter here; sizes have to be checked separately.
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    if (w <= 0 || h <= 0)
        return d;
    double sum = 0;
    qint64 apart = 0;
    for (int y = 0; y < h; ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int dr = std::abs(qRed(pa[x]) - qRed(pb[x])), dg = std::abs(qGreen(pa[x]) - qGreen(pb[x]));
            const int db = std::abs(qBlue(pa[x]) - qBlue(pb[x]));
            sum += dr + dg + db;
            // The largest of the three channel differences decides: 48 still counts as equal, 49
            // as apart.
            apart += std::max({dr, dg, db}) > 48 ? 1 : 0;
        }
    }
    // The mean is over channels, not pixels. In a 10 x 10 image with a single pixel off by 60 in
    // red, it is 60 / 300 = 0.2, while the share of pixels apart is 1 / 100.
    d.mean = sum / (3.0 * w * h);
    d.apart = double(apart) / (double(w) * h);
    return d;
}

void SetTextureSize(int size)
{
    // The preference is global and is looked up when artwork is drawn for the label, so it is set
    // before each send. The tests that change it set 1024 at their end.
    AppGlobals::Settings()->setValue(QStringLiteral("Preferences/textureSize"), size);
}

// Print artwork at the resolutions the program asks for: an A3 page of a 6000 x 4000 photograph
// (refused at 600 dpi before, an estimated 2.7 s against a bound of 1 s) and the same photograph
// under a shading, 8,000 curves and 60 lines of fine print (refused at 300 dpi), and 3,000 glyphs
// of a Type 3 bitmap font, place through "Update Zuno" at texture sizes 2048 (300 dpi) and 4096
// (600 dpi), and A4 pages of text at the texture sizes that refused them before (an A4 page of
// 200,000 glyphs at 0.4 pt at 300 dpi, of 100,000 at 8 pt in ten layers at 600) and a label of
// 20,000 at 6 pt at 600, their pixels those of the PDF library's own renderer at the same resolution.
TEST(PDFEditorPrintArtwork, PlacesAtTheResolutionsOfEveryTextureSize)
{
    ClearEditorSettings();
    const QVector<int> every = {2048, 4096};
    const struct
    {
        const char* what;
        QByteArray pdf;
        // The page's size in points: 841.89 x 1190.55 is A3 and 595.28 x 841.89 is A4. The
        // expected pixel size is worked out from it.
        QSizeF points;
        QVector<int> textureSizes;
    } pages[] = {{"photo", PageOfPhoto(), {841.89, 1190.55}, every},
                 {"mixed", PageOfMixedArtwork(), {841.89, 1190.55}, every},
                 {"bitmap text", PageOfBitmapGlyphs(3000), {841.89, 1190.55}, every},
                 {"200000 glyphs at 0.4 pt", PageOfText(200000, 0.4), {595.28, 841.89}, {2048}},
                 {"100000 glyphs at 8 pt in ten layers", PageOfText(100000, 8, 10), {595.28, 841.89}, {4096}},
                 {"20000 glyphs at 6 pt", PageOfText(20000, 6), {595.28, 841.89}, {4096}}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.what);
        // Each page gets a new label without artwork, so a raster found after the send cannot be
        // left from the page before.
        EditorSetup setup({{"Print", false, {}, {}}});
        auto editor = setup.Editor();
        editor->show();
        Settle();
        const QString path = WriteTempFile(QStringLiteral("%1.pdf").arg(QLatin1String(page.what)), page.pdf);
        std::printf("%s page: %lld bytes\n", page.what, qint64(page.pdf.size()));
        ScriptedPrompts::Instance().AnswerFiles({path});
        editor->on_openButton_clicked();
        Settle();
        ASSERT_TRUE(editor->Tabs()[0].rendered) << Widget<QLabel>(*editor, "statusLabel")->text().toStdString();
        for (const int textureSize : page.textureSizes) {
            // Texture size 2048 goes with 300 dpi and 4096 with 600. The mapping covers just the
            // two sizes used in the table.
            const int dpi = textureSize == 2048 ? 300 : 600;
            SCOPED_TRACE(dpi);
            SetTextureSize(textureSize);
            const Cost cost = Measure([&] { editor->on_sendToZUNOButton_clicked(); });
            std::printf("%s at %d dpi: %lld ms of processor time\n", page.what, dpi, qint64(cost.ms));
            EXPECT_LT(cost.ms, 60000) << "drawing print artwork has no bound of a hostile input";
            EXPECT_EQ(Widget<QLabel>(*editor, "statusLabel")->text(), QStringLiteral("Sending data to Zuno completed."));
            EXPECT_TRUE(editor->SendFailure().isEmpty()) << editor->SendFailure().toStdString();
            const QImage placed = StoredColourRaster(*setup.document, setup.ids[0]);
            ASSERT_FALSE(placed.isNull()) << "the label holds the page";
            // The size is cut down to whole pixels, not rounded: an A3 page at 300 dpi is 841.89 *
            // 300 / 72 = 3507.9 and gives 3507.
            EXPECT_EQ(placed.width(), int(page.points.width() * dpi / 72));
            EXPECT_EQ(placed.height(), int(page.points.height() * dpi / 72));
            const RenderDifference d = Compare(placed, MutoolRender(path, dpi));
            std::printf("%s at %d dpi: mean difference %.2f, %.4f%% of pixels apart\n", page.what, dpi, d.mean,
                        100.0 * d.apart);
            // Measured: a mean of 0.17 at 600 dpi (the two scales differ by a part in 10,000), no
            // pixel apart.
            EXPECT_LT(d.mean, 1.0);
            // At most one pixel in a thousand may differ visibly, so a few edges are allowed to
            // shift but a missing line of text or a displaced picture is not.
            EXPECT_LT(d.apart, 0.001);
        }
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
        editor->on_closeButton_clicked();
    }
    SetTextureSize(1024);
}

// Pages that cost far more to draw than they hold end every pass they reach within the bounds of a
// hostile input, drawn or refused by their cost: 1,000 page-wide lines (20 KB; 8.5 s of drawing at
// 386 dpi) and a tiling pattern of 0.005 point cells (under a kilobyte; the library paints 44
// billion cells, about an hour, at 10 dpi), refused at every pass, and two pages of Type 3 glyphs
// that fill their em with a tiling pattern: 5,000 at 6 pt (7.5 KB; 13 s to open before) and 300 at
// 72 pt (2.4 KB; 17 to 19 s at each texture size before). A refused page leaves the label the
// rasters it had, and the refusal stays in the status line.
TEST(PDFEditorPrintArtwork, PagesCostlyForWhatTheyHoldEndEveryPassAndKeepTheLabelsArtwork)
{
    ClearEditorSettings();
    EditorSetup setup({{"Print", false, LayeredPdf(), {}}});
    SetTextureSize(2048);
    auto editor = setup.Editor();
    editor->show();
    Settle();
    // Sends an ordinary page first, so that the label holds a raster and a file that a later
    // refusal could damage.
    editor->on_sendToZUNOButton_clicked();
    const QImage before = StoredColourRaster(*setup.document, setup.ids[0]);
    ASSERT_FALSE(before.isNull()) << "the label's artwork before";
    // What the label holds after the last pass that drew it.
    QVector<LayerArtwork> stored = setup.document->LabelById(setup.ids[0])->ArtworkLayer()->frontLayerArt;
    QVector<unsigned char> file = setup.document->LabelById(setup.ids[0])->frontAIFile;
    // Looks the label up again on each call and compares its file, the number of its rasters and
    // the data and bounds of each with the copies above. The loop ends at the first difference.
    const auto keepsItsArtwork = [&] {
        const Label* label = setup.document->LabelById(setup.ids[0]);
        const QVector<LayerArtwork>& now = label->ArtworkLayer()->frontLayerArt;
        bool same = now.size() == stored.size() && label->frontAIFile == file;
        for (int i = 0; same && i < now.size(); ++i)
            same = now[i].artwork == stored[i].artwork && now[i].artBounds == stored[i].artBounds;
        return same;
    };
    const QString costly = QStringLiteral("The PDF page is too costly to draw at ");
    const QLabel* status = Widget<QLabel>(*editor, "statusLabel");
    const struct
    {
        const char* what;
        QByteArray pdf;
        // True for a page that has to be refused at every step. The others may be drawn at one
        // resolution and refused at another; either is accepted as long as the cost stays within
        // bounds.
        bool alwaysRefused;
    } pages[] = {{"1000 page-wide lines", PageOfLines(1000, "1"), false},
                 {"5000 glyphs at 6 pt filled with a tiling pattern", PageOfPatternGlyphs(5000, 6), false},
                 {"300 glyphs at 72 pt filled with a tiling pattern", PageOfPatternGlyphs(300, 72), false},
                 {"a tiling pattern of 0.005 point cells", PageOfTilingPattern(0.005), true}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.what);
        const QString path = WriteTempFile(QStringLiteral("costly.pdf"), page.pdf);
        // Runs one step under measurement, then asks for its outcome. The outcome is a function
        // because the text exists just after the step has run, and because opening and zooming
        // report in the status line while a send reports through SendFailure.
        const auto pass = [&](const QString& name, const std::function<void()>& run,
                              const std::function<QString()>& outcome) {
            const Cost cost = Measure(run);
            const QString refusal = outcome();
            ExpectHostileInputBounds(cost, QStringLiteral("%1 (%2 bytes): %3").arg(QLatin1String(page.what))
                                               .arg(page.pdf.size()).arg(name));
            const bool refused = refusal.contains(costly);
            std::printf("  %s\n", qPrintable(refused ? refusal : QStringLiteral("drawn")));
            if (page.alwaysRefused)
                EXPECT_TRUE(refused) << name.toStdString() << ": " << refusal.toStdString();
            // After a refusal the label has to match the copies. After a drawn step the copies are
            // taken again, so the next refusal is compared with what the label holds by then and
            // not with the first page.
            if (refused || page.alwaysRefused) {
                EXPECT_TRUE(keepsItsArtwork()) << name.toStdString();
            } else {
                stored = setup.document->LabelById(setup.ids[0])->ArtworkLayer()->frontLayerArt;
                file = setup.document->LabelById(setup.ids[0])->frontAIFile;
            }
        };
        ScriptedPrompts::Instance().AnswerFiles({path});
        pass(QStringLiteral("Open PDF File"), [&] {
            editor->on_openButton_clicked();
            Settle();
        }, [&] { return status->text(); });
        if (page.alwaysRefused)
            EXPECT_EQ(CountPixels(editor->CurrentScene()->Page().image, Qt::black), 0)
                << "the picture of the page opened before stands in for the refused one";
        pass(QStringLiteral("a zoom in the editor"), [&] {
            editor->RenderVisibleArea(true, QRectF(0, 0, 60, 60));
        }, [&] { return status->text(); });
        for (const int textureSize : {2048, 4096}) {
            SetTextureSize(textureSize);
            pass(QStringLiteral("Update Zuno at texture size %1").arg(textureSize),
                 [&] { editor->on_sendToZUNOButton_clicked(); }, [&] { return editor->SendFailure(); });
        }
        // The texture size changed with the page already the label's (a project saved with it):
        // the main window hands every label to a hidden editor to draw again.
        Label* label = setup.document->LabelById(setup.ids[0]);
        const QVector<unsigned char> kept = label->frontAIFile;
        // The file is put into the label directly, past the editor, to stand for a page that was
        // already part of the document when the texture size changed.
        label->frontAIFile = QVector<unsigned char>(page.pdf.begin(), page.pdf.end());
        for (const int textureSize : {2048, 4096}) {
            SetTextureSize(textureSize);
            EditorLabelPacket packet(5, 0);
            setup.document->FillLabelDataSet(packet, false);
            QString failure;
            const Cost cost = Measure([&] {
                // This editor is not shown. Receiving the labels with Rerender makes it draw and
                // hand back the artwork within the call, and the failure text is copied out before
                // the editor is destroyed.
                PDFEditor hidden(setup.document, packet, nullptr);
                hidden.ReceiveLabels(packet, 0, PDFEditor::HandOver::Rerender);
                failure = hidden.SendFailure();
            });
            ExpectHostileInputBounds(cost, QStringLiteral("%1: texture size %2 re-render").arg(QLatin1String(page.what))
                                               .arg(textureSize));
            if (page.alwaysRefused)
                EXPECT_TRUE(failure.contains(costly)) << failure.toStdString();
            if (failure.contains(costly)) {
                const QVector<LayerArtwork>& now = label->ArtworkLayer()->frontLayerArt;
                EXPECT_TRUE(now.size() == stored.size() && now[0].artwork == stored[0].artwork) << "re-render";
            }
        }
        // The label's own file is put back, while its rasters may come from the redrawn page. Both
        // copies are therefore taken again before the next page of the table.
        label->frontAIFile = kept;
        stored = label->ArtworkLayer()->frontLayerArt;
        file = kept;
    }
    // Still there after the 3 s that clear other texts, until the next status.
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Sending data to Zuno failed for Print: ") + costly))
        << status->text().toStdString();
    // qWait keeps the event loop running, so a timer that would clear the line gets its chance to
    // fire.
    QTest::qWait(3500);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Sending data to Zuno failed for Print: ") + costly))
        << status->text().toStdString();
    SetTextureSize(1024);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    editor->on_closeButton_clicked();
}

// Both sides of a label over the bounds of a page's content (forms nested 56 deep) and a plain label
// beside it, sent by "Update Zuno": the plain label takes its page, the refused sides are named in
// one report of which labels keep their artwork, and the progress bar goes.
TEST(PDFEditorPrintArtwork, RefusedSidesAreReportedTogetherAndTheOthersGoOver)
{
    ClearEditorSettings();
    QString failure;
    const QString fixtures =
        MakeScriptFixtures(SourceDir() + QStringLiteral("/tests/artwork/hostile_pdfs.py"), QStringLiteral("pdfs"), &failure);
    ASSERT_FALSE(fixtures.isEmpty()) << failure.toStdString();
    const QByteArray deep = ReadFileBytes(fixtures + QStringLiteral("/deep.pdf"));
    // Wrap has the too deeply nested page on both sides and comes first, so the test shows that
    // its two refusals do not stop the send before it reaches Plain.
    EditorSetup setup({{"Wrap", true, deep, deep}, {"Plain", false, LayeredPdf(), {}}});
    auto editor = setup.Editor();
    editor->show();
    Settle();
    // Plain starts without a raster, so finding one after the send proves that it was drawn by
    // that send.
    ASSERT_TRUE(setup.document->LabelById(setup.ids[1])->ArtworkLayer()->frontLayerArt.isEmpty());
    editor->on_sendToZUNOButton_clicked();
    const QString refusal = QStringLiteral("The content of the PDF page nests forms more than 32 deep");
    EXPECT_EQ(Widget<QLabel>(*editor, "statusLabel")->text().toStdString(),
              QStringLiteral("Sending data to Zuno failed for Wrap: %1; Wrap - Back: %1. \"Wrap\", \"Wrap - Back\" keep "
                             "the artwork they had.")
                  .arg(refusal)
                  .toStdString());
    EXPECT_FALSE(Widget<QProgressBar>(*editor, "loadingProgressBar")->isVisible());
    EXPECT_FALSE(setup.document->LabelById(setup.ids[1])->ArtworkLayer()->frontLayerArt.isEmpty()) << "Plain goes over";
    const Label* wrap = setup.document->LabelById(setup.ids[0]);
    // Neither side of Wrap had a raster before, and a refused side gets none, not even an empty
    // one.
    EXPECT_TRUE(wrap->ArtworkLayer()->frontLayerArt.isEmpty() && wrap->ArtworkLayer()->backLayerArt.isEmpty());
    EXPECT_EQ(wrap->frontAIFile, QVector<unsigned char>(deep.begin(), deep.end())) << "the file it had";
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    editor->on_closeButton_clicked();
}

TEST(PDFEditorWindow, ScreenshotShowsTheSheetWithItsPage)
{
    ClearEditorSettings();
    EditorSetup setup({{"Front label", true, LayeredPdf(), {}}});
    // The guides are set on the front's record before the editor is built from the packet.
    setup.packet->records[0].horizGuides = {20};
    setup.packet->records[0].vertGuides = {50};
    auto editor = setup.Editor();
    editor->show();
    Settle();
    // grab paints the widget into a pixmap itself, so the picture does not depend on what else
    // covers the screen.
    const QImage shot = editor->grab().toImage();
    const QString path = MakeTempFolder(QStringLiteral("shot")) + QStringLiteral("/pdf-editor.png");
    ASSERT_TRUE(shot.save(path));
    KeepArtifact(path);
    // The three counts are low thresholds for presence and not measurements, so they hold for
    // different window scalings. Red shows that the page was drawn, grey the ground around the
    // sheet, white the sheet.
    EXPECT_GT(CountPixels(shot, Qt::red), 100) << "the page's red square";
    EXPECT_GT(CountPixels(shot, QColor(128, 128, 128)), 1000) << "the scene's ground";
    EXPECT_GT(CountPixels(shot, Qt::white), 1000) << "the sheet";
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    editor->on_closeButton_clicked();
}

} // namespace
} // namespace ka::testing
