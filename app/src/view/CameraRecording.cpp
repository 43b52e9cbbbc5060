/*
 * Keeps camera samples in fixed-size heap blocks that each recording owns and copies in full, with
 * the sample count alone deciding where an index lies and when the next block is due.
 */
#include "view/CameraRecording.h"

#include <algorithm>

namespace ka {

CameraRecording::~CameraRecording()
{
    Clear();
}

CameraRecording::CameraRecording(const CameraRecording& other)
{
    *this = other;
}

CameraRecording& CameraRecording::operator=(const CameraRecording& other)
{
    // Clear below would free the blocks about to be copied.
    if (this == &other)
        return *this;
    Clear();
    for (const CameraSample* block : other.m_blocks) {
        auto* copy = new CameraSample[kBlockSize];
        std::copy(block, block + kBlockSize, copy);
        m_blocks.append(copy);
    }
    m_count = other.m_count;
    return *this;
}

CameraSample& CameraRecording::Append()
{
    // The count is a multiple of the block size just when no slot is free: samples 0 and 6000
    // start a block, 5999 does not.
    if (m_count % kBlockSize == 0)
        m_blocks.append(new CameraSample[kBlockSize]());
    ++m_count;
    return At(m_count - 1);
}

CameraSample& CameraRecording::At(int i)
{
    // Index 6001 is slot 1 of block 1; the index is not range checked.
    return m_blocks[i / kBlockSize][i % kBlockSize];
}

const CameraSample& CameraRecording::At(int i) const
{
    return m_blocks[i / kBlockSize][i % kBlockSize];
}

void CameraRecording::Clear()
{
    for (CameraSample* block : m_blocks)
        delete[] block;
    m_blocks.clear();
    m_count = 0;
}

} // namespace ka
