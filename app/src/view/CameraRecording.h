#pragma once

#include <QVector>

namespace ka {

/// One recorded camera state; pitch, yaw and the two vectors are those of the document's camera
/// when the sample was taken.
struct CameraSample
{
    float pitch = 0.0f;
    float yaw = 0.0f;
    /// The z of the first vector (the camera distance).
    float distance = 0.0f;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float pivot[3] = {0.0f, 0.0f, 0.0f};
};

/// \brief The camera samples the main window takes ten times a second while the user records camera
/// moves, for the movie export.
///
/// Samples live in blocks of 6000 (ten minutes at ten a second), so appending never moves the
/// samples already recorded.
class CameraRecording
{
public:
    static constexpr int kBlockSize = 6000;

    CameraRecording() = default;
    ~CameraRecording();
    CameraRecording(const CameraRecording& other);
    CameraRecording& operator=(const CameraRecording& other);

    /// The new sample, zero-filled, for the caller to fill.
    CameraSample& Append();
    CameraSample& At(int i);
    const CameraSample& At(int i) const;
    int Size() const { return m_count; }
    int BlockCount() const { return m_blocks.size(); }
    void Clear();

private:
    QVector<CameraSample*> m_blocks;
    int m_count = 0;
};

} // namespace ka
