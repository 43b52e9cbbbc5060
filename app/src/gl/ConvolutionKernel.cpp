/*
 * Fills a square grid of weights with derivative or edge patterns, which can then be scaled or
 * transposed. The builders check the size themselves and overwrite values in place.
 */
#include "gl/ConvolutionKernel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ka {

// A negative n gives an empty kernel.
ConvolutionKernel::ConvolutionKernel(int n) : m_size(std::max(n, 0)), m_values(m_size * m_size, 0.0f) {}

// Size 2k + 1: sign(j - k) x ((k - |i - k|) + (k + 1 - |j - k|)); 0 in the middle column.
float ConvolutionKernel::SobelValue(int n, int row, int column)
{
    // For n = 3, k is 1: the last column holds 0 + 1 = 1 in row 0 and 1 + 1 = 2 in row 1, so the
    // middle row is (-2, 0, 2).
    const int k = n / 2;
    const int dj = column - k;
    if (dj == 0)
        return 0.0f;
    const int magnitude = (k - std::abs(row - k)) + (k + 1 - std::abs(dj));
    return float(dj < 0 ? -magnitude : magnitude);
}

void ConvolutionKernel::Normalise()
{
    float sum = 0.0f;
    // Derivative kernels add up to 0, so the absolute values are summed; the 3 x 3 Sobel kernel is
    // divided by 8.
    for (float v : qAsConst(m_values))
        sum += std::fabs(v);
    if (m_values.isEmpty() || sum == 0.0f)
        return;
    const float scale = 1.0f / sum;
    for (float& v : m_values)
        v *= scale;
}

void ConvolutionKernel::Transpose()
{
    for (int i = 0; i < m_size; ++i)
        for (int j = i + 1; j < m_size; ++j)
            std::swap(m_values[i * m_size + j], m_values[j * m_size + i]);
}

void ConvolutionKernel::SetSobel()
{
    if (m_size != 3 && m_size != 5 && m_size != 7 && m_size != 9)
        return;
    for (int i = 0; i < m_size; ++i)
        for (int j = 0; j < m_size; ++j)
            m_values[i * m_size + j] = SobelValue(m_size, i, j);
}

void ConvolutionKernel::SetPrewitt()
{
    if (m_size != 3 && m_size != 5)
        return;
    const int k = m_size / 2;
    for (int i = 0; i < m_size; ++i)
        for (int j = 0; j < m_size; ++j)
            m_values[i * m_size + j] = float(j - k);
}

void ConvolutionKernel::SetFirstNine(const float (&values)[9])
{
    // Meant for 3 x 3 kernels; a smaller one keeps what fits.
    const int n = std::min(9, int(m_values.size()));
    std::copy(values, values + n, m_values.begin());
}

void ConvolutionKernel::SetLaplacian()
{
    SetFirstNine({0, -1, 0, -1, 4, -1, 0, -1, 0});
}

void ConvolutionKernel::SetCentralDifference()
{
    SetFirstNine({0, 0, 0, -1, 0, 1, 0, 0, 0});
}

void ConvolutionKernel::SetMultiScaleSobel(float w0, float w1, float w2, float w3)
{
    if (m_size != 9)
        return;
    const float weights[] = {w0, w1, w2, w3};
    std::fill(m_values.begin(), m_values.end(), 0.0f);
    for (int scale = 0; scale < 4; ++scale) {
        const int n = 3 + 2 * scale;
        // The blocks of 3, 5, 7 and 9 start at 3, 2, 1 and 0, which keeps their zero columns
        // aligned.
        const int start = (9 - n) / 2;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                m_values[(start + i) * 9 + start + j] += weights[scale] * SobelValue(n, i, j);
    }
}

} // namespace ka
