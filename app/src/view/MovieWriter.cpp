/*
 * Encodes pictures as H.264 with libx264 and stores them in a QuickTime or MPEG-4 file through
 * FFmpeg. Open creates only the container and the file; the encoder, stream and header wait for
 * the first Append, which brings the frame rate. Each Append converts its picture to planar YUV
 * and sends it to the encoder, and WritePackets moves whatever packets are ready into the file.
 * Finish drains the encoder, then writes the trailer and closes the file. All FFmpeg state is held
 * in Private, whose destructor frees it at whatever stage the work stopped.
 */
#include "view/MovieWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace ka {

namespace {

QString MovieAvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // An unknown code still gets a generic text, so the result needs no check.
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

struct MovieWriter::Private
{
    ~Private() { Release(); }

    // Works on a half-built state, since the FFmpeg free functions accept null. The file is closed
    // before the format context that points to it is freed; after Finish pb is already null and is
    // not closed twice.
    void Release()
    {
        sws_freeContext(scaler);
        scaler = nullptr;
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
            format = nullptr;
        }
    }

    // Serves as both the count of frames taken and the next frame's timestamp.
    int frameIndex = 0;
    int width = 0;
    int height = 0;
    int framesPerSecond = 0;
    bool finished = false;
    QString error;
    AVFormatContext* format = nullptr;
    // Owned by the format context and freed with it, so Release does not free it separately.
    AVStream* stream = nullptr;
    AVCodecContext* encoder = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
};

MovieWriter::MovieWriter() : d(std::make_unique<Private>()) {}

MovieWriter::~MovieWriter() = default;

int MovieWriter::FrameIndex() const
{
    return d->frameIndex;
}

QString MovieWriter::ErrorMessage() const
{
    return d->error;
}

// Returns false in every case, so a failing step can store its message and leave in one statement.
bool MovieWriter::Fail(const QString& message)
{
    d->error = message;
    return false;
}

bool MovieWriter::Open(const QString& path, int width, int height)
{
    if (d->format)
        return Fail(QStringLiteral("The movie writer is already open"));
    // YUV 4:2:0 halves the colour planes both ways: 640 x 480 has colour planes of 320 x 240,
    // while a width of 641 has no exact half.
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0)
        return Fail(QStringLiteral("Invalid movie size %1 x %2").arg(width).arg(height));
    // Only the part after the last dot counts, in any case: "a.b.MP4" becomes MPEG-4, and a name
    // without a suffix becomes QuickTime.
    const char* muxer = QFileInfo(path).suffix().compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0 ? "mp4" : "mov";
    const AVOutputFormat* output = av_guess_format(muxer, nullptr, nullptr);
    int rc = avformat_alloc_output_context2(&d->format, output, nullptr, nullptr);
    if (rc < 0 || !d->format)
        return Fail(QStringLiteral("Unable to create the movie container: %1").arg(MovieAvError(rc)));
    // The "file:" protocol keeps a name such as "a:b.mov" from being read as another protocol.
    const QByteArray url = "file:" + QFile::encodeName(path);
    rc = avio_open(&d->format->pb, url.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        // Clears the format again, since a context left behind would make the next Open report
        // that the writer is already open.
        d->Release();
        return Fail(QStringLiteral("Unable to create %1: %2").arg(path, MovieAvError(rc)));
    }
    d->width = width;
    d->height = height;
    return true;
}

bool MovieWriter::Append(const QImage& image, int framesPerSecond)
{
    if (!d->format || d->finished)
        return Fail(QStringLiteral("The movie writer is not open"));
    if (image.isNull())
        return Fail(QStringLiteral("Frame %1 has no picture").arg(d->frameIndex));
    // Timestamps count frames, so one rate must hold for the whole movie. The first picture sets
    // it.
    if (framesPerSecond <= 0 || (d->encoder && framesPerSecond != d->framesPerSecond))
        return Fail(QStringLiteral("Invalid frame rate %1").arg(framesPerSecond));

    if (!d->encoder) {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec)
            return Fail(QStringLiteral("The H.264 encoder is not available"));
        d->stream = avformat_new_stream(d->format, nullptr);
        d->encoder = avcodec_alloc_context3(codec);
        d->frame = av_frame_alloc();
        d->packet = av_packet_alloc();
        if (!d->stream || !d->encoder || !d->frame || !d->packet)
            return Fail(QStringLiteral("Out of memory starting the movie"));
        d->framesPerSecond = framesPerSecond;
        d->encoder->width = d->width;
        d->encoder->height = d->height;
        d->encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is one frame: at 25 frames per second, frame 50 has timestamp 50 and appears
        // after 2 seconds.
        d->encoder->time_base = AVRational{1, framesPerSecond};
        d->encoder->framerate = AVRational{framesPerSecond, 1};
        // Such containers keep the codec's parameter sets in their header instead of in the
        // stream. The flag has to be set before the encoder is opened.
        if (d->format->oformat->flags & AVFMT_GLOBALHEADER)
            d->encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = avcodec_open2(d->encoder, codec, nullptr);
        if (rc < 0)
            return Fail(QStringLiteral("Unable to start the H.264 encoder: %1").arg(MovieAvError(rc)));
        d->stream->time_base = d->encoder->time_base;
        d->stream->avg_frame_rate = d->encoder->framerate;
        // Copied only after the encoder is open, when its header data exists, and before the
        // container header that stores it is written.
        rc = avcodec_parameters_from_context(d->stream->codecpar, d->encoder);
        if (rc >= 0)
            rc = avformat_write_header(d->format, nullptr);
        if (rc < 0)
            return Fail(QStringLiteral("Unable to write the movie header: %1").arg(MovieAvError(rc)));
        d->frame->format = d->encoder->pix_fmt;
        d->frame->width = d->width;
        d->frame->height = d->height;
        // The format and size above must be set first, because they determine how much is
        // allocated.
        rc = av_frame_get_buffer(d->frame, 0);
        if (rc < 0)
            return Fail(QStringLiteral("Unable to allocate a movie frame: %1").arg(MovieAvError(rc)));
    }

    // Little-endian RGB32 is B, G, R, X in memory; the alpha byte is never read.
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    // Reuses the scaler while the picture size stays the same and builds a new one when it
    // changes.
    d->scaler = sws_getCachedContext(d->scaler, source.width(), source.height(), AV_PIX_FMT_BGR0, d->width,
                                     d->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!d->scaler)
        return Fail(QStringLiteral("Unable to convert frame %1").arg(d->frameIndex));
    // The encoder may still hold the previous picture's buffer. This gives the frame a buffer of
    // its own in that case; writing straight into the shared one would alter a picture not yet
    // encoded.
    int rc = av_frame_make_writable(d->frame);
    if (rc < 0)
        return Fail(QStringLiteral("Unable to allocate a movie frame: %1").arg(MovieAvError(rc)));
    const uint8_t* planes[1] = {source.constBits()};
    const int strides[1] = {int(source.bytesPerLine())};
    sws_scale(d->scaler, planes, strides, 0, source.height(), d->frame->data, d->frame->linesize);
    d->frame->pts = d->frameIndex;
    rc = avcodec_send_frame(d->encoder, d->frame);
    if (rc < 0)
        return Fail(QStringLiteral("Unable to encode frame %1: %2").arg(d->frameIndex).arg(MovieAvError(rc)));
    // A picture the encoder refused does not use up a number.
    ++d->frameIndex;
    return WritePackets();
}

// Takes packets until the encoder has none ready. EAGAIN means it wants more pictures, as when
// x264 holds frames back for reordering, and end of file follows the drain in Finish; both count
// as success.
bool MovieWriter::WritePackets()
{
    for (;;) {
        int rc = avcodec_receive_packet(d->encoder, d->packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return Fail(QStringLiteral("Unable to encode the movie: %1").arg(MovieAvError(rc)));
        d->packet->duration = 1;
        // The muxer may have changed the stream's time base when the header was written. At 25
        // frames per second and a stream base of 1/12800, timestamp 3 becomes 1536 and the
        // duration 512, which is why the duration is set first.
        av_packet_rescale_ts(d->packet, d->encoder->time_base, d->stream->time_base);
        d->packet->stream_index = d->stream->index;
        // Takes over the packet's data and leaves the packet blank, ready for the next round.
        rc = av_interleaved_write_frame(d->format, d->packet);
        if (rc < 0)
            return Fail(QStringLiteral("Unable to write the movie: %1").arg(MovieAvError(rc)));
    }
}

bool MovieWriter::Finish()
{
    if (!d->format || d->finished)
        return Fail(QStringLiteral("The movie writer is not open"));
    // Without a picture no header was written, so there is nothing a trailer could complete.
    if (!d->encoder)
        return Fail(QStringLiteral("The movie has no frames"));
    // Set before the work starts, so neither Append nor a second Finish gets through even if a
    // step below fails.
    d->finished = true;
    // A null frame tells the encoder that no more pictures follow, so WritePackets can collect
    // those it still holds. The trailer must come after the last of them.
    int rc = avcodec_send_frame(d->encoder, nullptr);
    if (rc < 0)
        return Fail(QStringLiteral("Unable to finish the movie: %1").arg(MovieAvError(rc)));
    if (!WritePackets())
        return false;
    rc = av_write_trailer(d->format);
    if (rc < 0)
        return Fail(QStringLiteral("Unable to finish the movie: %1").arg(MovieAvError(rc)));
    // Closing writes out what is still buffered, so a full disk may show up only here.
    rc = avio_closep(&d->format->pb);
    if (rc < 0)
        return Fail(QStringLiteral("Unable to close the movie: %1").arg(MovieAvError(rc)));
    return true;
}

} // namespace ka
