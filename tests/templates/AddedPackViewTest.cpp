// Packs added by their template dialogs as the user sees them in the render view: lit (faces of
// different orientation differ in brightness) and framed by the camera.

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "document/Document.h"
#include "gl/MappedImage.h"
#include "gl/OffscreenRenderer.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "support/GoldenImage.h"
#include "support/TestEnvironment.h"
#include "templates/PillowTemplate.h"
#include "templates/ShipperD1Template.h"
#include "view/MatPreview.h"
#include "view/RenderView.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The pillow dialog at its defaults (the front seam).
class Pillow : public ka::PillowTemplate
{
public:
    explicit Pillow(const QSharedPointer<ka::Document>& document) : PillowTemplate(document, false, QByteArray(), -1) {}
    using TemplateBase::m_preview;
};

class AddedPackViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(ka::SharedDataFolder() + QStringLiteral("/Templates")).removeRecursively();
        ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
        ka::AppGlobals::UndoStack()->clear();
    }

    void TearDown() override
    {
        view.reset();
        ka::AppGlobals::UndoStack()->clear();
    }

    QSharedPointer<ka::Document> document;
    std::unique_ptr<ka::RenderView> view;
};

// For a person to look at when the run keeps its pictures.
void Keep(const QImage& image, const QString& name)
{
    if (qEnvironmentVariableIsEmpty("ZUNO_TEST_ARTIFACTS"))
        return;
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("frame")) + QLatin1Char('/') + name;
    image.save(path);
    ka::testing::KeepArtifact(path);
}

bool Differs(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) > 6 || std::abs(qGreen(a) - qGreen(b)) > 6 || std::abs(qBlue(a) - qBlue(b)) > 6;
}

// The pack's brightness down the middle column, top to bottom: the pixels that differ from the
// empty view's.
QVector<int> PackColumn(const QImage& image, const QImage& empty)
{
    QVector<int> levels;
    const int x = image.width() / 2;
    for (int y = 0; y < image.height(); ++y) {
        if (Differs(image.pixel(x, y), empty.pixel(x, y)))
            levels.append(qGray(image.pixel(x, y)));
    }
    return levels;
}

// The box of pack pixels in the picture.
QRect PackArea(const QImage& image, const QImage& empty)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (Differs(image.pixel(x, y), empty.pixel(x, y)))
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// The camera the add fitted frames the whole pack, filling a fair part of the view.
void ExpectFitted(const QImage& image, const QImage& empty)
{
    const QRect area = PackArea(image, empty);
    ASSERT_FALSE(area.isEmpty());
    EXPECT_GT(area.left(), 0);
    EXPECT_GT(area.top(), 0);
    EXPECT_LT(area.right(), image.width() - 1);
    EXPECT_LT(area.bottom(), image.height() - 1);
    EXPECT_GT(area.height(), image.height() / 3);
}

// One pack added by its dialog to an empty project under a fresh view, seen from above the front
// left: the picture and the pack's brightness down its middle, after checking the add's fit.
template <typename Dialog>
QVector<int> AddAndLook(QSharedPointer<ka::Document>& document, std::unique_ptr<ka::RenderView>& view, const char* name)
{
    document = QSharedPointer<ka::Document>::create(false);
    view = std::make_unique<ka::RenderView>(document, 0, nullptr);
    view->resize(200, 160);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return {};
    const auto frame = [&view] { return view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32); };
    // The pack is measured in pictures made off screen, which leave the floor grid out: the grid
    // moves to the pack's base when it comes.
    const auto picture = [&view] {
        ka::OffscreenRenderer renderer(view->width(), view->height(), 72, view.get(), 0);
        const ka::MappedImageHandle made = renderer.Render(view->GetDocument()->CurrentFrame(), ka::DefaultProgress());
        return made && made->IsValid() ? made->Image()->convertToFormat(QImage::Format_ARGB32) : QImage();
    };
    const QImage empty = picture();
    {
        Dialog dialog(document);
        dialog.accept();
    }
    EXPECT_EQ(document->models.size(), 1);
    document->SetSelection({}, {});
    document->SetCameraYaw(30.0f);
    document->SetCameraPitch(25.0f);
    const QImage image = frame();
    Keep(image, QLatin1String(name) + QStringLiteral(".png"));
    const QImage measured = picture();
    ExpectFitted(measured, empty);
    EXPECT_TRUE(ka::testing::MatchesGolden(image, QStringLiteral("templates"), QLatin1String(name), 4, 60));
    return PackColumn(measured, empty);
}

TEST_F(AddedPackViewTest, ShipperAndPillowAreLitAndFitted)
{
    // Down the shipper's middle: the top face, then the front; lit, they differ by orientation.
    const QVector<int> column = AddAndLook<ka::ShipperD1Template>(document, view, "added-shipper");
    ASSERT_GT(column.size(), 40);
    const int top = column[4], front = column[column.size() - 5];
    EXPECT_GT(std::abs(top - front), 10) << top << " " << front;

    const QVector<int> across = AddAndLook<Pillow>(document, view, "added-pillow");
    ASSERT_GT(across.size(), 40);
    EXPECT_GT(*std::max_element(across.cbegin(), across.cend()) - *std::min_element(across.cbegin(), across.cend()), 10);
}

// The dialog's own preview lights the bag as the view does, so its seams and fill read: the bag's
// pixels span a range of grey levels, not one flat tone.
TEST_F(AddedPackViewTest, TemplatePreviewShadesThePillow)
{
    Pillow pillow(document);
    pillow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pillow));
    ASSERT_NE(pillow.m_preview, nullptr);
    pillow.m_preview->SetViewAngles(20.0f, 30.0f);
    QCoreApplication::processEvents();
    const QImage shot = pillow.m_preview->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    Keep(shot, QStringLiteral("pillow-preview.png"));
    ka::testing::KeepScreenshot(pillow, QStringLiteral("pillow-dialog.png"));
    const QRgb clear = pillow.m_preview->clearColour.rgb();
    int lightest = 0, darkest = 255, count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (!Differs(shot.pixel(x, y), clear))
                continue;
            ++count;
            lightest = std::max(lightest, qGray(shot.pixel(x, y)));
            darkest = std::min(darkest, qGray(shot.pixel(x, y)));
        }
    }
    ASSERT_GT(count, shot.width() * shot.height() / 20) << "the bag fills a good part of the preview";
    EXPECT_GT(lightest - darkest, 20) << lightest << " " << darkest;
}

} // namespace
