/*
 * Checks the kernel builders by comparing single rows, which Row copies out, with hand-worked
 * values. It also covers normalising, transposing and the independence of copies. No GL context is
 * needed.
 */
#include "gl/ConvolutionKernel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ka::ConvolutionKernel;

std::vector<float> Row(const ConvolutionKernel& k, int row)
{
    std::vector<float> values;
    for (int j = 0; j < k.Size(); ++j)
        values.push_back(k.Value(row, j));
    return values;
}

TEST(ConvolutionKernelTest, SobelRowsBySize)
{
    struct Case
    {
        int n;
        int row;
        std::vector<float> expected;
    };
    // In odd sizes the magnitude left of the centre is the column counted from 1 plus the distance
    // to the nearer of the top and bottom rows, and the right side mirrors it with a plus sign.
    // For size 5, row 2, column 1 that is 2 + 2 = 4. An even size has no centre column and gives
    // zeros.
    const Case cases[] = {
        {3, 0, {-1, 0, 1}},
        {3, 1, {-2, 0, 2}},
        {5, 0, {-1, -2, 0, 2, 1}},
        {5, 2, {-3, -4, 0, 4, 3}},
        {9, 4, {-5, -6, -7, -8, 0, 8, 7, 6, 5}},
        {4, 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ConvolutionKernel k(c.n);
        k.SetSobel();
        EXPECT_EQ(Row(k, c.row), c.expected) << "size " << c.n << " row " << c.row;
    }
}

TEST(ConvolutionKernelTest, NormaliseTransposeAndCopies)
{
    ConvolutionKernel k(3);
    k.SetSobel();
    ConvolutionKernel copy = k;
    k.Normalise();
    // The divisor 8 is the sum of the absolute values, 1 + 1 + 2 + 2 + 1 + 1; the plain sum of a
    // Sobel kernel is 0.
    EXPECT_EQ(Row(k, 1), (std::vector<float>{-2.0f / 8, 0, 2.0f / 8}));
    EXPECT_EQ(Row(k, 0), (std::vector<float>{-1.0f / 8, 0, 1.0f / 8}));
    EXPECT_EQ(Row(copy, 1), (std::vector<float>{-2, 0, 2}));

    copy.Transpose();
    EXPECT_EQ(Row(copy, 0), (std::vector<float>{-1, -2, -1}));
    EXPECT_EQ(Row(copy, 1), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(Row(copy, 2), (std::vector<float>{1, 2, 1}));

    ConvolutionKernel zero(4);
    zero.SetSobel();
    // The absolute sum is 0 here, and the kernel must stay zero rather than turn into NaN.
    zero.Normalise();
    EXPECT_EQ(Row(zero, 0), (std::vector<float>{0, 0, 0, 0}));
}

TEST(ConvolutionKernelTest, OtherBuilders)
{
    ConvolutionKernel prewitt(5);
    prewitt.SetPrewitt();
    EXPECT_EQ(Row(prewitt, 3), (std::vector<float>{-2, -1, 0, 1, 2}));
    ConvolutionKernel laplacian(3);
    laplacian.SetLaplacian();
    EXPECT_EQ(Row(laplacian, 1), (std::vector<float>{-1, 4, -1}));
    ConvolutionKernel central(3);
    central.SetCentralDifference();
    EXPECT_EQ(Row(central, 1), (std::vector<float>{-1, 0, 1}));
    EXPECT_EQ(Row(central, 0), (std::vector<float>{0, 0, 0}));

    // Middle row: 9 x 9 (x1) + 7 x 7 (x10) + 5 x 5 (x100) + 3 x 3 (x1000) on centred blocks.
    ConvolutionKernel multi(9);
    // The weights run from the smallest block to the largest. Powers of ten keep the blocks apart
    // in the sum: column 3 is -(8 + 60 + 400 + 2000) = -2468.
    multi.SetMultiScaleSobel(1000, 100, 10, 1);
    EXPECT_EQ(Row(multi, 4), (std::vector<float>{-5, -6 - 40, -7 - 50 - 300, -8 - 60 - 400 - 2000, 0,
                                                 8 + 60 + 400 + 2000, 7 + 50 + 300, 6 + 40, 5}));
}

} // namespace
