// The byte stream of an artwork-editor connection: cut into chunks of the sizes the input's first
// bytes give, fed to the framer, and every message it hands out dispatched on its code to the
// readers the link runs on it (version, label packet, new-label packet, distortion-grid request,
// whose answer is written back as the link writes it).

#include "artwork/EditorMessageFramer.h"
#include "model/ByteBuffer.h"
#include "model/DistortionGridRequest.h"
#include "model/EditorLabelPacket.h"
#include "model/EditorMessageCodes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

int g_major = 5;

void DispatchFuzzedMessage(const QByteArray& message)
{
    ka::ByteBuffer buffer(1024, 1024);
    buffer.SetData(message.constData(), uint(message.size()));
    qint32 code = 0;
    if (!buffer.GetInt32(code))
        return;
    if (code == ka::EditorCode::kVern) {
        qint32 major = 0, minor = 0;
        if (buffer.GetInt32(major) && buffer.GetInt32(minor))
            g_major = major;
    } else if (code == ka::EditorCode::kZuno || code == ka::EditorCode::kNewl) {
        if (code == ka::EditorCode::kZuno)
            buffer.Rewind();
        ka::EditorLabelPacket packet(g_major, 0);
        packet.Read(buffer);
    } else if (code == ka::EditorCode::kDstd) {
        ka::DistortionGridRequest request;
        request.Read(buffer);
        // The answer's points are bounded as the link bounds them.
        if (quint64(request.columns) * request.rows <= 1000 * 1000)
            request.points.resize(size_t(request.columns) * request.rows);
        buffer.Rewind();
        buffer.PutInt32(ka::EditorCode::kDstd);
        request.Write(buffer);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    g_major = 1 + data[0] % 5;
    const int chunkScale = 1 + data[1];
    ka::EditorMessageFramer framer([] { return g_major; }, 1 << 20);
    size_t at = 2;
    int step = 0;
    while (at < size) {
        const size_t chunk = std::min(size - at, size_t(1 + (data[at] * chunkScale + step++) % 4096));
        const bool held = framer.Append(reinterpret_cast<const char*>(data) + at, int(chunk));
        at += chunk;
        if (!held)
            continue;
        QByteArray message;
        for (;;) {
            const auto result = framer.Next(message);
            if (result == ka::EditorMessageFramer::Result::NeedMore)
                break;
            if (result == ka::EditorMessageFramer::Result::Message)
                DispatchFuzzedMessage(message);
        }
    }
    return 0;
}
