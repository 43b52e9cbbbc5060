#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QVector>

namespace ka::testing {

/// What ffprobe reads from a movie file: its container, its one video stream and every decoded
/// frame's presentation time.
struct MovieProbe
{
    bool ok = false;
    QString formatName;
    int streams = 0;
    QString codec;
    int width = 0;
    int height = 0;
    QString frameRate;
    int frames = 0;
    QVector<double> frameTimes;
};

MovieProbe ProbeMovie(const QString& path);
/// Decoded frame `index` of the movie through the ffmpeg command line (RGB, null when it fails).
QImage DecodeMovieFrame(const QString& path, int index);
/// Peak signal-to-noise ratio of the RGB channels, in dB (infinite for equal pictures).
double Psnr(const QImage& a, const QImage& b);

} // namespace ka::testing
