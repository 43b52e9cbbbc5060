#include "gl/MappedImage.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

using ka::MappedImage;
using ka::MappedImageHandle;

TEST(MappedImageTest, SmallPicturesStayInMemoryLargeOnesAreMapped)
{
    {
        MappedImageHandle inMemory(new MappedImage(4032, 4032, 72));
        ASSERT_TRUE(inMemory->IsValid());
        EXPECT_TRUE(inMemory->FilePath().isEmpty());
        EXPECT_EQ(inMemory->Image()->size(), QSize(4032, 4032));
    }
    QString path;
    {
        MappedImageHandle mapped(new MappedImage(4033, 10, 96));
        ASSERT_TRUE(mapped->IsValid());
        path = mapped->FilePath();
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(QFileInfo(path).size(), 161320);
        // Several handles share one picture.
        MappedImageHandle other = mapped;
        other->Pixels()[4 * 4032] = 0x7f;
        EXPECT_EQ(qBlue(mapped->Image()->pixel(4032, 0)), 0x7f);
        EXPECT_EQ(mapped->Image()->format(), QImage::Format_ARGB32);
        EXPECT_EQ(mapped->Image()->bytesPerLine(), 4033 * 4);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(MappedImageTest, DpiBecomesRoundedDotsPerMetre)
{
    for (const auto& c : {std::make_pair(72, 2835), std::make_pair(96, 3780), std::make_pair(300, 11811)}) {
        MappedImageHandle image(new MappedImage(8, 8, c.first));
        EXPECT_EQ(image->Image()->dotsPerMeterX(), c.second) << c.first;
        EXPECT_EQ(image->Image()->dotsPerMeterY(), c.second) << c.first;
    }
}

TEST(MappedImageTest, PicturesThatCannotBeBackedAreEmpty)
{
    // Past the 2 GiB a QImage can address (a 2400 ppi still of a large pack reaches it).
    MappedImageHandle huge(new MappedImage(30000, 30000, 2400));
    EXPECT_FALSE(huge->IsValid());
    EXPECT_EQ(huge->Pixels(), nullptr);
    EXPECT_EQ(huge->Image(), nullptr);
    MappedImageHandle empty(new MappedImage);
    EXPECT_FALSE(empty->IsValid());
}

} // namespace
