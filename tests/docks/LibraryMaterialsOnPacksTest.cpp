// Materials of the shipped library dropped from the Material Library on labelled packs, as the
// user does: each looks alike in the main view and the ray tracer, but where a rule of the
// renderers has them differ; and the library's values behind those looks.

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "docks/LabelledPackFixtures.h"
#include "docks/MaterialDockWidget.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "templates/ShipperD1Template.h"
#include "templates/ShrinkTemplate.h"
#include "view/RenderView.h"
#include "ui_materialDW.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <climits>
#include <array>
#include <cmath>
#include <memory>

namespace {

using Colour = std::array<double, 3>;

// The pink the pages are printed in, and its PDF colour. The two renderers light a matte surface
// some 17 % apart, 40 levels on a colour as light as 230: a middling pink leaves the print room.
const QByteArray kPink = "0.62 0.32 0.34";

bool Pink(QRgb p)
{
    return qRed(p) - qGreen(p) > 40 && qRed(p) > 100;
}

// The bottle's bare body under White Board: near white and grey, not the green glass of the neck.
bool WhiteBody(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 190 && std::abs(qRed(p) - qGreen(p)) < 15;
}

Colour Mean(const QImage& picture, const QVector<QPoint>& points)
{
    Colour sum{0.0, 0.0, 0.0};
    for (const QPoint& p : points) {
        const QRgb c = picture.pixel(p);
        sum[0] += qRed(c);
        sum[1] += qGreen(c);
        sum[2] += qBlue(c);
    }
    for (double& s : sum)
        s /= std::max(1, points.size());
    return sum;
}

double Grey(const Colour& c)
{
    return (c[0] + c[1] + c[2]) / 3.0;
}

double Farthest(const Colour& a, const Colour& b)
{
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

std::string Text(const Colour& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c[0], 0, 'f', 1).arg(c[1], 0, 'f', 1).arg(c[2], 0, 'f', 1).toStdString();
}

/// The points in the middle third of their columns' span: on the bottle, the part of the page
/// that faces the camera.
QVector<QPoint> Facing(const QVector<QPoint>& points)
{
    if (points.isEmpty())
        return {};
    int left = INT_MAX, right = INT_MIN;
    for (const QPoint& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
    }
    const int third = (right - left) / 3;
    QVector<QPoint> middle;
    for (const QPoint& p : points)
        if (p.x() >= left + third && p.x() <= right - third)
            middle.append(p);
    return middle;
}

// The pages the sleeve's film carries, and their PDF colour.
const QByteArray kGreen = "0.2 0.7 0.3";

bool Green(QRgb p)
{
    return qGreen(p) - qRed(p) > 40 && qGreen(p) - qBlue(p) > 30;
}

enum class Pack { Bottle, Carton };

// Where a rule of the renderers has the ray tracer draw something else than the view, the table
// names the rule in place of the comparison.
const char* const kSeeThroughPrint = "print on glass or on a material of plain opacity 0.8 or less traces see-through";
const char* const kFoilPrint = "print on foil traces as the metal's albedo";
const char* const kFoilMirror = "a bare foil mirrors what is round it";

struct Row
{
    const char* material; ///< under the library's Materials folder, without ".mat"
    const char* bodyRule;  ///< the rule that makes the traced bare body differ, none when it may not
    const char* printRule; ///< the same for the print
};

const Row kRows[] = {
    {"Paper Board/White Board", nullptr, nullptr},
    {"Paper Board/Kraft Board", nullptr, nullptr},
    {"Paper Board/Grey Board", nullptr, nullptr},
    {"Plastics/Gloss White Plastic", nullptr, nullptr},
    {"Plastics/Matt Black Plastic", nullptr, nullptr},
    {"Plastics/Clear PET", nullptr, kSeeThroughPrint},
    {"Glass/Clear Glass", nullptr, kSeeThroughPrint},
    {"Glass/Amber Glass", nullptr, kSeeThroughPrint},
    {"Glass/Green Glass", nullptr, kSeeThroughPrint},
    {"Metal Foil/Silver Foil", kFoilMirror, kFoilPrint},
    {"Metal Foil/Gold Foil", kFoilMirror, kFoilPrint},
    {"Metal Foil/Copper Foil", kFoilMirror, kFoilPrint},
    {"Varnish/Gloss Varnish", nullptr, nullptr},
    {"Varnish/Matt Varnish", nullptr, nullptr},
};

/// The points of the first list that are not within two pixels of one of the second.
QVector<QPoint> Apart(const QVector<QPoint>& points, const QVector<QPoint>& from)
{
    QSet<quint64> near;
    for (const QPoint& p : from)
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                near.insert((quint64(quint32(p.x() + dx)) << 32) | quint32(p.y() + dy));
    QVector<QPoint> apart;
    for (const QPoint& p : points)
        if (!near.contains((quint64(quint32(p.x())) << 32) | quint32(p.y())))
            apart.append(p);
    return apart;
}

/// The pixels of the bottle's page below its shoulder, whose label lies above the bare body.
QVector<QPoint> BodyPage(const QVector<QPoint>& print, const QVector<QPoint>& body)
{
    int bodyTop = INT_MAX;
    for (const QPoint& p : body)
        bodyTop = std::min(bodyTop, p.y());
    QVector<QPoint> page;
    for (const QPoint& p : print)
        if (p.y() > bodyTop)
            page.append(p);
    return page;
}

/// The two renderers' mean colours over the points, within 40 levels of each other.
void ExpectAlike(const QImage& drawn, const QImage& traced, const QVector<QPoint>& points, const char* what)
{
    ASSERT_GT(points.size(), 20) << what;
    const Colour view = Mean(drawn, points), ray = Mean(traced, points);
    EXPECT_LE(Farthest(view, ray), 40.0) << what << " ray-traced " << Text(ray) << ", in the view " << Text(view);
}

class LibraryMaterialsOnPacks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::AppGlobals::UndoStack()->clear();
        ka::testing::ScriptedPrompts::Instance().Reset();
        ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), -1);
        // The pictures are small: the labels' pictures for the ray tracer need not be 4096 wide.
        ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/raytraceTextureSize"), 512);
    }
    void TearDown() override
    {
        view.reset();
        document.reset();
        ka::AppGlobals::UndoStack()->clear();
        ka::AppGlobals::Settings()->remove(QStringLiteral("Preferences/raytraceTextureSize"));
    }

    /// A new project holding the pack with its pages.
    void MakePack(Pack pack)
    {
        view.reset();
        document = QSharedPointer<ka::Document>::create(false);
        if (pack == Pack::Bottle) {
            // A page in the middle of the body's label, the label's bare stock round it, and the
            // shoulder's label wholly printed.
            ASSERT_NO_FATAL_FAILURE(
                ka::testing::AddSplitDefaultBottle(document, {kPink, 100.0, 60.0}, {kPink, 0.0, 0.0, false}));
        } else {
            {
                ka::ShipperD1Template dialog(document);
                dialog.accept();
            }
            ASSERT_EQ(document->models.size(), 1);
            // A page over the die-line's sheet, printed across its middle third: the front panel's
            // middle printed, its bare board above and below.
            ASSERT_NO_FATAL_FAILURE(ka::testing::SendPages(document, {{kPink, 0.0, 0.0, true, {}, -1.0, false}}));
        }
        ASSERT_NO_FATAL_FAILURE(ShowFromTheFront(pack));
    }

    /// The view of the project, seen from the front: the side the bottle's pages face, the
    /// carton's front panel.
    void ShowFromTheFront(Pack pack)
    {
        view = std::make_unique<ka::RenderView>(document, 0, nullptr);
        view->resize(96, 96);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        document->SetSelection({}, {});
        // The first frame fits the camera to the pack just added; then the pack is turned.
        Drawn();
        if (pack == Pack::Bottle) {
            ka::testing::SideView(*view, *document);
        } else {
            document->SetCameraYaw(0.0f);
            document->SetCameraPitch(0.0f);
        }
    }

    /// The library's material dragged from the Material Library onto the middle of the view.
    void Drop(const QString& material)
    {
        const QString path = ka::SharedDataFolder() + QStringLiteral("/Materials/") + material + QStringLiteral(".mat");
        ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        ka::MaterialDockWidget dock(document, QStringLiteral("Material Library"));
        const QList<QListWidgetItem*> found =
            dock.Form().materialListWidget->findItems(QFileInfo(path).completeBaseName(), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        found.first()->setSelected(true);
        QUndoStack& undo = *ka::AppGlobals::UndoStack();
        undo.clear();
        const QPoint middle(view->width() / 2, view->height() / 2);
        ASSERT_NO_FATAL_FAILURE(ka::testing::DropLibraryMaterial(*view, path, middle));
        ASSERT_TRUE(QTest::qWaitFor([&] { return undo.count() == 1; }, 60000)) << "the drop's one step";
        const ka::Model& model = document->models[0];
        ASSERT_EQ(model.materials[int(model.meshes[0].materialIndex)].meta.name, QFileInfo(path).completeBaseName());
    }

    QImage Drawn()
    {
        view->update();
        return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }

    /// The ray-trace view's picture of the project, as large as the main view, at 64 samples.
    QImage Traced() { return ka::testing::RayTraceViewPicture(document, view->size(), 64); }

    QSharedPointer<ka::Document> document;
    std::unique_ptr<ka::RenderView> view;
};

// Every material the library ships, dropped from the Material Library on the labelled bottle and
// on the printed carton, and a shrink sleeve over the bottle: the bare body and the print where
// they face the camera (towards its sides the two renderers light a curving wall differently
// whatever its material) are as light in the ray-traced picture as in the view, within 40 grey
// levels, but where a rule of the renderers has them differ.
TEST_F(LibraryMaterialsOnPacks, EveryShippedMaterialLooksAlikeInBothRenderers)
{
    QStringList shipped;
    const QString materials = ka::testing::BinaryDir() + QStringLiteral("/generated/Materials/");
    QDirIterator files(materials, {QStringLiteral("*.mat")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        shipped.append(files.next().mid(materials.size()).chopped(4));
    QStringList tabled;
    for (const Row& row : kRows)
        tabled.append(QLatin1String(row.material));
    shipped.sort();
    tabled.sort();
    ASSERT_EQ(tabled, shipped) << "the table holds every shipped material";

    for (const Pack pack : {Pack::Bottle, Pack::Carton}) {
        const QString packName = pack == Pack::Bottle ? QStringLiteral("bottle") : QStringLiteral("carton");
        SCOPED_TRACE(packName.toStdString());
        ASSERT_NO_FATAL_FAILURE(MakePack(pack));
        // White Board first: where the bare body and the print lie, and the print's look there.
        ASSERT_NO_FATAL_FAILURE(Drop(QStringLiteral("Paper Board/White Board")));
        const QImage board = Drawn();
        ka::testing::KeepImage(board, packName + QStringLiteral(" board view.png"));
        const QVector<QPoint> bare = ka::testing::InnerPixels(board, WhiteBody);
        const QVector<QPoint> body = Facing(bare);
        const QVector<QPoint> pink = ka::testing::InnerPixels(board, Pink);
        const QVector<QPoint> print = Facing(pack == Pack::Bottle ? BodyPage(pink, bare) : pink);
        ASSERT_GT(print.size(), 50) << "the page facing the camera";
        ASSERT_GT(body.size(), 50) << "the bare body facing the camera";
        Colour tracedOnBoard{0.0, 0.0, 0.0}; // the first row's, White Board's

        for (const Row& row : kRows) {
            SCOPED_TRACE(row.material);
            const QString name = QFileInfo(QLatin1String(row.material)).fileName();
            ASSERT_NO_FATAL_FAILURE(Drop(QLatin1String(row.material)));
            const QImage drawn = Drawn();
            const QImage traced = Traced();
            ASSERT_FALSE(traced.isNull()) << "a ray-traced frame";
            ka::testing::KeepImage(drawn, packName + QLatin1Char(' ') + name + QStringLiteral(" view.png"));
            ka::testing::KeepImage(traced, packName + QLatin1Char(' ') + name + QStringLiteral(" traced.png"));
            if (!row.bodyRule)
                ExpectAlike(drawn, traced, body, "the bare body");
            if (!row.printRule) {
                ExpectAlike(drawn, traced, print, "the print");
            } else if (row.printRule == kFoilPrint) {
                // The view's print on foil keeps its colour, as on White Board (the foil's mirror
                // sheen once lay over it and washed it to white).
                EXPECT_LE(Farthest(Mean(drawn, print), Mean(board, print)), 40.0)
                    << "the print " << Text(Mean(drawn, print)) << ", on White Board " << Text(Mean(board, print));
            } else {
                // Traced, the print lets the darker inside through: it is no lighter than traced on
                // White Board (a plastic or glass of the index 1 + 3 x 1.57 traced a mirror there).
                const Colour seeThrough = Mean(traced, print);
                double lighter = 0.0;
                for (size_t c = 0; c < 3; ++c)
                    lighter = std::max(lighter, seeThrough[c] - tracedOnBoard[c]);
                EXPECT_LE(lighter, 10.0) << "the print ray-traced " << Text(seeThrough) << ", on White Board "
                                         << Text(tracedOnBoard);
            }
            if (row.material == kRows[0].material)
                tracedOnBoard = Mean(traced, print);
        }
    }

    // The shrink sleeve at its defaults over the labelled bottle of White Board, a page printed on
    // the film's top: the film hides in the view no more of what it does not print on than traced,
    // the bottle's print standing off its bare body under the film by as many grey levels. (The
    // film's own print is see-through only when traced, by the first rule above.)
    view.reset();
    document = QSharedPointer<ka::Document>::create(false);
    ASSERT_NO_FATAL_FAILURE(ka::testing::AddSplitDefaultBottle(document));
    ASSERT_NO_FATAL_FAILURE(ShowFromTheFront(Pack::Bottle));
    ASSERT_NO_FATAL_FAILURE(Drop(QStringLiteral("Paper Board/White Board")));
    {
        ka::ShrinkTemplate dialog(document, QVector<int>{0}, nullptr);
        dialog.findChild<QPushButton*>(QStringLiteral("addModelButton"))->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_EQ(document->models.size(), 2);
    ASSERT_NO_FATAL_FAILURE(ka::testing::SendPages(
        document, {{kPink, 100.0, 60.0}, {kPink, 0.0, 0.0, false}, {kGreen, 260.0, 60.0, false, {}, 0.0}}));
    ka::testing::SideView(*view, *document);
    const QImage wrapped = Drawn();
    const QImage traced = Traced();
    ASSERT_FALSE(traced.isNull()) << "a ray-traced frame";
    ka::testing::KeepImage(wrapped, QStringLiteral("sleeve view.png"));
    ka::testing::KeepImage(traced, QStringLiteral("sleeve traced.png"));
    // Where the bottle's print and bare body lie: the bottle drawn without its sleeve.
    ka::Model sleeve = document->models.takeLast();
    const QImage bare = Drawn();
    document->models.append(sleeve);
    ka::testing::KeepImage(bare, QStringLiteral("sleeve bare view.png"));
    const QVector<QPoint> film = ka::testing::InnerPixels(wrapped, Green);
    ASSERT_GT(film.size(), 50) << "the film's print in the view";
    const QVector<QPoint> body = Facing(Apart(ka::testing::InnerPixels(bare, WhiteBody), film));
    const QVector<QPoint> print = Facing(Apart(ka::testing::InnerPixels(bare, Pink), film));
    ASSERT_GT(body.size(), 20) << "the film over the bare body";
    ASSERT_GT(print.size(), 20) << "the film over the bottle's print";
    const double drawnContrast = Grey(Mean(wrapped, body)) - Grey(Mean(wrapped, print));
    const double tracedContrast = Grey(Mean(traced, body)) - Grey(Mean(traced, print));
    EXPECT_LE(std::abs(drawnContrast - tracedContrast), 40.0)
        << "under the film, the bare body " << Text(Mean(wrapped, body)) << " and the print "
        << Text(Mean(wrapped, print)) << " in the view; ray-traced " << Text(Mean(traced, body)) << " and "
        << Text(Mean(traced, print));
}

// The shipped library's values behind the looks above, for every material it ships and every one
// its models carry: a refraction channel holds the fraction of the editor's range (the index is
// 1 + 3 times it) and gives the index of a plastic, glass or varnish; a plastic's, varnish's or
// glass's sheen straight on in the view, its specular colour's luminance times its shininess, is
// the 4 % such a surface reflects (a glass's specular colour is its traced tint: its shininess
// alone keeps it see-through in the view).
TEST_F(LibraryMaterialsOnPacks, ShippedMaterialsHoldTheirIndexAndSheen)
{
    QVector<ka::Material> materials;
    const QString shipped = ka::testing::BinaryDir() + QStringLiteral("/generated");
    QDirIterator files(shipped + QStringLiteral("/Materials"), {QStringLiteral("*.mat")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        ka::Material material;
        ASSERT_TRUE(ka::LoadSingleObject(files.next(), material)) << files.filePath().toStdString();
        materials.append(material);
    }
    EXPECT_EQ(materials.size(), 14);
    QDirIterator models(shipped + QStringLiteral("/Models"), {QStringLiteral("*.mdl")}, QDir::Files,
                        QDirIterator::Subdirectories);
    while (models.hasNext()) {
        ka::Model model;
        ASSERT_TRUE(ka::LoadSingleObject(models.next(), model)) << models.filePath().toStdString();
        materials += model.materials;
    }
    int refracting = 0;
    for (const ka::Material& material : materials) {
        SCOPED_TRACE(material.Name().toStdString());
        const ka::Material::ColourSource& refraction = material.Source(ka::Material::Refraction);
        if (refraction.valid) {
            ++refracting;
            const double index = 1.0 + 3.0 * double(refraction.value);
            EXPECT_GE(index, 1.3);
            EXPECT_LE(index, 1.7);
        }
        if (material.Template() == ka::Material::Plastic || material.Template() == ka::Material::Varnish ||
            material.Template() == ka::Material::Glass) {
            const QColor specular = material.Source(ka::Material::Specular).colour;
            const double luminance = 0.2126 * specular.redF() + 0.7152 * specular.greenF() + 0.0722 * specular.blueF();
            const double sheen = luminance * double(material.Source(ka::Material::Shininess).value);
            EXPECT_GE(sheen, 0.02);
            EXPECT_LE(sheen, 0.06);
        }
    }
    EXPECT_GE(refracting, 8) << "the plastics, glasses and varnishes";
}

} // namespace
