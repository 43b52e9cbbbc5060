/*
 * Builds a pack that shows which side is its right and checks the initial view of a 3D PDF page
 * against it. ExpectViewOfCamera compares the page's matrix with one computed from the program's
 * camera, then compares the side a Python script finds with the side seen on the drawn poster. The
 * pack and the check take their positions from the same helper functions, so both must be given
 * the same size.
 */
#include "shell/ThreeDViewChecks.h"

#include "formats/pdf/PdfCameraReference.h"
#include "formats/u3d/U3dExporter.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QMatrix4x4>

namespace ka::testing {

namespace {

// The same length on all three axes, taken from the height alone: a box of 90 x 60 x 40 gets a
// cube of 20.
QVector3D MarkerSize(const QVector3D& size)
{
    return QVector3D(size.y(), size.y(), size.y()) / 3.0f;
}

// Mean x of a page picture's pixels that the predicate picks; -1 when none.
template <typename Pick>
double MeanX(const QImage& image, Pick pick)
{
    double sum = 0.0;
    qint64 count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pick(image.pixel(x, y))) {
                sum += x;
                ++count;
            }
    // No pixel column is negative, so -1 cannot be mistaken for a position, and an empty count
    // never becomes a divisor.
    return count > 0 ? sum / double(count) : -1.0;
}

} // namespace

QVector<ka::Model> PackWithMarkedRight(const QVector3D& size)
{
    ka::Model box = BoxModel(size, MarkedPackCentre(), Qt::red, Qt::black);
    box.metadata.name = QStringLiteral("Box");
    ka::Model marker = BoxModel(MarkerSize(size), MarkedPackMarker(size), Qt::magenta, Qt::black);
    marker.metadata.name = QStringLiteral("Marker");
    return {box, marker};
}

QVector3D MarkedPackCentre()
{
    return QVector3D();
}

// Half the box plus half the cube, so the two touch without overlapping. For the 90 x 60 x 40 box
// the centre is at x = 45 + 10 = 55 and the cube reaches from 45 to 65.
QVector3D MarkedPackMarker(const QVector3D& size)
{
    return QVector3D(0.5f * size.x() + 0.5f * MarkerSize(size).x(), 0.0f, 0.0f);
}

void ExpectViewOfCamera(const QString& pdf, int page, const QJsonObject& view,
                        const ka::TimeLineFrame::CameraDesc& camera, const QVector3D& size, const QString& folder)
{
    // An absent or unsuitable entry gives an empty array and ends the check here, before the
    // twelve numbers are copied.
    const QJsonArray written = view.value(QStringLiteral("/C2W")).toArray();
    ASSERT_EQ(written.size(), 12);
    std::array<double, 12> c2w{};
    for (int k = 0; k < 12; ++k)
        c2w[size_t(k)] = written[k].toDouble();

    // The camera as the renderer draws from it: its eye, and a point straight ahead of it.
    const QMatrix4x4 toWorld = ka::CameraViewMatrix(camera).inverted();
    // The inverted view matrix takes the camera's origin to the eye, and a point on its negative z
    // axis to one ahead of it. Both are then moved to U3D space, in which the file's matrix is
    // written.
    QVector3D eye = toWorld.map(QVector3D());
    QVector3D centre = toWorld.map(QVector3D(0.0f, 0.0f, -100.0f));
    ka::U3dExporter::ToU3dSpace(eye);
    ka::U3dExporter::ToU3dSpace(centre);
    const std::array<double, 12> reference = LibharuCameraToWorld(centre, eye - centre, (eye - centre).length());
    // The first nine numbers are the rotation and get a fixed tolerance. The last three are the
    // position, whose tolerance grows with the eye's distance from the origin: at 500 units it is
    // 0.005.
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(c2w[size_t(k)], reference[size_t(k)], k < 9 ? 1e-5 : 1e-5 * std::max(1.0, double(eye.length())))
            << "C2W[" << k << "]";
    // A mirrored matrix would have determinant -1 and could swap left and right.
    EXPECT_NEAR(CameraToWorldDeterminant(c2w), 1.0, 1e-4);

    // Python projects the box's centre and the marker's corners through the file's own view.
    QStringList arguments{SourceDir() + QStringLiteral("/tests/shell/scripts/pdf3d_side.py"), pdf,
                          QString::number(page)};
    // The box's centre goes first, then the eight corners. Each bit of the corner number picks the
    // sign on one axis: corner 5 has bits 1 and 4, hence +x, -y, +z.
    QVector<QVector3D> points{MarkedPackCentre()};
    const QVector3D half = 0.5f * MarkerSize(size);
    for (int corner = 0; corner < 8; ++corner)
        points.append(MarkedPackMarker(size) + QVector3D(corner & 1 ? half.x() : -half.x(),
                                                         corner & 2 ? half.y() : -half.y(),
                                                         corner & 4 ? half.z() : -half.z()));
    for (QVector3D point : points) {
        ka::U3dExporter::ToU3dSpace(point);
        for (int k = 0; k < 3; ++k)
            arguments.append(QString::number(double(point[k]), 'g', 9));
    }
    const QStringList projected = ToolOutput(QStringLiteral("python3"), arguments).split(QLatin1Char('\n'));
    // The script's first line is a number, its second the side, "left" or "right".
    ASSERT_GE(projected.size(), 2);
    EXPECT_NEAR(projected[0].toDouble(), 1.0, 1e-4);

    // mutool draws the poster: the marker's pixels lie on that side of the box's.
    const QString png = folder + QStringLiteral("/poster%1.png").arg(page);
    ToolOutput(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-r"), QStringLiteral("36"),
                                          QStringLiteral("-o"), png, pdf, QString::number(page)});
    const QImage poster(png);
    ASSERT_FALSE(poster.isNull());
    KeepArtifact(png);
    // Blue tells the two apart: above 90 is the marker, below 60 the box. Blended pixels in
    // between count for neither.
    const double marker = MeanX(poster, [](QRgb c) { return qRed(c) > 90 && qBlue(c) > 90 && qGreen(c) < 70; });
    const double box = MeanX(poster, [](QRgb c) { return qRed(c) > 90 && qBlue(c) < 60 && qGreen(c) < 60; });
    ASSERT_GE(marker, 0.0) << "no marker on the poster";
    ASSERT_GE(box, 0.0) << "no box on the poster";
    EXPECT_EQ(projected[1].trimmed().toStdString(), std::string(marker > box ? "right" : "left"));
}

} // namespace ka::testing
