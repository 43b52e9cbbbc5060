// Feeds arbitrary bytes to the readers of the artwork-editor link's records, the way a message
// from the link's peer reaches them: loaded into the link's reused buffer, whole or in pieces.
// The first byte selects the record and the version both ends agreed on. A record that reads
// must write bytes that read back to the same bytes.

#include "model/ByteBuffer.h"
#include "model/DistortionGridRequest.h"
#include "model/EditorLabelPacket.h"
#include "model/EditorModelRecord.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Reads a record of that kind from buffer and writes what was read into out.
bool ReadAndWrite(int kind, int version, ka::ByteBuffer& buffer, ka::ByteBuffer& out)
{
    out.Rewind();
    if (kind == 0) {
        ka::EditorLabelPacket packet(version, 0);
        if (!packet.Read(buffer))
            return false;
        return packet.Write(out);
    }
    if (kind == 1) {
        std::vector<ka::EditorModelRecord> records;
        if (!ka::EditorModelRecord::ReadList(buffer, records))
            return false;
        return ka::EditorModelRecord::WriteList(out, records);
    }
    ka::DistortionGridRequest request;
    if (!request.Read(buffer))
        return false;
    return request.Write(out);
}

// The link's buffer, kept across inputs as the link keeps it across messages.
ka::ByteBuffer g_buffer(1024, 1024);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    const int version = (data[0] / 3) % 5 + 1;
    const char* message = reinterpret_cast<const char*>(data + 1);
    const uint length = uint(size - 1);

    g_buffer.SetData(message, length);
    ka::ByteBuffer written(16, 16);
    const bool read = ReadAndWrite(kind, version, g_buffer, written);

    // The same message in two pieces reads the same way.
    const ka::ByteBuffer::Piece pieces[] = {{message, qint32(length / 2)}, {message + length / 2, qint32(length - length / 2)}};
    g_buffer.Gather(pieces, 2);
    ka::ByteBuffer again(16, 16);
    if (ReadAndWrite(kind, version, g_buffer, again) != read)
        std::abort();

    if (read) {
        ka::ByteBuffer copy(16, 16);
        copy.SetData(written.Data(), written.Size());
        ka::ByteBuffer rewritten(16, 16);
        if (!ReadAndWrite(kind, version, copy, rewritten) || rewritten.Size() != written.Size()
            || std::memcmp(rewritten.Data(), written.Data(), written.Size()) != 0)
            std::abort();
    }
    return 0;
}
