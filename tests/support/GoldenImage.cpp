#include "support/GoldenImage.h"

#include "support/TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <cstdlib>

namespace ka::testing {

namespace {

QString FailureFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/zuno-golden-failures");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

::testing::AssertionResult MatchesGolden(const QImage& image, const QString& folder, const QString& name,
                                         int channelTolerance, int maxDiffering)
{
    const QString goldenPath = SourceDir() + QStringLiteral("/tests/") + folder + QStringLiteral("/golden/") + name
                               + QStringLiteral(".png");
    const QImage actual = image.convertToFormat(QImage::Format_RGBA8888);
    if (qEnvironmentVariableIntValue("ZUNO_WRITE_GOLDENS") == 1) {
        QDir().mkpath(QFileInfo(goldenPath).path());
        if (!actual.save(goldenPath))
            return ::testing::AssertionFailure() << "could not write golden " << goldenPath.toStdString();
        return ::testing::AssertionSuccess() << "wrote golden " << goldenPath.toStdString();
    }
    const QString actualPath = FailureFolder() + QLatin1Char('/') + folder + QLatin1Char('-') + name
                               + QStringLiteral("-actual.png");
    const QImage golden(goldenPath);
    if (golden.isNull()) {
        actual.save(actualPath);
        return ::testing::AssertionFailure() << "missing golden " << goldenPath.toStdString() << "; picture written to "
                                             << actualPath.toStdString();
    }
    const QImage expected = golden.convertToFormat(QImage::Format_RGBA8888);
    if (expected.size() != actual.size()) {
        actual.save(actualPath);
        return ::testing::AssertionFailure() << "golden " << goldenPath.toStdString() << " is " << expected.width()
                                             << "x" << expected.height() << ", picture " << actual.width() << "x"
                                             << actual.height() << " written to " << actualPath.toStdString();
    }
    QImage difference(expected.size(), QImage::Format_RGBA8888);
    int differing = 0;
    int worst = 0;
    for (int y = 0; y < expected.height(); ++y) {
        const uchar* e = expected.constScanLine(y);
        const uchar* a = actual.constScanLine(y);
        uchar* d = difference.scanLine(y);
        for (int x = 0; x < expected.width(); ++x) {
            int channelWorst = 0;
            for (int c = 0; c < 4; ++c)
                channelWorst = std::max(channelWorst, std::abs(int(e[4 * x + c]) - int(a[4 * x + c])));
            worst = std::max(worst, channelWorst);
            const bool differs = channelWorst > channelTolerance;
            differing += differs ? 1 : 0;
            d[4 * x + 0] = differs ? 255 : uchar(e[4 * x + 0] / 4);
            d[4 * x + 1] = differs ? 0 : uchar(e[4 * x + 1] / 4);
            d[4 * x + 2] = differs ? 0 : uchar(e[4 * x + 2] / 4);
            d[4 * x + 3] = 255;
        }
    }
    if (differing <= maxDiffering)
        return ::testing::AssertionSuccess();
    const QString differencePath = FailureFolder() + QLatin1Char('/') + folder + QLatin1Char('-') + name
                                   + QStringLiteral("-difference.png");
    actual.save(actualPath);
    difference.save(differencePath);
    return ::testing::AssertionFailure() << differing << " pixels differ from " << goldenPath.toStdString()
                                         << " by more than " << channelTolerance << " (largest " << worst
                                         << ", allowed " << maxDiffering << " pixels); picture "
                                         << actualPath.toStdString() << ", difference "
                                         << differencePath.toStdString();
}

int ChangedPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            changed += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 12;
        }
    }
    return changed;
}

double MeanChannelDifference(const QImage& picture, const QImage& reference)
{
    QImage a = picture.convertToFormat(QImage::Format_RGB32);
    if (a.size() != reference.size())
        a = a.scaled(reference.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage b = reference.convertToFormat(QImage::Format_RGB32);
    double sum = 0.0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * b.width() * b.height());
}

} // namespace ka::testing
