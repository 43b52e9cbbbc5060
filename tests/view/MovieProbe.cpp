/*
 * Runs the ffprobe and ffmpeg command-line tools to read a finished movie back, and measures how
 * far two pictures differ. The two movie functions start one process apiece, block for up to 60
 * seconds and turn its output into a value. A failed run comes back as a default probe or a null
 * image, so a caller has to look at ok or isNull() before the other values mean anything. The
 * picture comparison works in memory and needs neither tool.
 */
#include "MovieProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace ka::testing {

MovieProbe ProbeMovie(const QString& path)
{
    MovieProbe probe;
    QProcess process;
    // The file: prefix keeps a colon in the path from being read as a protocol name. With
    // -count_frames ffprobe decodes the whole stream, which is what fills nb_read_frames.
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-show_format"), QStringLiteral("-show_streams"), QStringLiteral("-show_entries"),
                   QStringLiteral("frame=best_effort_timestamp_time"), QStringLiteral("-of"), QStringLiteral("json"),
                   QStringLiteral("file:") + path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return probe;
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    probe.formatName = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("format_name")).toString();
    const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
    probe.streams = streams.size();
    if (!streams.isEmpty()) {
        const QJsonObject s = streams.first().toObject();
        probe.codec = s.value(QStringLiteral("codec_name")).toString();
        probe.width = s.value(QStringLiteral("width")).toInt();
        probe.height = s.value(QStringLiteral("height")).toInt();
        probe.frameRate = s.value(QStringLiteral("r_frame_rate")).toString();
        // ffprobe writes this count as a JSON string, so toInt() on the JSON value itself would
        // give 0.
        probe.frames = s.value(QStringLiteral("nb_read_frames")).toString().toInt();
    }
    for (const QJsonValue& f : root.value(QStringLiteral("frames")).toArray())
        probe.frameTimes.append(f.toObject().value(QStringLiteral("best_effort_timestamp_time")).toString().toDouble());
    probe.ok = true;
    return probe;
}

QImage DecodeMovieFrame(const QString& path, int index)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("frame.png"));
    QProcess process;
    // The backslash keeps the comma inside eq() from ending the filter: index 3 gives
    // select=eq(n\,3), the fourth decoded frame.
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), QStringLiteral("file:") + path, QStringLiteral("-vf"),
                   QStringLiteral("select=eq(n\\,%1)").arg(index), QStringLiteral("-frames:v"), QStringLiteral("1"),
                   QStringLiteral("-y"), png});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QImage();
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

double Psnr(const QImage& a, const QImage& b)
{
    // 0 dB is also what the formula gives for the largest possible error, a mean square of 255 *
    // 255.
    if (a.size() != b.size() || a.isNull())
        return 0.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0.0;
    for (int r = 0; r < x.height(); ++r) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c) {
            const int d[3] = {qRed(p[c]) - qRed(q[c]), qGreen(p[c]) - qGreen(q[c]), qBlue(p[c]) - qBlue(q[c])};
            sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    }
    // The mean runs over three channels per pixel: a single red value off by 10 in a 10 x 10
    // picture gives 100 / 300 = 0.33, about 52.9 dB.
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0.0 ? std::numeric_limits<double>::infinity() : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace ka::testing
