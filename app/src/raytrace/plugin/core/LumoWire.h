#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ka::lumo {

/// What the distributed ray tracer and a render node say to each other (PROTOCOL.md beside the node):
/// messages of a 4-byte little-endian length, a type byte and a payload of little-endian fields.
namespace wire {
constexpr std::uint32_t kMagic = 0x4e52555au; // "ZURN"
/// 3: texels and records travel packed (PackPlanes, Deflate), and a frame that changes nothing of
/// the scene sends no upload.
constexpr std::uint32_t kVersion = 3;
/// No message is longer (type and payload), and a node holds no more scene bytes than kMaxScene.
constexpr std::uint32_t kMaxMessage = 256u << 20;
constexpr std::uint64_t kMaxScene = 1ull << 30;
/// Texels travel in chunks of at most this many bytes, results in row bands of at most this many.
constexpr std::size_t kChunk = 16u << 20;
/// Greetings: a name query, or a client that wants its frames rendered.
enum class Purpose : std::uint8_t { Query = 0, Render = 1 };
/// The most samples one pass asks of a node.
constexpr int kMaxPassSamples = 4096;
/// The longest shared secret a greeting carries.
constexpr std::size_t kMaxSecret = 256;
/// The longest node name; the plug-in's answer buffer holds it and its NUL.
constexpr std::size_t kMaxName = 511;

enum class Type : std::uint8_t {
    Hello = 1,
    Welcome = 2,
    Upload = 3,
    Uploaded = 4,
    Frame = 5,
    Pass = 6,
    PassResult = 7,
    Error = 8,
    Cancel = 9,
    Texels = 10,
    Commit = 11,
};
/// The kinds of scene record, in the order a node must apply them (each refers only to earlier kinds).
enum class Record : std::uint8_t { Texture = 1, Medium = 2, Material = 3, Geometry = 4, Scene = 5 };
const char* RecordName(Record kind);
/// How a texture's texels travel: as the kind holds them, or (float kinds) as half floats when
/// every value is one exactly, so the node rebuilds the very same floats.
enum class TexelForm : std::uint8_t { Own = 0, Half = 1 };

/// The half float that is exactly v, false when there is none (v needs more precision or range).
bool ExactHalf(float v, std::uint16_t* half);
float FromHalf(std::uint16_t half);
/// zlib's deflate of the bytes; Inflate fills exactly size bytes of out from a whole stream and
/// throws WireError for anything else (too short, too long, damaged), never writing past out.
std::vector<unsigned char> Deflate(const unsigned char* data, std::size_t size);
void Inflate(const unsigned char* data, std::size_t size, unsigned char* out, std::size_t outSize);
/// count elements of elementBytes each: their byte planes (lowest first), each byte the difference
/// to the one before it in its plane, deflated. Smooth pictures (a lighting map, a flat label)
/// shrink to a fraction of their texels.
std::vector<unsigned char> PackPlanes(const unsigned char* elements, std::size_t count, int elementBytes);
/// The inverse into out (count × elementBytes bytes); throws WireError on a damaged stream.
void UnpackPlanes(const unsigned char* packed, std::size_t size, std::size_t count, int elementBytes,
                  unsigned char* out);
} // namespace wire

/// A message that breaks the protocol: what was wrong, for the log of the side that closes.
class WireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Builds one message's payload.
class WireWriter {
public:
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void U32(std::uint32_t v);
    void U64(std::uint64_t v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v);
    void Floats(const float* v, std::size_t count);
    /// A count and the bytes.
    void Text(const std::string& text);
    void Blob(const void* data, std::size_t size);
    void Raw(const void* data, std::size_t size);

    const std::vector<unsigned char>& Bytes() const { return bytes_; }
    std::vector<unsigned char>& Bytes() { return bytes_; }
    /// The whole framed message: length, type and this payload.
    std::vector<unsigned char> Frame(wire::Type type) const;

private:
    std::vector<unsigned char> bytes_;
};

/// Reads one message's payload; every read past its end, and every count that the bytes left could
/// not hold, throws WireError before anything is allocated.
class WireReader {
public:
    WireReader(const unsigned char* data, std::size_t size) : data_(data), left_(size) {}

    std::uint8_t U8();
    std::uint32_t U32();
    std::uint64_t U64();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32();
    void Floats(float* out, std::size_t count);
    /// A count of elements of elementSize bytes that must fit in what is left and not exceed max.
    std::uint32_t Count(std::size_t elementSize, std::uint32_t max, const char* what);
    std::string Text(std::size_t max);
    /// A count and that many bytes, as a view into the message.
    const unsigned char* Blob(std::size_t* size);
    const unsigned char* Raw(std::size_t size);
    std::size_t Left() const { return left_; }
    /// Throws unless every byte was read.
    void End() const;

private:
    const unsigned char* data_;
    std::size_t left_;
};

/// Cuts a byte stream into messages, refusing a length of 0 or above kMaxMessage as soon as the
/// length arrives (so a peer cannot make it wait for, or hold, more).
class MessageFramer {
public:
    struct Message {
        wire::Type type;
        std::vector<unsigned char> payload;
    };
    void Feed(const unsigned char* data, std::size_t size);
    /// The next whole message, false when none is complete yet; throws WireError on a bad length.
    bool Next(Message* message);
    std::size_t Buffered() const { return buffer_.size() - read_; }

private:
    std::vector<unsigned char> buffer_;
    std::size_t read_ = 0;
};

/// FNV-1a over bytes: how the plug-in tells a record it sent from a changed one.
std::uint64_t WireHash(const unsigned char* data, std::size_t size);

} // namespace ka::lumo
