#pragma once

#include <QVector>

namespace ka {

/// \brief A square image-filter kernel (row-major n x n floats) with builders for derivative and
/// edge kernels; the height-map-to-normal-map task makes its derivative kernels with it.
class ConvolutionKernel
{
public:
    explicit ConvolutionKernel(int n);

    int Size() const { return m_size; }
    const QVector<float>& Values() const { return m_values; }
    float Value(int row, int column) const { return m_values.at(row * m_size + column); }

    /// Divides every value by the sum of their absolute values (left alone when that is 0).
    void Normalise();
    void Transpose();
    /// The horizontal Sobel-type derivative for n = 3, 5, 7 or 9; other sizes stay as they are.
    void SetSobel();
    /// Rows (-1, 0, 1) for n = 3 and (-2, -1, 0, 1, 2) for n = 5; other sizes stay as they are.
    void SetPrewitt();
    /// The 3 x 3 Laplacian in the first nine values.
    void SetLaplacian();
    /// (0, 0, 0 / -1, 0, 1 / 0, 0, 0) in the first nine values.
    void SetCentralDifference();
    /// For n = 9: w3 x the 9 x 9 Sobel kernel plus w2, w1, w0 times the 7, 5 and 3 kernels on the
    /// centred blocks; other sizes stay as they are.
    void SetMultiScaleSobel(float w0, float w1, float w2, float w3);

private:
    static float SobelValue(int n, int row, int column);
    void SetFirstNine(const float (&values)[9]);

    int m_size = 0;
    QVector<float> m_values;
};

} // namespace ka
