/*
 * Drives the main window's PDF action from start to finish and reads the written file back, either
 * as PDF objects or as pages drawn by mutool, to check layout, colours, the 3D view and what a
 * failed export leaves behind. The fixture opens a real window with a view of fixed size, loads
 * models into its document and queues answers with the process-wide ScriptedPrompts before the
 * action is triggered. Small pixel helpers then turn each drawn page into bounding rectangles or
 * side indices that can be compared with numbers. Settings and the undo stack are global too, so
 * the fixture clears what would carry over from one case to the next.
 */
#include "shell/MainWin.h"
#include "shell/ThreeDViewChecks.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "document/Document.h"
#include "formats/ui/PdfExportOptions.h"
#include "gl/OffscreenRenderer.h"
#include "model/Label.h"
#include "model/Model.h"
#include "view/RenderView.h"

#include "support/FileSizeLimit.h"
#include "support/PdfObjects.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QUndoStack>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

using ka::PromptButton;
using ka::testing::ScriptedPrompts;

using ka::testing::ReadFileBytes;
using ka::testing::ToolOutput;

// Records the addresses the desktop is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices calls this slot by its name, "open", through the meta-object. Renaming it
    // means changing the string given to setUrlHandler as well, which the compiler does not check.
    void open(const QUrl& url) { opened.append(url); }
};

// The rows and columns of a page picture that hold anything but white.
QRect Inked(const QImage& page, const QRect& within)
{
    // Starts as a null rectangle, which the |= below replaces with the first pixel found, so a
    // blank area gives back a null box. The area asked for has to lie inside the page, as pixel()
    // has no valid colour outside it.
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb c = page.pixel(x, y);
            // One channel below 235 is enough to count as ink; the margin under 255 lets nearly
            // white pixels pass as paper.
            if (qRed(c) < 235 || qGreen(c) < 235 || qBlue(c) < 235)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

QImage Artwork(const QColor& colour)
{
    // 60 x 120 pixels has the same 1:2 shape as the 60 by 120 label it is put on, so the picture
    // fills the label without being stretched.
    QImage image(60, 120, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class MainWinPdfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Forgets the remembered folder and options, so each case starts from the defaults and a
        // later check of the folder can only see what its own export stored.
        ka::AppGlobals::Settings()->remove(QStringLiteral("MainWin/lastpdffolder"));
        ka::AppGlobals::Settings()->remove(QStringLiteral("PdfExportOptions"));
        folder = ka::testing::MakeTempFolder(QStringLiteral("pdf"));
        window = std::make_unique<ka::MainWin>();
        window->resize(1600, 1000);
        // The 2:1 shape matters beyond the screen: the layout case expects view pictures of 555 x
        // 277 points, which is 555 / 2 rounded down. Another size here would shift those numbers.
        window->View()->setFixedSize(1000, 500);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        if (!withCarton)
            return;
        ka::Model box = ka::testing::BoxModel(QVector3D(100, 60, 40), QVector3D(), Qt::red, Qt::white);
        box.metadata.name = QStringLiteral("Carton");
        // A portrait label printed on both sides.
        ka::Label label(QStringLiteral("Wrap"), ka::Label::DoubleSided, 60, 120);
        label.labelFrontMaterial.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(Artwork(Qt::blue), 0));
        label.labelBackMaterial.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(Artwork(Qt::green), 0));
        box.labels.append(label);
        int index = -1;
        window->CurrentDocument()->AddModel(box, &index);
        window->Form().actionFitToScreen->trigger();
        QTest::qWait(50);
        // Confirms that showing the window and running its layout left the view at its fixed size,
        // which the page geometry is worked out from.
        ASSERT_EQ(window->View()->size(), QSize(1000, 500));
    }
    void TearDown() override
    {
        // The window and its document go first, then the undo stack, which belongs to the
        // application and would otherwise hand this case's steps to the next one.
        window.reset();
        if (QUndoStack* stack = ka::AppGlobals::UndoStack())
            stack->clear();
    }

    // Runs the export to path with the options dialog's 3D group as given; the success dialog is
    // answered with view (accepted) or not.
    void Export(const QString& path, bool append3D, bool view)
    {
        // The answers are queued in the order the export asks for them: options, file name,
        // success box. All of them must be in place before the trigger, since the dialogs are
        // answered while it runs.
        auto& prompts = ScriptedPrompts::Instance();
        prompts.AnswerDialog([append3D](QDialog& d) {
            // The cast is unchecked, so the first dialog to appear must be the options dialog.
            auto& dialog = static_cast<ka::PdfExportOptions&>(d);
            dialog.append3DPDFGroup->setChecked(append3D);
            dialog.okButton->click();
            // Hands back the result that the button's click set, not a fixed Accepted, so the
            // dialog's own handling of OK is part of what is tested.
            return dialog.result();
        });
        prompts.AnswerFiles({path});
        prompts.AnswerDialog([view](QDialog&) { return view ? QDialog::Accepted : QDialog::Rejected; });
        window->Form().actionPDF->trigger();
    }

    // Adds the models and fits the view to them.
    void AddModels(const QVector<ka::Model>& models)
    {
        int index = -1;
        for (const ka::Model& model : models)
            window->CurrentDocument()->AddModel(model, &index);
        // Fitting comes after the last model is in, so that the view takes in all of them.
        window->Form().actionFitToScreen->trigger();
        QTest::qWait(50);
    }

    QString folder;
    std::unique_ptr<ka::MainWin> window;
    // The labelled carton every case but those of a pack of their own starts with.
    bool withCarton = true;
};

// The cases that bring a pack of their own.
class MainWinPdfPackTest : public MainWinPdfTest
{
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the flag is already false when
    // SetUp decides whether to add the carton. Setting it in a test body would be too late.
    MainWinPdfPackTest() { withCarton = false; }

    // The review PDF's pages in order (their dictionaries) from its objects.
    QVector<QJsonObject> Pages(const QString& path)
    {
        // Relies on the catalog being object 1 of the file. From there it follows /Pages and
        // resolves each entry of /Kids, taking the page tree as one flat list; a nested tree would
        // give its inner nodes instead of pages.
        const QJsonObject objects = ka::testing::PdfObjects(path);
        const QJsonObject catalog = ka::testing::PdfDictionary(objects, QStringLiteral("1 0 R"));
        const QJsonObject pages =
            ka::testing::PdfDictionary(objects, catalog.value(QStringLiteral("/Pages")).toString());
        QVector<QJsonObject> found;
        for (const QJsonValue& kid : pages.value(QStringLiteral("/Kids")).toArray())
            found.append(ka::testing::PdfDictionary(objects, kid.toString()));
        return found;
    }
};

// Which of the sides' colours a lit pixel shows: the nearest of them once its brightest channel is
// taken as full; -1 for a grey (no side).
int SideOf(QRgb pixel, const QVector<QColor>& sides)
{
    // Scaling the brightest channel to 255 takes out the shading. For example (120, 30, 30)
    // becomes (255, 63.75, 63.75), at a distance of 127.5 from pure red but 255 from yellow or
    // magenta, so a dimly lit red side is still found as red.
    const int top = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int bottom = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    // Dark pixels and those whose channels differ by less than 40 have no clear hue. Leaving here
    // also keeps the division below from meeting a zero top.
    if (top < 40 || top - bottom < 40)
        return -1;
    const double r = 255.0 * qRed(pixel) / top, g = 255.0 * qGreen(pixel) / top, b = 255.0 * qBlue(pixel) / top;
    int best = -1;
    double nearest = 1e9;
    for (int i = 0; i < sides.size(); ++i) {
        const double d = std::abs(r - sides[i].red()) + std::abs(g - sides[i].green()) + std::abs(b - sides[i].blue());
        // The strict comparison lets the earlier side win a tie, and an empty list leaves -1.
        if (d < nearest) {
            nearest = d;
            best = i;
        }
    }
    return best;
}

TEST_F(MainWinPdfTest, ReviewPdfHasTheCoverViewsAndLabelsWhereTheyBelong)
{
    ASSERT_TRUE(window->Form().actionPDF->isEnabled());
    UrlRecorder recorder;
    // Sends file addresses to the recorder, so the accepted success box opens no real viewer and
    // the address can be compared.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    const QString path = folder + QStringLiteral("/review copy.pdf");
    Export(path, true, true);
    // The recorder is a local object, so the handler is removed before the first check that could
    // leave the function early and destroy it while still registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    auto& prompts = ScriptedPrompts::Instance();
    // Two dialogs, the options and the success box, show that the export reached its end.
    ASSERT_EQ(prompts.Dialogs().size(), 2) << prompts.Dialogs().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(prompts.Dialogs()[1], QStringLiteral("PDF File Export"));
    ASSERT_EQ(prompts.FileRequests().size(), 1);
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("MainWin/lastpdffolder")).toString(), folder);
    // The file opens by its own address, space and all.
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    ka::testing::KeepArtifact(path);

    ToolOutput(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // Cover, three pages of two views, the two sides of the label, and the 3D page with the scene.
    const QString info = ToolOutput(QStringLiteral("mutool"), {QStringLiteral("info"), QStringLiteral("-M"), path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+7")))) << info.toStdString();
    // mutool's object paths count from 1: the seventh page's first annotation.
    const QString annotation =
        ToolOutput(QStringLiteral("mutool"),
                   {QStringLiteral("show"), path, QStringLiteral("trailer/Root/Pages/Kids/7/Annots/1/Subtype")});
    EXPECT_TRUE(annotation.contains(QStringLiteral("/3D"))) << annotation.toStdString();
    // mutool lists a page size once for all the pages that share it, so a single entry for A4 in
    // points means that the seven pages have the same size.
    EXPECT_EQ(info.count(QStringLiteral("[ 0 0 595.276 841.89 ]")), 1) << info.toStdString(); // all alike
    const QString text = ToolOutput(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-F"),
                                                         QStringLiteral("txt"), QStringLiteral("-o"),
                                                         QStringLiteral("-"), path});
    for (const char* title : {"Zuno output for markup", "Front 3D View", "Right 3D View", "Back 3D View",
                              "Left 3D View", "Top 3D View", "Bottom 3D View", "Label - Wrap - Front",
                              "Label - Wrap - Back"})
        EXPECT_TRUE(text.contains(QLatin1String(title))) << title;

    // Page 2 at 72 dpi: two views of 555 x 277 points at x = 20, bottoms at 791 - 34 - 277 = 480
    // and 480 - 331 = 149 points above the page's foot.
    const QString png = folder + QStringLiteral("/page%d.png");
    // At 72 dpi one pixel is one point, so the layout's numbers can be compared with pixels
    // directly. mutool puts the page number in place of %d; page 5 is the label's front, after the
    // cover and three pages of views.
    ToolOutput(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-r"), QStringLiteral("72"),
                                    QStringLiteral("-o"), png, path, QStringLiteral("2,5")});
    const QImage views(folder + QStringLiteral("/page2.png"));
    ASSERT_EQ(views.height(), 842);
    // PDF heights count up from the foot and image rows count down from the top, so a height h
    // lies at row 842 - h. The first view is therefore expected from row 85 to 362 and the second
    // from 416 to 693.
    const int foot = views.height();
    // The searched strip is five rows taller at each end than the picture should be, so a picture
    // slightly out of place gives a wrong box instead of being cut to the right one.
    const QRect first = Inked(views, QRect(0, foot - 480 - 277 - 5, 595, 277 + 10));
    EXPECT_NEAR(first.left(), 20, 2);
    EXPECT_NEAR(first.right(), 20 + 555, 2);
    EXPECT_NEAR(first.top(), foot - 480 - 277, 2);
    EXPECT_NEAR(first.bottom(), foot - 480, 2);
    const QRect second = Inked(views, QRect(0, foot - 149 - 277 - 5, 595, 277 + 10));
    EXPECT_NEAR(second.top(), foot - 149 - 277, 2);
    EXPECT_NEAR(second.bottom(), foot - 149, 2);
    // The portrait label is centred and 555 high: 277 wide at x = (555 - 277) / 2 + 20.
    const QImage labelPage(folder + QStringLiteral("/page5.png"));
    // Searches 565 rows from row 842 - 791 + 30 = 81, which leaves some room round the label
    // expected from row 85 to 640.
    const QRect label = Inked(labelPage, QRect(0, foot - 791 + 30, 595, 555 + 10));
    EXPECT_NEAR(label.left(), 139 + 20, 2);
    EXPECT_NEAR(label.width(), 277, 3);
    EXPECT_NEAR(label.height(), 555, 3);
    // The comparison is exact, so the front artwork has to reach the page as pure blue, without
    // any shading or lossy change of colour.
    EXPECT_EQ(QColor(labelPage.pixel(label.center())), QColor(Qt::blue));

    // The 3D page covers itself with the scene and prints a render of the view's frame.
    EXPECT_GE(ka::testing::PdfHeaderVersion(path), QByteArray("1.6"));
    ToolOutput(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-r"), QStringLiteral("72"),
                                          QStringLiteral("-o"), png, path, QStringLiteral("7")});
    const QImage scenePage(folder + QStringLiteral("/page7.png"));
    EXPECT_GT(Inked(scenePage, scenePage.rect()).width(), 500);
}

TEST_F(MainWinPdfPackTest, EachSidesPageShowsWhatItsViewShows)
{
    // Six distinct colours, one for each side; from here on a side is known by its index in this
    // list.
    const QVector<QColor> sides{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta, Qt::cyan};
    AddModels({ka::testing::SideColouredBox(QVector3D(80, 80, 80), QVector3D(), sides)});
    // The program's own views, reached as the user reaches them, drawn off screen.
    const QList<QPair<QString, QAction*>> views{
        {QStringLiteral("Front 3D View"), window->Form().actionFront},
        {QStringLiteral("Right 3D View"), window->Form().actionRight},
        {QStringLiteral("Back 3D View"), window->Form().actionBack},
        {QStringLiteral("Left 3D View"), window->Form().actionLeft},
        {QStringLiteral("Top 3D View"), window->Form().actionTop},
        {QStringLiteral("Bottom 3D View"), window->Form().actionBottom}};
    const QString path = folder + QStringLiteral("/sides.pdf");
    // Exported before the loop below turns the camera, so the pages cannot owe their views to the
    // actions triggered there.
    Export(path, false, false);
    ka::testing::KeepArtifact(path);
    QHash<QString, int> shown;
    for (const auto& view : views) {
        view.second->trigger();
        const QSize size = window->View()->size();
        ka::OffscreenRenderer renderer(size.width(), size.height(), 96, window->View(), 0);
        ka::MappedImageHandle image = renderer.Render(window->CurrentDocument()->CurrentFrame(), ka::DefaultProgress());
        ASSERT_TRUE(image && image->IsValid() && image->Image());
        // The middle pixel stands for the whole picture: with a single cube fitted to the view,
        // the side facing the camera covers the centre.
        const int side = SideOf(image->Image()->pixel(size.width() / 2, size.height() / 2), sides);
        ASSERT_GE(side, 0) << view.first.toStdString();
        shown.insert(view.first, side);
    }
    // Every view shows a side of its own.
    EXPECT_EQ(QSet<int>(shown.cbegin(), shown.cend()).size(), 6);

    // Pages 2 to 4 hold two views each, 555 x 277 points, the first one's foot 480 points above the
    // page's, the second's 149 (see the layout case above); each under its title.
    const QString png = folder + QStringLiteral("/sides%d.png");
    ToolOutput(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-r"), QStringLiteral("72"),
                                          QStringLiteral("-o"), png, path, QStringLiteral("2-4")});
    // Counts views, not pages: two on each of pages 2 to 4 make the six expected at the end.
    int pagesSeen = 0;
    for (int page = 2; page <= 4; ++page) {
        const QString text = ToolOutput(QStringLiteral("mutool"),
                                        {QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("txt"),
                                         QStringLiteral("-o"), QStringLiteral("-"), path, QString::number(page)});
        QVector<QPair<int, QString>> titles;
        for (const auto& view : views)
            if (text.contains(view.first))
                titles.append({int(text.indexOf(view.first)), view.first});
        ASSERT_EQ(titles.size(), 2) << text.toStdString();
        // Sorting by position in the text makes the title that comes first belong to the upper
        // view, which pairs titles[0] with the foot at 480 and titles[1] with the one at 149.
        std::sort(titles.begin(), titles.end());
        const QImage drawn(folder + QStringLiteral("/sides%1.png").arg(page));
        ASSERT_FALSE(drawn.isNull());
        ka::testing::KeepArtifact(folder + QStringLiteral("/sides%1.png").arg(page));
        const int foot = drawn.height();
        const int feet[2] = {480, 149};
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(titles[k].second.toStdString());
            // On a page 842 rows high the middles are (297, 224) and (297, 555), well inside each
            // picture.
            const QPoint middle(20 + 555 / 2, foot - feet[k] - 277 / 2);
            EXPECT_EQ(SideOf(drawn.pixel(middle), sides), shown.value(titles[k].second));
            ++pagesSeen;
        }
    }
    EXPECT_EQ(pagesSeen, 6);
}

TEST_F(MainWinPdfPackTest, TheThreeDPageViewIsTheCameraTheProgramDrawsFrom)
{
    const QVector3D size(100, 60, 40);
    AddModels(ka::testing::PackWithMarkedRight(size));
    ka::Document& document = *window->CurrentDocument();
    // Yaw and pitch in degrees: front, turned, from above, from below, turned and raised.
    const QPointF cameras[] = {{0, 0}, {35, 0}, {0, 90}, {0, -90}, {35, 30}};
    for (const QPointF& camera : cameras) {
        SCOPED_TRACE(QStringLiteral("yaw %1 pitch %2").arg(camera.x()).arg(camera.y()).toStdString());
        // The camera is set before the export and not touched until the comparison, so the frame
        // read at the end of the round still has the camera the PDF was made from.
        document.SetCameraYaw(float(camera.x()));
        document.SetCameraPitch(float(camera.y()));
        // The angles are part of the name, as in "review 35 30.pdf", so each camera keeps a file
        // of its own.
        const QString path = folder + QStringLiteral("/review %1 %2.pdf").arg(camera.x()).arg(camera.y());
        Export(path, true, false);
        ka::testing::KeepArtifact(path);
        const QVector<QJsonObject> pages = Pages(path);
        ASSERT_GE(pages.size(), 2);
        // The 3D page closes the review.
        const QJsonObject objects = ka::testing::PdfObjects(path);
        const QJsonArray annotations = pages.back().value(QStringLiteral("/Annots")).toArray();
        ASSERT_EQ(annotations.size(), 1);
        // The annotation, and its /3DV view below, are stored as references, so each is looked up
        // among the file's objects before its entries can be read.
        const QJsonObject annotation = ka::testing::PdfDictionary(objects, annotations[0].toString());
        ASSERT_EQ(annotation.value(QStringLiteral("/Subtype")).toString(), QStringLiteral("/3D"));
        const QJsonObject view =
            ka::testing::PdfDictionary(objects, annotation.value(QStringLiteral("/3DV")).toString());
        // The 3D page is the last one, so the number of pages is also its page number counted from
        // 1.
        ka::testing::ExpectViewOfCamera(path, pages.size(), view, document.CurrentFrame().camera, size, folder);
    }
}

// The rows and columns of a picture whose pixels the test accepts.
QRect Where(const QImage& picture, const std::function<bool(QRgb)>& wanted)
{
    // Stays null when no pixel is accepted. QRect::contains() is false for a null rectangle, so
    // the checks below fail for a pack that is missing as well as for one that is cut off.
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (wanted(picture.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool Reddish(QRgb c)
{
    // Judges by ratio so that shaded reds count too: (200, 60, 60) passes, (200, 110, 60) does
    // not. The floor of 60 drops nearly black pixels, where tiny differences would give large
    // ratios.
    return qRed(c) > 60 && qRed(c) > 2 * qGreen(c) && qRed(c) > 2 * qBlue(c);
}

bool Bluish(QRgb c)
{
    // The mirror of Reddish. No pixel can pass both, since red and blue cannot each be more than
    // twice the other.
    return qBlue(c) > 60 && qBlue(c) > 2 * qRed(c) && qBlue(c) > 2 * qGreen(c);
}

TEST_F(MainWinPdfPackTest, TheThreeDPagesPictureShowsTheWholeSceneAsTheViewDoes)
{
    // A tube and a pouch side by side: a scene far wider than the portrait page is.
    ka::Model tube = ka::testing::TurnedModel({{0, 0}, {25, 0}, {25, 150}, {0, 150}}, 48, Qt::red);
    // Moves the tube to the left in its own vertices, in every mesh, so that it stands clear of
    // the pouch.
    for (ka::Mesh& mesh : tube.meshes)
        for (QVector3D& v : mesh.vertices)
            v += QVector3D(-100, 0, 0);
    const ka::Model pouch = ka::testing::BoxModel(QVector3D(140, 180, 20), QVector3D(80, 90, 0), Qt::blue, Qt::black);
    AddModels({tube, pouch});
    // Leaves out a border of two pixels: in the 1000 x 500 view, columns 2 to 997 and rows 2 to
    // 497. A pack cut off by the picture's edge has pixels in that border and fails the check.
    const QRect edgeless = QRect(QPoint(0, 0), window->View()->size()).adjusted(2, 2, -2, -2);
    {
        const QSize size = window->View()->size();
        ka::OffscreenRenderer renderer(size.width(), size.height(), 96, window->View(), 0);
        ka::MappedImageHandle image = renderer.Render(window->CurrentDocument()->CurrentFrame(), ka::DefaultProgress());
        ASSERT_TRUE(image && image->IsValid() && image->Image());
        const QImage shown = image->Image()->convertToFormat(QImage::Format_RGB32);
        // The view itself must show both packs whole first; otherwise a cropped picture in the PDF
        // would say nothing about the export.
        ASSERT_TRUE(edgeless.contains(Where(shown, Reddish))) << "the view shows the tube whole";
        ASSERT_TRUE(edgeless.contains(Where(shown, Bluish))) << "the view shows the pouch whole";
    }

    const QString path = folder + QStringLiteral("/side by side.pdf");
    Export(path, true, false);
    ka::testing::KeepArtifact(path);
    const int last = Pages(path).size();
    ASSERT_GE(last, 2);
    const QString png = folder + QStringLiteral("/poster.png");
    // mutool draws the page's still picture and not the 3D scene, so this is what a reader without
    // 3D support, or a printer, gets.
    ToolOutput(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-r"), QStringLiteral("72"),
                                          QStringLiteral("-o"), png, path, QString::number(last)});
    const QImage page = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    ka::testing::KeepArtifact(png);
    EXPECT_LT(page.width(), page.height()) << "the page stays portrait";
    const QRect inside = page.rect().adjusted(2, 2, -2, -2);
    const QRect tubeSeen = Where(page, Reddish);
    const QRect pouchSeen = Where(page, Bluish);
    ASSERT_FALSE(tubeSeen.isEmpty());
    ASSERT_FALSE(pouchSeen.isEmpty());
    EXPECT_TRUE(inside.contains(tubeSeen)) << "tube at " << tubeSeen.left() << ".." << tubeSeen.right();
    EXPECT_TRUE(inside.contains(pouchSeen)) << "pouch at " << pouchSeen.left() << ".." << pouchSeen.right();
    // The tube's last column lies before the pouch's first, which rules out a mirrored picture as
    // well as an overlapping one.
    EXPECT_LT(tubeSeen.right(), pouchSeen.left()) << "side by side, as in the view";
}

TEST_F(MainWinPdfTest, CancelsAndFailuresKeepTheOlderFile)
{
    const QString path = folder + QStringLiteral("/older.pdf");
    const QByteArray older("the review the client has");
    {
        // The inner block closes the file, so its bytes are on disk before any export could touch
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(older);
    }
    auto& prompts = ScriptedPrompts::Instance();
    // The options dialog cancelled: no file dialog.
    prompts.AnswerDialog([](QDialog&) { return QDialog::Rejected; });
    window->Form().actionPDF->trigger();
    // Checked before the next run, because the prompts keep their records across all three exports
    // of this case and that run asks for a file.
    EXPECT_TRUE(prompts.FileRequests().isEmpty());
    // No file chosen.
    prompts.AnswerDialog([](QDialog& d) {
        static_cast<ka::PdfExportOptions&>(d).okButton->click();
        return d.result();
    });
    prompts.AnswerFiles({});
    window->Form().actionPDF->trigger();
    EXPECT_TRUE(prompts.Messages().isEmpty());
    // The disk fills up: the message, no success box, the older file as it was.
    prompts.AnswerDialog([](QDialog& d) {
        static_cast<ka::PdfExportOptions&>(d).okButton->click();
        return d.result();
    });
    prompts.AnswerFiles({path});
    prompts.AnswerMessage(PromptButton::Ok);
    {
        // The limit lasts only for this block, so the export meets it but the reads and checks
        // afterwards do not.
        const ka::testing::FileSizeLimit full(2048);
        window->Form().actionPDF->trigger();
    }
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("PDF Export Failed"));
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Error: Failed to export PDF file"));
    EXPECT_EQ(prompts.Dialogs().size(), 3); // the three options dialogs, no success box
    // Unchanged bytes show that a failing export does not overwrite the chosen file on its way,
    // and the folder listing that follows shows no partial file left beside it.
    EXPECT_EQ(ReadFileBytes(path), older);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("older.pdf")});
}

} // namespace

#include "MainWinPdfTest.moc"
