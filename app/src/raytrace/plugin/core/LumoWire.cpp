#include "raytrace/plugin/core/LumoWire.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace ka::lumo {

const char* wire::RecordName(Record kind)
{
    switch (kind) {
    case Record::Texture: return "texture";
    case Record::Medium: return "medium";
    case Record::Material: return "material";
    case Record::Geometry: return "geometry";
    case Record::Scene: return "scene";
    }
    return "unknown";
}

bool wire::ExactHalf(float v, std::uint16_t* half)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const int exponent = static_cast<int>((bits >> 23) & 0xffu) - 127;
    const std::uint32_t mantissa = bits & 0x7fffffu;
    if (exponent == 128)
        return false; // infinities and NaNs stay floats
    if ((bits & 0x7fffffffu) == 0) {
        *half = sign;
        return true;
    }
    std::uint16_t h;
    if (exponent >= -14 && exponent <= 15) {
        if (mantissa & 0x1fffu)
            return false;
        h = static_cast<std::uint16_t>(sign | ((exponent + 15) << 10) | (mantissa >> 13));
    } else if (exponent >= -24 && exponent < -14) {
        // A subnormal half: the whole significand, shifted, must fit in ten bits.
        const std::uint32_t significand = mantissa | 0x800000u;
        const int shift = -exponent - 14 + 13;
        if (significand & ((1u << shift) - 1u))
            return false;
        h = static_cast<std::uint16_t>(sign | (significand >> shift));
    } else {
        return false;
    }
    *half = h;
    return true;
}

float wire::FromHalf(std::uint16_t half)
{
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    const int exponent = (half >> 10) & 0x1f;
    std::uint32_t mantissa = half & 0x3ffu;
    std::uint32_t bits;
    if (exponent == 0x1f) {
        bits = sign | 0x7f800000u | (mantissa << 13);
    } else if (exponent != 0) {
        bits = sign | (static_cast<std::uint32_t>(exponent - 15 + 127) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        int e = -14;
        while (!(mantissa & 0x400u)) {
            mantissa <<= 1;
            --e;
        }
        bits = sign | (static_cast<std::uint32_t>(e + 127) << 23) | ((mantissa & 0x3ffu) << 13);
    }
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

std::vector<unsigned char> wire::Deflate(const unsigned char* data, std::size_t size)
{
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw WireError("zlib could not start");
    std::vector<unsigned char> out(deflateBound(&z, static_cast<uLong>(size)));
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        throw WireError("zlib could not pack " + std::to_string(size) + " bytes");
    return out;
}

void wire::Inflate(const unsigned char* data, std::size_t size, unsigned char* out, std::size_t outSize)
{
    if (size > std::numeric_limits<uInt>::max() || outSize > std::numeric_limits<uInt>::max())
        throw WireError("a packed field beyond the limits");
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw WireError("zlib could not start");
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(outSize);
    const int result = inflate(&z, Z_FINISH);
    const std::size_t produced = z.total_out;
    const bool consumed = z.avail_in == 0;
    inflateEnd(&z);
    if (result != Z_STREAM_END || produced != outSize || !consumed)
        throw WireError("a packed field that does not unpack to its " + std::to_string(outSize) + " bytes");
}

std::vector<unsigned char> wire::PackPlanes(const unsigned char* elements, std::size_t count, int elementBytes)
{
    const std::size_t width = static_cast<std::size_t>(elementBytes);
    std::vector<unsigned char> planes(count * width);
    for (std::size_t b = 0; b < width; ++b) {
        unsigned char* plane = planes.data() + b * count;
        unsigned char previous = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char v = elements[i * width + b];
            plane[i] = static_cast<unsigned char>(v - previous);
            previous = v;
        }
    }
    return Deflate(planes.data(), planes.size());
}

void wire::UnpackPlanes(const unsigned char* packed, std::size_t size, std::size_t count, int elementBytes,
                        unsigned char* out)
{
    const std::size_t width = static_cast<std::size_t>(elementBytes);
    std::vector<unsigned char> planes(count * width);
    Inflate(packed, size, planes.data(), planes.size());
    for (std::size_t b = 0; b < width; ++b) {
        const unsigned char* plane = planes.data() + b * count;
        unsigned char value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            value = static_cast<unsigned char>(value + plane[i]);
            out[i * width + b] = value;
        }
    }
}

void WireWriter::U32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes_.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void WireWriter::U64(std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        bytes_.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void WireWriter::F32(float v)
{
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(u);
}

void WireWriter::Floats(const float* v, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        F32(v[i]);
}

void WireWriter::Text(const std::string& text) { Blob(text.data(), text.size()); }

void WireWriter::Blob(const void* data, std::size_t size)
{
    U32(static_cast<std::uint32_t>(size));
    Raw(data, size);
}

void WireWriter::Raw(const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

std::vector<unsigned char> WireWriter::Frame(wire::Type type) const
{
    if (bytes_.size() + 1 > wire::kMaxMessage)
        throw WireError("message of " + std::to_string(bytes_.size() + 1) + " bytes is above the limit");
    WireWriter out;
    out.U32(static_cast<std::uint32_t>(bytes_.size() + 1));
    out.U8(static_cast<std::uint8_t>(type));
    out.bytes_.insert(out.bytes_.end(), bytes_.begin(), bytes_.end());
    return std::move(out.bytes_);
}

const unsigned char* WireReader::Raw(std::size_t size)
{
    if (size > left_)
        throw WireError("message ends inside a field");
    const unsigned char* p = data_;
    data_ += size;
    left_ -= size;
    return p;
}

std::uint8_t WireReader::U8() { return *Raw(1); }

std::uint32_t WireReader::U32()
{
    const unsigned char* p = Raw(4);
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t WireReader::U64()
{
    const std::uint64_t low = U32();
    return low | static_cast<std::uint64_t>(U32()) << 32;
}

float WireReader::F32()
{
    const std::uint32_t u = U32();
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

void WireReader::Floats(float* out, std::size_t count)
{
    if (count > left_ / 4)
        throw WireError("message ends inside a float array");
    for (std::size_t i = 0; i < count; ++i)
        out[i] = F32();
}

std::uint32_t WireReader::Count(std::size_t elementSize, std::uint32_t max, const char* what)
{
    const std::uint32_t n = U32();
    if (n > max || (elementSize && n > left_ / elementSize))
        throw WireError(std::string("count of ") + what + " out of range (" + std::to_string(n) + ")");
    return n;
}

std::string WireReader::Text(std::size_t max)
{
    std::size_t size = 0;
    const unsigned char* p = Blob(&size);
    if (size > max)
        throw WireError("text of " + std::to_string(size) + " bytes is too long");
    return std::string(reinterpret_cast<const char*>(p), size);
}

const unsigned char* WireReader::Blob(std::size_t* size)
{
    *size = U32();
    return Raw(*size);
}

void WireReader::End() const
{
    if (left_ != 0)
        throw WireError(std::to_string(left_) + " bytes after the end of a message");
}

void MessageFramer::Feed(const unsigned char* data, std::size_t size)
{
    if (read_ > 0 && read_ == buffer_.size()) {
        buffer_.clear();
        read_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

bool MessageFramer::Next(Message* message)
{
    const std::size_t available = buffer_.size() - read_;
    if (available < 4)
        return false;
    WireReader header(buffer_.data() + read_, 4);
    const std::uint32_t length = header.U32();
    if (length == 0 || length > wire::kMaxMessage)
        throw WireError("message length " + std::to_string(length) + " is out of range");
    if (available - 4 < length)
        return false;
    const unsigned char* body = buffer_.data() + read_ + 4;
    message->type = static_cast<wire::Type>(body[0]);
    message->payload.assign(body + 1, body + length);
    read_ += 4 + static_cast<std::size_t>(length);
    if (read_ == buffer_.size()) {
        buffer_.clear();
        read_ = 0;
    } else if (read_ > (1u << 20) && read_ * 2 > buffer_.size()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(read_));
        read_ = 0;
    }
    return true;
}

std::uint64_t WireHash(const unsigned char* data, std::size_t size)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace ka::lumo
