// Materials of the shipped library dropped from the Material Library on labelled packs, as the
// user does: each looks as it should in the renderer where it once went wrong, the main view or
// the ray tracer, against the other renderer or against the same print on White Board.

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "docks/LabelledPackFixtures.h"
#include "docks/MaterialDockWidget.h"
#include "document/Document.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "templates/ShipperD1Template.h"
#include "view/RenderView.h"
#include "ui_materialDW.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QListWidget>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <climits>
#include <array>
#include <cmath>
#include <memory>

namespace {

using Colour = std::array<double, 3>;

// The pink the pages are printed in, and its PDF colour.
const QByteArray kPink = "0.808 0.502 0.51";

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

/// The backdrop beside the pack: the picture's ten leftmost columns along the rows of points.
Colour Backdrop(const QImage& picture, const QVector<QPoint>& points)
{
    QVector<QPoint> beside;
    for (const QPoint& p : points)
        for (int x = 0; x < 10; ++x)
            beside.append(QPoint(x, p.y()));
    return Mean(picture, beside);
}

/// The share of the points whose colour stands more than 16 levels off the backdrop's.
double Coverage(const QImage& picture, const QVector<QPoint>& points, const Colour& backdrop)
{
    int covered = 0;
    for (const QPoint& p : points) {
        const QRgb c = picture.pixel(p);
        if (Farthest({double(qRed(c)), double(qGreen(c)), double(qBlue(c))}, backdrop) > 16.0)
            ++covered;
    }
    return double(covered) / std::max(1, points.size());
}

/// The spread (standard deviation) of the grey levels of the points.
double Spread(const QImage& picture, const QVector<QPoint>& points)
{
    double sum = 0.0, squares = 0.0;
    for (const QPoint& p : points) {
        const double g = qGray(picture.pixel(p));
        sum += g;
        squares += g * g;
    }
    const double n = std::max(1, points.size());
    return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
}

/// The points in the middle third of their columns' span: on the bottle, the part of the page
/// that faces the camera.
QVector<QPoint> Facing(const QVector<QPoint>& points)
{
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

enum class Pack { Bottle, Carton };
enum class Check { TracedBodyAndLabel, BodyInBoth, PrintInView };

struct Row
{
    const char* material; ///< under the library's Materials folder, without ".mat"
    Pack pack;
    Check check;
};

class LibraryMaterialsOnPacks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::AppGlobals::UndoStack()->clear();
        ka::testing::ScriptedPrompts::Instance().Reset();
        ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), -1);
    }
    void TearDown() override
    {
        view.reset();
        document.reset();
        ka::AppGlobals::UndoStack()->clear();
    }

    /// A new project holding the pack with its pages, in a view seen from the pack's page side.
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
            // The die-line's sheet wholly printed.
            ASSERT_NO_FATAL_FAILURE(ka::testing::SendPages(document, {{kPink, 0.0, 0.0, false}}));
        }
        view = std::make_unique<ka::RenderView>(document, 0, nullptr);
        view->resize(160, 160);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        document->SetSelection({}, {});
        // The first frame fits the camera to the pack just added; then the pack is turned.
        Drawn();
        if (pack == Pack::Bottle) {
            ka::testing::SideView(*view, *document);
        } else {
            document->SetCameraYaw(30.0f);
            document->SetCameraPitch(45.0f);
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

    /// The ray-trace view's picture of the project, as large as the main view, at a few samples.
    QImage Traced() { return ka::testing::RayTraceViewPicture(document, view->size(), 16); }

    /// Nine by nine pixels round the middle of the carton's top, a flat face wholly printed.
    QVector<QPoint> TopFace()
    {
        const ka::AABoundingBox box = document->models[0].BoundingBox(document->CurrentFrame().nodeMatrices);
        const QVector2D centre =
            view->WorldToScreen(QVector3D(box.Centre().x(), box.maxima.y(), box.Centre().z()));
        QVector<QPoint> points;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                points.append(QPoint(int(centre.x()) + dx, int(centre.y()) + dy));
        return points;
    }

    QSharedPointer<ka::Document> document;
    std::unique_ptr<ka::RenderView> view;
};

// Matt Black Plastic: its body is black, and its page as strong as in the view, in the ray tracer
// too (the plastic's index of refraction was read as 5.47 and made it a half mirror, and its
// specular colour absorbed as in a layer of unit thickness). Gloss Varnish, of opacity 0.05, is as
// clear in the view as in the ray tracer (its white specular colour made it an opaque grey mirror
// in the view). Print on Gloss White Plastic and on Gold Foil keeps its colour in the view, without
// speckle, as on White Board (the pack's mirror sheen lay over it and washed it to white).
TEST_F(LibraryMaterialsOnPacks, EachLooksInTheRendererThatShowedItAsItShould)
{
    const Row rows[] = {
        {"Plastics/Matt Black Plastic", Pack::Bottle, Check::TracedBodyAndLabel},
        {"Varnish/Gloss Varnish", Pack::Bottle, Check::BodyInBoth},
        {"Plastics/Gloss White Plastic", Pack::Carton, Check::PrintInView},
        {"Metal Foil/Gold Foil", Pack::Carton, Check::PrintInView},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.material);
        const QString name = QFileInfo(QLatin1String(row.material)).fileName();
        ASSERT_NO_FATAL_FAILURE(MakePack(row.pack));
        // White Board first: where the bare body and the print lie, and how the print looks on it.
        ASSERT_NO_FATAL_FAILURE(Drop(QStringLiteral("Paper Board/White Board")));
        const QImage board = Drawn();
        ka::testing::KeepImage(board, name + QStringLiteral(" board view.png"));
        const QVector<QPoint> print = ka::testing::InnerPixels(board, Pink);
        ASSERT_GT(print.size(), 100) << "the page in the picture";
        ASSERT_NO_FATAL_FAILURE(Drop(QLatin1String(row.material)));
        const QImage drawn = Drawn();
        ka::testing::KeepImage(drawn, name + QStringLiteral(" view.png"));

        if (row.check == Check::PrintInView) {
            EXPECT_LE(Farthest(Mean(drawn, print), Mean(board, print)), 40.0)
                << "the print " << Text(Mean(drawn, print)) << ", on White Board " << Text(Mean(board, print));
            const QVector<QPoint> top = TopFace();
            for (const QPoint& p : top)
                ASSERT_TRUE(print.contains(p)) << "the top's middle is printed";
            EXPECT_LE(Spread(drawn, top), Spread(board, top))
                << "no speckle on the top's print, its mean " << Text(Mean(drawn, top)) << ", on White Board "
                << Text(Mean(board, top));
            continue;
        }
        const QVector<QPoint> body = ka::testing::InnerPixels(board, WhiteBody);
        ASSERT_GT(body.size(), 50) << "the bare body beside the page";
        const QImage traced = Traced();
        ASSERT_FALSE(traced.isNull()) << "a ray-traced frame";
        ka::testing::KeepImage(traced, name + QStringLiteral(" traced.png"));
        const Colour tracedBody = Mean(traced, body);
        const Colour drawnBody = Mean(drawn, body);
        if (row.check == Check::TracedBodyAndLabel) {
            const Colour backdrop = Backdrop(traced, body);
            EXPECT_LT(Grey(tracedBody), 128.0) << "a dark body " << Text(tracedBody);
            EXPECT_LT(Grey(tracedBody), Grey(backdrop)) << Text(tracedBody) << " before " << Text(backdrop);
            // The body's page (the shoulder's lies above the bare body) where it faces the camera:
            // towards its sides the two renderers light the curving wall differently whatever its
            // material.
            int bodyTop = INT_MAX;
            for (const QPoint& p : body)
                bodyTop = std::min(bodyTop, p.y());
            QVector<QPoint> page;
            for (const QPoint& p : print)
                if (p.y() > bodyTop)
                    page.append(p);
            const QVector<QPoint> front = Facing(page);
            EXPECT_LE(Farthest(Mean(traced, front), Mean(drawn, front)), 40.0)
                << "the page " << Text(Mean(traced, front)) << ", in the view " << Text(Mean(drawn, front));
        } else {
            EXPECT_LE(Farthest(tracedBody, drawnBody), 40.0)
                << "ray-traced " << Text(tracedBody) << ", in the view " << Text(drawnBody);
            const double tracedCover = Coverage(traced, body, Backdrop(traced, body));
            const double drawnCover = Coverage(drawn, body, Backdrop(drawn, body));
            EXPECT_LE(std::abs(tracedCover - drawnCover), 0.10)
                << "covered: ray-traced " << tracedCover << ", in the view " << drawnCover;
        }
    }
}

// The shipped library's values behind the looks above, for every material it ships and every one
// its models carry: a refraction channel holds the fraction of the editor's range (the index is
// 1 + 3 times it) and gives the index of a plastic, glass or varnish; a plastic's or varnish's
// sheen straight on in the view, its specular colour times its shininess, is the 4 % such a
// surface reflects.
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
        if (material.Template() == ka::Material::Plastic || material.Template() == ka::Material::Varnish) {
            const double sheen = material.Source(ka::Material::Specular).colour.redF() *
                                 double(material.Source(ka::Material::Shininess).value);
            EXPECT_GE(sheen, 0.02);
            EXPECT_LE(sheen, 0.06);
        }
    }
    EXPECT_GE(refracting, 8) << "the plastics, glasses and varnishes";
}

} // namespace
