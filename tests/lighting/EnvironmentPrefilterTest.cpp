#include "lighting/EnvironmentPrefilter.h"

#include "common/AppGlobals.h"
#include "dialogs/ExtendedQProgressDialog.h"
#include "dialogs/ProgressDialog.h"
#include "dialogs/ProgressEvents.h"
#include "formats/io/CubeMapLayout.h"
#include "support/HangBound.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QMutex>
#include <QPushButton>
#include <QTimer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

struct PfVec
{
    double x, y, z;
};

// The cube texture's face axes (U, V, N), written out here as the test's own reading of them.
const PfVec kPfAxes[6][3] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

double PfWarped(int i, int s)
{
    const double u = 2.0 * (i + 0.5) / s - 1.0;
    return s > 1 ? u + double(s) * s / std::pow(double(s - 1), 3) * u * u * u : u;
}

PfVec PfDirection(int face, int x, int y, int s)
{
    const double u = PfWarped(x, s), v = PfWarped(y, s);
    const PfVec* a = kPfAxes[face];
    PfVec d{a[0].x * u + a[1].x * v + a[2].x, a[0].y * u + a[1].y * v + a[2].y, a[0].z * u + a[1].z * v + a[2].z};
    const double l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return {d.x / l, d.y / l, d.z / l};
}

QVector<QImage> PfFaces(int s, const std::function<QRgb(const PfVec&)>& colour)
{
    QVector<QImage> faces;
    for (int f = 0; f < 6; ++f) {
        QImage image(s, s, QImage::Format_RGB32);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                image.setPixel(x, y, colour(PfDirection(f, x, y, s)));
        faces.append(image);
    }
    return faces;
}

int PfWorstDistance(const QImage& image, QRgb colour)
{
    int worst = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            worst = std::max({worst, std::abs(qRed(row[x]) - qRed(colour)), std::abs(qGreen(row[x]) - qGreen(colour)),
                              std::abs(qBlue(row[x]) - qBlue(colour))});
    }
    return worst;
}

int PfCode(double v)
{
    return std::clamp(int(std::lround(127.5 * (v + 1.0))), 0, 255);
}

// Watches an operation under the program's progress driver: every label the driver is told (the
// window shows only the latest when it comes to it, and none before it opens: a busy machine can
// open it after a whole pass), and the window while it is open: its range, and a picture of it
// once the specular levels are under way.
class PfWindowWatch : public QObject
{
public:
    // Whether the window opened: an operation that ends before the GUI thread comes to it has none.
    bool opened = false;
    int maximum = -1;
    bool grabbed = false;
    std::function<void(ka::ExtendedQProgressDialog&)> onEvent;
    // Called on the worker's thread with each label as the driver is told it.
    std::function<void(const QString&)> onLabel;

    QStringList Labels() const
    {
        QMutexLocker lock(&mutex);
        return labels;
    }
    void Told(const QString& label)
    {
        {
            QMutexLocker lock(&mutex);
            labels.append(label);
        }
        if (onLabel)
            onLabel(label);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<ka::ExtendedQProgressDialog*>(watched);
        if (window && int(event->type()) == ka::SetRangeEvent::Type())
            maximum = static_cast<ka::SetRangeEvent*>(event)->maximum;
        if (window && onEvent)
            onEvent(*window);
        return false;
    }

private:
    mutable QMutex mutex;
    QStringList labels;
};

// Runs GenerateLightingMaps on the global pool under the progress window, as the background
// editor does; the window's own Cancel button is the user's way out.
QVector<QVector<QImage>> PfRunUnderWindow(const QVector<QImage>& faces, int diffuseSize, PfWindowWatch& watch)
{
    ka::ProgressDialog& driver = *ka::AppGlobals::ProgressDriver();
    const QMetaObject::Connection told = QObject::connect(
        &driver, &ka::ProgressDialog::labelTextSet, &watch, [&watch](const QString& label) { watch.Told(label); },
        Qt::DirectConnection);
    QCoreApplication::instance()->installEventFilter(&watch);
    QFutureWatcher<QVector<QVector<QImage>>> watcher;
    driver.WatchFinished(&watcher);
    watcher.setFuture(QtConcurrent::run(
        driver.ForOperation([faces, diffuseSize] { return ka::GenerateLightingMaps(faces, diffuseSize, 512, 4, false); })));
    QTimer attach;
    QObject::connect(&attach, &QTimer::timeout, [&] {
        if (ka::ExtendedQProgressDialog* window = driver.Window()) {
            // The range the operation set before the window opened, the window shows from the start.
            watch.opened = true;
            watch.maximum = window->maximum();
            attach.stop();
        }
    });
    attach.start(1);
    driver.Start(QStringLiteral("Lighting Rig"), QStringLiteral("Please wait"), false);
    watcher.waitForFinished();
    QCoreApplication::instance()->removeEventFilter(&watch);
    QObject::disconnect(told);
    return watcher.result();
}

TEST(EnvironmentPrefilterTest, ConstantEnvironmentGivesItsColourEverywhere)
{
    const QRgb colour = qRgb(200, 120, 40);
    const QVector<QImage> faces = PfFaces(16, [&](const PfVec&) { return colour; });
    ka::ProgressDialog* progress = ka::AppGlobals::ProgressDriver();
    ASSERT_NE(progress, nullptr);
    PfWindowWatch watch;
    watch.onEvent = [&](ka::ExtendedQProgressDialog& window) {
        if (!watch.grabbed && window.labelText().startsWith(QStringLiteral("Creating level")) && window.value() > 0) {
            watch.grabbed = true;
            ka::testing::KeepScreenshot(window, QStringLiteral("prefilter-progress.png"));
        }
    };
    QElapsedTimer timer;
    timer.start();
    const QVector<QVector<QImage>> maps = PfRunUnderWindow(faces, 128, watch);
    std::printf("GenerateLightingMaps (16 -> 128, 512, 4 levels): %lld ms\n", static_cast<long long>(timer.elapsed()));
    EXPECT_EQ(progress->Maximum(), 1088);
    EXPECT_EQ(progress->Position(), 1088);
    if (watch.opened) {
        EXPECT_EQ(watch.maximum, 1088);
    }
    EXPECT_EQ(watch.Labels(), (QStringList{QStringLiteral("Generating diffuse lighting map"), QStringLiteral("Creating level 1 of 4"),
                                           QStringLiteral("Creating level 2 of 4"), QStringLiteral("Creating level 3 of 4"),
                                           QStringLiteral("Creating level 4 of 4")}))
        << qPrintable(watch.Labels().join(", "));
    EXPECT_EQ(progress->Window(), nullptr);
    ASSERT_EQ(maps.size(), 5);
    const int sizes[5] = {128, 512, 256, 128, 64};
    for (int m = 0; m < 5; ++m) {
        ASSERT_EQ(maps[m].size(), 6);
        for (int f = 0; f < 6; ++f) {
            ASSERT_EQ(maps[m][f].size(), QSize(sizes[m], sizes[m])) << m << " " << f;
            EXPECT_EQ(maps[m][f].format(), QImage::Format_RGB32);
            EXPECT_LE(PfWorstDistance(maps[m][f], colour), 2) << "map " << m << " face " << f;
        }
    }
}

TEST(EnvironmentPrefilterTest, CancelDuringTheDiffusePassReturnsNothing)
{
    const QVector<QImage> faces = PfFaces(16, [](const PfVec& d) { return qRgb(PfCode(d.x), PfCode(d.y), 90); });
    ka::ProgressDialog* progress = ka::AppGlobals::ProgressDriver();
    ASSERT_NE(progress, nullptr);
    const QString diffuse = QStringLiteral("Generating diffuse lighting map");
    PfWindowWatch watch;
    // The pass waits where the driver is told of it until the user's Cancel, so that the window
    // shows the pass however late a busy machine opens it or passes its label on.
    std::atomic<bool> atDiffuse{false};
    std::atomic<bool> clicked{false};
    watch.onLabel = [&](const QString& label) {
        if (label != diffuse)
            return;
        atDiffuse = true;
        const QDeadlineTimer hang(ka::testing::kHangMs);
        while (!clicked && !hang.hasExpired())
            QThread::msleep(1);
    };
    // The user cancels once the window shows the diffuse pass.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        ka::ExtendedQProgressDialog* window = progress->Window();
        if (clicked || !atDiffuse || !window || !window->isVisible() || window->labelText() != diffuse)
            return;
        if (auto* cancel = window->findChild<QPushButton*>()) {
            cancel->click();
            clicked = true;
        }
    });
    user.start(1);
    const QVector<QVector<QImage>> maps = PfRunUnderWindow(faces, 512, watch);
    user.stop();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(maps.isEmpty());
    // Neither the rest of the diffuse map nor any specular row was made.
    EXPECT_EQ(progress->Maximum(), 512 + 512 + 256 + 128 + 64);
    EXPECT_LT(progress->Position(), 512);
    EXPECT_TRUE(watch.Labels().contains(diffuse)) << qPrintable(watch.Labels().join(", "));
    for (const QString& label : watch.Labels())
        EXPECT_FALSE(label.startsWith(QStringLiteral("Creating level"))) << qPrintable(label);

    // An observer cancelled before the run stops both passes before their first face.
    ka::CancelObserver cancelled;
    const ka::CancelObserver copy = cancelled;
    cancelled.abort();
    EXPECT_TRUE(copy.IsCancelled());
    EXPECT_TRUE(ka::GenerateDiffuseLightingMap(faces, 8, true, 6, copy).isEmpty());
    EXPECT_TRUE(ka::GenerateSpecularLightingMaps(faces, 8, 2, false, copy).isEmpty());

    // Five faces, faces of two sizes and sizes of gigabytes give nothing either.
    EXPECT_TRUE(ka::GenerateDiffuseLightingMap(faces.mid(0, 5), 8, true, 6).isEmpty());
    QVector<QImage> mixed = faces;
    mixed[3] = mixed[3].scaled(8, 8);
    EXPECT_TRUE(ka::GenerateSpecularLightingMaps(mixed, 8, 2, false).isEmpty());
    EXPECT_TRUE(ka::GenerateDiffuseLightingMap(faces, 100000, true, 6).isEmpty());
}

TEST(EnvironmentPrefilterTest, TexelWithoutWeightTakesTheNearestSourceTexel)
{
    // A lobe so narrow that every weight underflows: each texel copies the source texel found in
    // its direction (face of the largest component, then its scaled coordinates).
    const int s = 16, d = 8;
    std::mt19937 random(7);
    QVector<ka::FloatImage> source;
    for (int f = 0; f < 6; ++f) {
        ka::FloatImage face(s, s, 3, ka::FloatImage::Tags::Colour);
        for (int i = 0; i < s * s * 3; ++i)
            face.Bits()[i] = float(random() % 1000) / 1000.0f;
        source.append(face);
    }
    QVector<ka::FloatImage> table;
    for (int f = 0; f < 6; ++f) {
        ka::FloatImage t(s, s, 4, ka::FloatImage::Tags::Vector);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const PfVec v = PfDirection(f, x, y, s);
                float* p = t.Pixel(x, y);
                p[0] = float(v.x);
                p[1] = float(v.y);
                p[2] = float(v.z);
                p[3] = 0.01f;
            }
        table.append(t);
    }
    QVector<ka::FloatImage> destination;
    for (int f = 0; f < 6; ++f)
        destination.append(ka::FloatImage(d, d, 3, ka::FloatImage::Tags::Colour));
    ka::FilterParams params;
    params.sourceFaces = &source;
    params.destinationFaces = &destination;
    params.texelTable = &table;
    params.cosinePower = 1e9f;
    params.coneAngle = 0.0f;
    ka::FilterCubeFaces(params, 0, 5, false, ka::CancelObserver());
    for (int f = 0; f < 6; ++f)
        for (int y = 0; y < d; ++y)
            for (int x = 0; x < d; ++x) {
                // Warped corner texels of every size sit on the cube's corners: there the three
                // source corner texels lie exactly in the direction and do carry weight.
                if ((x == 0 || x == d - 1) && (y == 0 || y == d - 1))
                    continue;
                const PfVec c = PfDirection(f, x, y, d);
                const double ax = std::abs(c.x), ay = std::abs(c.y), az = std::abs(c.z);
                const int face = ax >= ay && ax >= az ? (c.x >= 0 ? 0 : 1) : ay >= az ? (c.y >= 0 ? 2 : 3) : (c.z >= 0 ? 4 : 5);
                const double m = std::max({ax, ay, az});
                const PfVec p{c.x / m, c.y / m, c.z / m};
                auto along = [&](const PfVec& a) { return p.x * a.x + p.y * a.y + p.z * a.z; };
                const int sx = int(std::floor((along(kPfAxes[face][0]) + 1.0) * (s - 1) / 2.0));
                const int sy = int(std::floor((along(kPfAxes[face][1]) + 1.0) * (s - 1) / 2.0));
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_EQ(destination[f].ConstPixel(x, y)[ch], source[face].ConstPixel(sx, sy)[ch])
                        << f << " " << x << "," << y;
            }
}

// numpy integrates the cosine lobe over every source texel: the irradiance (which the spherical
// harmonics approximate) and the power-32 lobe of the last specular level, from a source of the
// level's size and from one four times finer.
TEST(EnvironmentPrefilterTest, FacesMatchNumpyBruteForceIntegrals)
{
    const int s = 16;
    auto colour = [](const PfVec& d) {
        // A smooth sky with a brighter patch at a cube corner, where three faces meet.
        const double corner = (d.x + d.y + d.z) / std::sqrt(3.0);
        const double patch = std::exp(-(1.0 - corner) * 12.0);
        auto byte = [](double v) { return std::clamp(int(std::lround(255.0 * v)), 0, 255); };
        return qRgb(byte(0.45 + 0.3 * d.x + 0.3 * patch), byte(0.5 + 0.25 * d.y + 0.1 * d.z * d.z),
                    byte(0.35 + 0.2 * (d.x * d.x - d.z * d.z) + 0.15 * d.y + 0.4 * patch));
    };
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("prefilter"));
    auto written = [&](const QVector<QImage>& faces) {
        const int size = faces[0].width();
        const QString path = folder + QStringLiteral("/faces%1.rgb").arg(size);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QImage& face : faces)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const QRgb p = face.pixel(x, y);
                    const char rgb[3] = {char(qRed(p)), char(qGreen(p)), char(qBlue(p))};
                    file.write(rgb, 3);
                }
        return path;
    };
    const QVector<QImage> faces = PfFaces(s, colour);
    const QString facesPath = written(faces);
    auto reference = [](const QStringList& arguments) {
        return ka::testing::ScriptFloats(QStringLiteral("tests/lighting/prefilter_reference.py"), arguments);
    };
    auto worstAgainst = [](const QVector<QImage>& ours, const std::vector<float>& theirs, int d) {
        EXPECT_EQ(theirs.size(), size_t(6 * d * d * 3));
        double worst = 0.0;
        if (theirs.size() != size_t(6 * d * d * 3) || ours.size() != 6)
            return 1e9;
        for (int f = 0; f < 6; ++f)
            for (int y = 0; y < d; ++y)
                for (int x = 0; x < d; ++x) {
                    const QRgb p = ours[f].pixel(x, y);
                    const float* t = &theirs[size_t(((f * d + y) * d + x) * 3)];
                    worst = std::max({worst, std::abs(qRed(p) - 255.0 * t[0]), std::abs(qGreen(p) - 255.0 * t[1]),
                                      std::abs(qBlue(p) - 255.0 * t[2])});
                }
        return worst;
    };

    const QVector<QImage> diffuse = ka::GenerateDiffuseLightingMap(faces, 16, true, 6);
    EXPECT_LE(worstAgainst(diffuse, reference({QStringLiteral("diffuse"), facesPath, QStringLiteral("16"),
                                               QStringLiteral("16")}),
                           16),
              3.0);
    // Level 3 of a chain from 128: 16 texels, power 2048 x 0.25^3 = 32.
    const QVector<QVector<QImage>> specular = ka::GenerateSpecularLightingMaps(faces, 128, 4, false);
    ASSERT_EQ(specular.size(), 4);
    EXPECT_LE(worstAgainst(specular[3], reference({QStringLiteral("specular"), facesPath, QStringLiteral("16"),
                                                   QStringLiteral("16"), QStringLiteral("32")}),
                           16),
              3.0);
    // A source four times finer than that level: its wide lobe is filtered from the source halved
    // (texels of 32), and must still meet the integral over every texel of 64.
    const QVector<QImage> fine = PfFaces(64, colour);
    const QVector<QVector<QImage>> fromFine = ka::GenerateSpecularLightingMaps(fine, 64, 4, false);
    ASSERT_EQ(fromFine.size(), 4);
    EXPECT_LE(worstAgainst(fromFine[3], reference({QStringLiteral("specular"), written(fine), QStringLiteral("64"),
                                                   QStringLiteral("8"), QStringLiteral("32")}),
                           8),
              3.0);
}

TEST(EnvironmentPrefilterTest, DiffuseValuesAboveOneReadAsWhite)
{
    // White but for a black cap of 81 degrees round -Y. Truncated at band 4, the cosine lobe dips
    // below 0 behind the surface, so the black cap lifts the +Y pole's value some 0.8 % above 1:
    // it reads as white, never as a wrapped dark value.
    const QVector<QImage> faces = PfFaces(16, [](const PfVec& d) { return d.y > -0.157 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); });
    const QVector<QImage> diffuse = ka::GenerateDiffuseLightingMap(faces, 16, true, 6);
    ASSERT_EQ(diffuse.size(), 6);
    for (int y = 6; y < 10; ++y)
        for (int x = 6; x < 10; ++x)
            EXPECT_EQ(diffuse[2].pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
}

TEST(EnvironmentPrefilterTest, OneBrightTexelLightsItsSideOnly)
{
    QVector<QImage> faces = PfFaces(16, [](const PfVec&) { return qRgb(0, 0, 0); });
    faces[0].setPixel(8, 8, qRgb(255, 255, 255));
    const QVector<QVector<QImage>> levels = ka::GenerateSpecularLightingMaps(faces, 32, 4, false);
    ASSERT_EQ(levels.size(), 4);
    for (int l = 0; l < 4; ++l) {
        const int d = 32 >> l;
        int lit = 0;
        for (int f = 0; f < 6; ++f)
            for (int y = 0; y < d; ++y)
                for (int x = 0; x < d; ++x) {
                    if ((levels[l][f].pixel(x, y) & 0xFFFFFF) == 0)
                        continue;
                    ++lit;
                    EXPECT_GT(PfDirection(f, x, y, d).x, 0.0) << "level " << l << " face " << f << " " << x << "," << y;
                }
        EXPECT_GT(lit, 0) << l;
        EXPECT_NE(levels[l][0].pixel(d / 2, d / 2) & 0xFFFFFF, 0u) << l;
    }
}

TEST(EnvironmentPrefilterTest, CrossesKeepTheFacesInPlace)
{
    EXPECT_EQ(ka::CrossToCubeFaces(QImage(1536, 2048, QImage::Format_RGB32)).size(), 6);
    for (const QSize size : {QSize(1536, 2048), QSize(2048, 1536)}) {
        QImage cross(size, QImage::Format_RGB32);
        cross.fill(Qt::gray);
        const QVector<QImage> faces = ka::CrossToCubeFaces(cross);
        ASSERT_EQ(faces.size(), 6);
        for (const QImage& face : faces)
            EXPECT_EQ(face.size(), QSize(512, 512));
    }

    // Six coloured faces, each with its first texel marked: out through each cross and back.
    const QRgb colours[6] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0), qRgb(0, 255, 255),
                             qRgb(255, 0, 255)};
    QVector<QImage> faces;
    for (int f = 0; f < 6; ++f) {
        QImage face(8, 8, QImage::Format_RGB32);
        face.fill(colours[f]);
        face.setPixel(0, 0, qRgb(255, 255, 255));
        face.setPixel(7, 0, qRgb(20, 20, 20));
        faces.append(face);
    }
    for (int layout : {0, 1}) {
        const QImage cross = ka::CubeFacesToCross(faces, layout);
        ASSERT_EQ(cross.size(), layout == 1 ? QSize(24, 32) : QSize(32, 24));
        const QVector<QImage> back = ka::CrossToCubeFaces(cross);
        ASSERT_EQ(back.size(), 6);
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(back[f], faces[f]) << layout << " " << f;
    }
    // The strip of the vertical cross holds +Y, -X, -Z, +X, -Y, +Z.
    const QImage strip = ka::CubeMapToStrip(ka::CubeFacesToCross(faces, 1));
    const int stripFaces[6] = {2, 1, 5, 0, 3, 4};
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(strip.pixel(slot * 8 + 4, 4), colours[stripFaces[slot]]) << slot;

    // Faces coded by direction make a cross without seams: the texels of a face's outer row lie on
    // the cube's edge, so across every edge two cells share, neighbours look along one direction.
    const int s = 32;
    const QVector<QImage> coded = PfFaces(s, [](const PfVec& d) { return qRgb(PfCode(d.x), PfCode(d.y), PfCode(d.z)); });
    for (int layout : {0, 1}) {
        const QImage cross = ka::CubeFacesToCross(coded, layout);
        int pairs = 0;
        for (int y = 0; y < cross.height(); ++y)
            for (int x = 0; x < cross.width(); ++x) {
                const QRgb p = cross.pixel(x, y);
                if ((p & 0xFFFFFF) == 0)
                    continue;
                for (const QPoint n : {QPoint(x + 1, y), QPoint(x, y + 1)}) {
                    // Only pairs on either side of a cell boundary.
                    const bool across = n.x() != x ? n.x() % s == 0 : n.y() % s == 0;
                    if (!across || n.x() >= cross.width() || n.y() >= cross.height() ||
                        (cross.pixel(n) & 0xFFFFFF) == 0)
                        continue;
                    ++pairs;
                    const QRgb q = cross.pixel(n);
                    EXPECT_LE(std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q))}),
                              2)
                        << layout << " at " << x << "," << y;
                }
            }
        // Five shared edges of s pixels in either cross (the sixth face hangs on one edge).
        EXPECT_EQ(pairs, 5 * s) << layout;
    }
}

} // namespace

namespace {

std::vector<float> PfPbrReference(const QStringList& arguments)
{
    return ka::testing::ScriptFloats(QStringLiteral("tests/lighting/pbr_reference.py"), arguments);
}

// The texels of a strip's faces whose column and row are multiples of stride, face by face, in 0..1.
std::vector<float> PfStripTexels(const QImage& strip, int stride)
{
    std::vector<float> texels;
    for (int face = 0; face < 6; ++face) {
        const QImage image = ka::CubeFaceFromLayout(strip, 2, face);
        for (int y = 0; y < image.height(); y += stride)
            for (int x = 0; x < image.width(); x += stride) {
                const QRgb p = image.pixel(x, y);
                texels.insert(texels.end(), {qRed(p) / 255.0f, qGreen(p) / 255.0f, qBlue(p) / 255.0f});
            }
    }
    return texels;
}

} // namespace

// The maps the lighting editor's Save stores, made on the processor, against numpy's integrals of
// the same sky: the irradiance and the three GGX levels, in 8-bit steps. With the sun eight times
// as bright the sky reaches 4: filtered as it is, the rough levels and the irradiance near the sun
// stay far brighter than the same sky held at 1 first gives them.
TEST(EnvironmentPrefilterTest, PbrStripsMatchNumpyIntegralsOfSkiesAboveOne)
{
    const int width = 512, height = 256;
    for (const char* sun : {"1", "8"}) {
        SCOPED_TRACE(sun);
        const QStringList bright{QStringLiteral("--sun"), QString::fromLatin1(sun)};
        const std::vector<float> sky = PfPbrReference(bright + QStringList{QStringLiteral("panorama"), QString::number(width),
                                                                         QString::number(height)});
        ASSERT_EQ(sky.size(), size_t(width) * height * 3);
        ka::FloatImage source(width, height, 3, ka::FloatImage::Tags::Colour);
        ka::FloatImage clipped(width, height, 3, ka::FloatImage::Tags::Colour);
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < width * 3; ++i) {
                source.ScanLine(y)[i] = sky[size_t(y) * width * 3 + i];
                clipped.ScanLine(y)[i] = std::min(1.0f, sky[size_t(y) * width * 3 + i]);
            }
        QImage irradiance;
        QVector<QImage> specular;
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(ka::GeneratePBRLightingStrips(source, 1.0f, irradiance, specular));
        std::printf("sun %s: the maps in %lld ms\n", sun, static_cast<long long>(clock.elapsed()));
        ASSERT_EQ(irradiance.size(), QSize(6 * 32, 32));
        ASSERT_EQ(specular.size(), 4);
        for (int level = 0; level < 4; ++level)
            EXPECT_EQ(specular[level].size(), QSize(6 * (512 >> level), 512 >> level));

        struct Case
        {
            const char* what;
            QImage strip;
            int stride;
            QStringList reference;
        };
        const Case cases[] = {
            {"irradiance", irradiance, 2, {QStringLiteral("irradiance"), QStringLiteral("32"), QStringLiteral("2")}},
            {"level 1", specular[1], 16, {QStringLiteral("ggx"), QStringLiteral("256"), QStringLiteral("16"), QStringLiteral("0.1666")}},
            {"level 2", specular[2], 8, {QStringLiteral("ggx"), QStringLiteral("128"), QStringLiteral("8"), QStringLiteral("0.2")}},
            {"level 3", specular[3], 4, {QStringLiteral("ggx"), QStringLiteral("64"), QStringLiteral("4"), QStringLiteral("0.4")}},
        };
        QImage clippedIrradiance;
        QVector<QImage> clippedSpecular;
        if (std::strcmp(sun, "1") != 0)
            ASSERT_TRUE(ka::GeneratePBRLightingStrips(clipped, 1.0f, clippedIrradiance, clippedSpecular));
        for (const Case& c : cases) {
            const std::vector<float> ours = PfStripTexels(c.strip, c.stride);
            const std::vector<float> theirs = PfPbrReference(bright + c.reference);
            ASSERT_EQ(ours.size(), theirs.size()) << c.what;
            double sum = 0.0, worst = 0.0;
            for (size_t i = 0; i < ours.size(); ++i) {
                // The strips hold 8-bit texels: the integral is held at 1 as they are.
                const double d = 255.0 * std::abs(double(ours[i]) - std::min(1.0, double(theirs[i])));
                sum += d;
                worst = std::max(worst, d);
            }
            const double mean = sum / double(ours.size());
            std::printf("sun %s, %s: mean %.2f, worst %.2f levels\n", sun, c.what, mean, worst);
            EXPECT_LE(mean, 2.0) << c.what;
            EXPECT_LE(worst, 8.0) << c.what;
            if (clippedSpecular.isEmpty() || std::strcmp(c.what, "level 1") == 0)
                continue;
            // The same sky held at 1 before filtering: the sun's light is lost.
            const QImage clippedStrip = std::strcmp(c.what, "irradiance") == 0 ? clippedIrradiance
                                        : std::strcmp(c.what, "level 2") == 0 ? clippedSpecular[2]
                                                                              : clippedSpecular[3];
            const std::vector<float> lost = PfStripTexels(clippedStrip, c.stride);
            double brightest = 0.0;
            for (size_t i = 0; i < ours.size(); ++i)
                brightest = std::max(brightest, 255.0 * double(ours[i] - lost[i]));
            std::printf("sun %s, %s: up to %.0f levels above the clipped sky's\n", sun, c.what, brightest);
            EXPECT_GE(brightest, 20.0) << c.what;
        }
    }
}
