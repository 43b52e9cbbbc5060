// Packs added by their template dialogs as the user sees them in the render view: lit (faces of
// different orientation differ in brightness) and framed by the camera.

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "document/Document.h"
#include "model/Model.h"
#include "support/GoldenImage.h"
#include "support/TestEnvironment.h"
#include "templates/PillowTemplate.h"
#include "templates/ShipperD1Template.h"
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
};

class AddedPackViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(ka::SharedDataFolder() + QStringLiteral("/Templates")).removeRecursively();
        ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
        document = QSharedPointer<ka::Document>::create(false);
        ka::AppGlobals::UndoStack()->clear();
        view = std::make_unique<ka::RenderView>(document, 0, nullptr);
        view->resize(200, 160);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void TearDown() override
    {
        view.reset();
        ka::AppGlobals::UndoStack()->clear();
    }

    QImage Frame() { return view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32); }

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

TEST_F(AddedPackViewTest, ShipperAndPillowAreLitAndFitted)
{
    const QImage empty = Frame();
    {
        ka::ShipperD1Template shipper(document);
        shipper.accept();
    }
    ASSERT_EQ(document->models.size(), 1);
    document->SetSelection({}, {});
    document->SetCameraYaw(30.0f);
    document->SetCameraPitch(25.0f);
    const QImage box = Frame();
    Keep(box, QStringLiteral("shipper.png"));
    ExpectFitted(box, empty);
    // Down the middle: the top face, then the front; lit, they differ by orientation.
    const QVector<int> column = PackColumn(box, empty);
    ASSERT_GT(column.size(), 40);
    const int top = column[4], front = column[column.size() - 5];
    EXPECT_GT(std::abs(top - front), 10) << top << " " << front;
    EXPECT_TRUE(ka::testing::MatchesGolden(box, QStringLiteral("templates"), QStringLiteral("added-shipper"), 4, 60));

    document = QSharedPointer<ka::Document>::create(false);
    view = std::make_unique<ka::RenderView>(document, 0, nullptr);
    view->resize(200, 160);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    {
        Pillow pillow(document);
        pillow.accept();
    }
    ASSERT_EQ(document->models.size(), 1);
    document->SetSelection({}, {});
    document->SetCameraYaw(30.0f);
    document->SetCameraPitch(25.0f);
    const QImage bag = Frame();
    Keep(bag, QStringLiteral("pillow.png"));
    ExpectFitted(bag, empty);
    const QVector<int> across = PackColumn(bag, empty);
    ASSERT_GT(across.size(), 40);
    EXPECT_GT(*std::max_element(across.cbegin(), across.cend()) - *std::min_element(across.cbegin(), across.cend()), 10);
    EXPECT_TRUE(ka::testing::MatchesGolden(bag, QStringLiteral("templates"), QStringLiteral("added-pillow"), 4, 60));
}

} // namespace
