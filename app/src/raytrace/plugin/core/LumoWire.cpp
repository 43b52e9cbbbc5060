#include "raytrace/plugin/core/LumoWire.h"

#include <cstring>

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
