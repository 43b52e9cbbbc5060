#pragma once

#include <QString>

#include <memory>

class QImage;

namespace ka {

/// \brief Writes an H.264 video track into a QuickTime (.mov) or MPEG-4 (.mp4) file from a
/// sequence of pictures at a fixed frame rate, on FFmpeg's muxers and the x264 encoder.
///
/// Calling order: Open once, Append once per frame in frame order with one frame rate, Finish once.
/// Frame k is presented at k / frames per second. Each step returns false on failure and leaves
/// the reason in ErrorMessage; the caller stops there (nothing is retried). The file is complete
/// only after Finish succeeded; a writer destroyed before that leaves an unfinished file, which the
/// caller removes.
class MovieWriter
{
public:
    MovieWriter();
    virtual ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    /// Creates the file for a movie of width x height (both even and positive). The suffix ".mp4"
    /// chooses the MPEG-4 container, anything else QuickTime.
    virtual bool Open(const QString& path, int width, int height);
    /// Adds the picture as the next frame (alpha ignored; a picture of another size is scaled).
    /// The encoder starts with the first frame's rate; a later frame with another rate fails.
    virtual bool Append(const QImage& image, int framesPerSecond);
    /// Drains the encoder and completes the file.
    virtual bool Finish();

    /// The number of the next frame.
    int FrameIndex() const;
    QString ErrorMessage() const;

protected:
    bool Fail(const QString& message);

private:
    bool WritePackets();
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ka
