/*
 * Checks that raster buffers share their pixels when copied, detach when written and mirror whole
 * pixels. The sharing test runs once on the heap and once in a mapped file, chosen through a
 * global size threshold. That threshold outlives a single buffer, so a scope guard changes it and
 * puts it back.
 */
#include "artwork/RasterBuffer.h"

#include <cstring>

#include <gtest/gtest.h>

namespace ka::testing {
namespace {

// Lowers the mapped-file threshold for one scope.
struct MappedThreshold
{
    // The setter returns the previous value, which the destructor restores even when a test leaves
    // its scope early.
    explicit MappedThreshold(qint64 bytes) : old(RasterBuffer::SetMappedThreshold(bytes)) {}
    ~MappedThreshold() { RasterBuffer::SetMappedThreshold(old); }
    qint64 old;
};

TEST(RasterBuffer, EmptyBufferHasNoPixels)
{
    const RasterBuffer empty;
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_EQ(empty.Channels(), 0);
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(RasterBuffer, CopiesShareFillDetachAndMirrorOnHeapAndInMappedFiles)
{
    for (const bool mapped : {false, true}) {
        // The buffer takes 3 * 2 * 4 = 24 bytes, so a threshold of 16 sends it to a file. The
        // other pass sets the current threshold again, which changes nothing.
        MappedThreshold threshold(mapped ? 16 : RasterBuffer::MappedThreshold());
        RasterBuffer a(3, 2, 4);
        EXPECT_EQ(a.IsMapped(), mapped);
        EXPECT_EQ(a.Size(), 24);
        const uchar fill[4] = {1, 2, 3, 4};
        a.Fill(fill);
        uchar* p = a.Data();
        for (int i = 0; i < 4; ++i)
            p[i] = uchar(10 + i); // pixel (0, 0)

        RasterBuffer b = a;
        EXPECT_EQ(b.ConstData(), a.ConstData()) << "copies share";
        EXPECT_EQ(b.IsMapped(), mapped);
        // Row 0 goes from pixels starting with 10, 1, 1 to 1, 1, 10, so the marked pixel moves
        // from byte 0 to byte 8.
        b.MirrorHorizontally();
        EXPECT_NE(b.ConstData(), a.ConstData()) << "writing detaches";
        EXPECT_EQ(b.IsMapped(), mapped);
        EXPECT_EQ(a.ConstData()[0], 10) << "the original keeps its pixels";
        // Row 0 of b: pixel 2 is the old pixel 0, pixel 0 the old pixel 2.
        EXPECT_EQ(b.ConstData()[8], 10);
        EXPECT_EQ(b.ConstData()[0], 1);
        EXPECT_EQ(std::memcmp(b.ConstData() + 12, a.ConstData() + 12, 12), 0) << "row 1 is uniform";
    }
}

TEST(RasterBuffer, MirrorSwapsOuterPixelsOfThreeAndKeepsNarrowRows)
{
    const struct
    {
        int width;
        int channels;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {3, 2, QByteArray("aabbcc"), QByteArray("ccbbaa")},
        {1, 4, QByteArray("abcd"), QByteArray("abcd")},
        {4, 1, QByteArray("abcd"), QByteArray("dcba")},
    };
    for (const auto& c : cases) {
        RasterBuffer r(c.width, 1, c.channels);
        std::memcpy(r.Data(), c.before.constData(), size_t(c.before.size()));
        r.MirrorHorizontally();
        // The length is passed because the pixels have no terminating zero.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r.ConstData()), int(r.Size())), c.after) << c.before.constData();
    }
}

} // namespace
} // namespace ka::testing
