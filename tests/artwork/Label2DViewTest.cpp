#include "artwork/Label2DScene.h"
#include "artwork/Label2DView.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "formats/io/Compression.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QSignalSpy>

namespace {

using ka::Label;
using ka::Label2DView;

// A raster of solid colour, stored as the document keeps artwork (A R G B, sync-flushed zlib).
ka::LayerArtwork SolidArtwork(int width, int height, QRgb colour, const QRectF& bounds, int renderType)
{
    QVector<unsigned char> raw;
    for (int i = 0; i < width * height; ++i)
        raw << uchar(qAlpha(colour)) << uchar(qRed(colour)) << uchar(qGreen(colour)) << uchar(qBlue(colour));
    QVector<unsigned char> packed;
    ka::CompressBuffer(raw.constData(), raw.size(), packed, 0);
    ka::LayerArtwork art;
    art.artwork = QVector<char>(packed.size());
    std::copy(packed.cbegin(), packed.cend(), art.artwork.begin());
    art.numcolors = 4;
    art.rasterWidth = quint32(width);
    art.rasterHeight = quint32(height);
    art.artBounds = bounds;
    art.type = 2;
    art.renderType = renderType;
    return art;
}

class Label2DViewTest : public ka::testing::EmptySettingsTest
{
protected:
    void SetUp() override
    {
        ka::testing::EmptySettingsTest::SetUp();
        labelId = document->AddLabel(0, "Front", 0, {}, true, 100, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, {}, {}, {});
        other = document->AddLabel(0, "Other", 0, {}, true, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, {}, {}, {});
        ASSERT_NE(labelId, 0u);
        ASSERT_TRUE(document->LabelById(labelId)->ArtworkLayer());
    }

    // Puts artwork on a label's artwork layer as the document's exchange would.
    void GiveArtwork(uint id, const ka::LayerArtwork& art, bool back = false)
    {
        ka::Layer* layer = document->LabelById(id)->ArtworkLayer();
        (back ? layer->backLayerArt : layer->frontLayerArt) = {art};
    }

    QSharedPointer<ka::Document> document = ka::testing::DocumentWith({ka::testing::FileModel("Bottle")});
    uint labelId = 0;
    uint other = 0;
};

TEST_F(Label2DViewTest, LabelRectangleFollowsTheLabelSize)
{
    Label2DView view(document, *document->LabelById(labelId), false);
    ka::Label2DScene* scene = view.Scene();
    EXPECT_EQ(scene->LabelRect()->rect(), QRectF(0, 0, 1000, 500));
    EXPECT_EQ(scene->backgroundBrush().color(), QColor(240, 240, 240));

    view.labelDataChanged(labelId);
    EXPECT_EQ(scene->LabelRect()->rect(), QRectF(0, 0, 1000, 500));

    // A change of the label in the document reaches the view through the signal.
    document->LabelById(labelId)->width = 80;
    Q_EMIT document->labelChanged(labelId);
    EXPECT_EQ(scene->LabelRect()->rect(), QRectF(0, 0, 800, 500));
    EXPECT_EQ(scene->sceneRect(), scene->itemsBoundingRect());

    // Another label's change leaves the copy alone.
    document->LabelById(labelId)->width = 60;
    Q_EMIT document->labelChanged(other);
    EXPECT_EQ(view.ViewLabel().width, 80.0f);
}

TEST_F(Label2DViewTest, ArtworkSitsAtItsBoundsAndOnlyItsOwnLabelCounts)
{
    Label2DView view(document, *document->LabelById(labelId), false);
    QGraphicsPixmapItem* picture = view.Scene()->ArtworkItem();
    EXPECT_TRUE(picture->pixmap().isNull());

    // Another label's artwork changes nothing.
    GiveArtwork(other, SolidArtwork(4, 4, qRgb(255, 0, 0), QRectF(0, 0, 30, 30), 2));
    QSignalSpy status(document.data(), &ka::Document::updateStatus);
    Q_EMIT document->artworkChanged(other, 0);
    EXPECT_TRUE(picture->pixmap().isNull());
    EXPECT_EQ(status.count(), 0);

    GiveArtwork(labelId, SolidArtwork(8, 4, qRgb(0, 0, 255), QRectF(10, 5, 40, 20), 2));
    Q_EMIT document->artworkChanged(labelId, 0);
    ASSERT_FALSE(picture->pixmap().isNull());
    EXPECT_EQ(picture->pos(), QPointF(100, 50));
    EXPECT_EQ(picture->pixmap().size(), QSize(400, 200));
    EXPECT_EQ(picture->pixmap().toImage().pixel(200, 100), qRgb(0, 0, 255));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].toString(), QStringLiteral("Artwork updated successfully"));
    EXPECT_EQ(status[0][1].toInt(), 3000);

    // Only render type 1 for this side: the picture stays, the status still comes.
    GiveArtwork(labelId, SolidArtwork(2, 2, qRgb(0, 255, 0), QRectF(0, 0, 10, 10), 1));
    Q_EMIT document->artworkChanged(labelId, 0);
    EXPECT_EQ(picture->pos(), QPointF(100, 50));
    EXPECT_EQ(picture->pixmap().toImage().pixel(200, 100), qRgb(0, 0, 255));
    EXPECT_EQ(status.count(), 2);

    // An artwork without raster empties the picture, leaving the label white.
    view.Scene()->SetArtwork(ka::LayerArtwork());
    EXPECT_TRUE(picture->pixmap().isNull());
    const QImage empty = view.RenderThumbnail(102, 52);
    EXPECT_EQ(empty.pixel(51, 26), qRgb(255, 255, 255));
}

TEST_F(Label2DViewTest, BackViewShowsTheBackArtworkAndThumbnailHasABlackBorder)
{
    GiveArtwork(labelId, SolidArtwork(4, 4, qRgb(255, 0, 0), QRectF(0, 0, 100, 50), 2));
    GiveArtwork(labelId, SolidArtwork(4, 4, qRgb(0, 160, 0), QRectF(25, 0, 50, 50), 2), true);
    Label2DView view(document, *document->LabelById(labelId), true);
    view.RefreshArtwork();
    EXPECT_EQ(view.Scene()->ArtworkItem()->pos(), QPointF(250, 0));

    const QImage thumb = view.RenderThumbnail(64, 32);
    ASSERT_EQ(thumb.size(), QSize(64, 32));
    EXPECT_EQ(thumb.format(), QImage::Format_ARGB32);
    for (int x = 0; x < 64; ++x) {
        EXPECT_EQ(thumb.pixel(x, 0), qRgb(0, 0, 0)) << x;
        EXPECT_EQ(thumb.pixel(x, 31), qRgb(0, 0, 0)) << x;
    }
    for (int y = 0; y < 32; ++y) {
        EXPECT_EQ(thumb.pixel(0, y), qRgb(0, 0, 0)) << y;
        EXPECT_EQ(thumb.pixel(63, y), qRgb(0, 0, 0)) << y;
    }
    // The back artwork covers the middle half; the sides stay white.
    EXPECT_EQ(qGreen(thumb.pixel(32, 16)), 160);
    EXPECT_EQ(thumb.pixel(8, 16), qRgb(255, 255, 255));

    view.resize(500, 300);
    view.show();
    const QString shots = qEnvironmentVariable("ZUNO_SCREENSHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        view.grab().save(shots + QStringLiteral("/label2dview.png"));
    }
}

} // namespace
