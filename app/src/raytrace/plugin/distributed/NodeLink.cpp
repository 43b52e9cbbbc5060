#include "raytrace/plugin/distributed/NodeLink.h"

namespace ka::lumo {

namespace {
/// A message the node sent instead of the one expected: its error text, or what it was.
std::string Unexpected(const MessageFramer::Message& m)
{
    if (m.type == wire::Type::Error) {
        WireReader in(m.payload.data(), m.payload.size());
        try {
            return "the node says: " + in.Text(4096);
        } catch (const WireError&) {
        }
    }
    return "unexpected message of type " + std::to_string(static_cast<int>(m.type));
}
} // namespace

void NodeLink::Close()
{
    socket_.Close();
    framer_ = MessageFramer();
    held_.clear();
    outstanding_.clear();
}

bool NodeLink::Open(std::string* name, std::string* error)
{
    Close();
    socket_ = LumoSocket::Connect(node_.address, node_.port, kConnectMs, error);
    if (!socket_.Valid())
        return false;
    WireWriter hello;
    hello.U32(wire::kMagic);
    hello.U32(wire::kVersion);
    MessageFramer::Message reply;
    try {
        if (!socket_.Send(hello.Frame(wire::Type::Hello))) {
            *error = "the node closed the connection";
        } else {
            const int got = socket_.Receive(framer_, &reply, kAnswerMs);
            if (got == 0)
                *error = "no greeting within " + std::to_string(kAnswerMs) + " ms";
            else if (got < 0)
                *error = "the node closed the connection";
            else if (reply.type != wire::Type::Welcome)
                *error = Unexpected(reply);
            else {
                WireReader in(reply.payload.data(), reply.payload.size());
                const std::uint32_t version = in.U32();
                std::string text = in.Text(wire::kMaxName);
                in.End();
                if (version != wire::kVersion) {
                    *error = "the node speaks version " + std::to_string(version);
                } else {
                    *name = std::move(text);
                    return true;
                }
            }
        }
    } catch (const WireError& e) {
        *error = e.what();
    }
    Close();
    return false;
}

bool NodeLink::Upload(const std::vector<SceneRecord>& records, std::string* error)
{
    WireWriter out;
    std::uint32_t changed = 0;
    for (const SceneRecord& r : records) {
        const auto found = held_.find(r.serial);
        if (found != held_.end() && found->second == r.hash)
            continue;
        ++changed;
    }
    out.U32(changed);
    for (const SceneRecord& r : records) {
        const auto found = held_.find(r.serial);
        if (found != held_.end() && found->second == r.hash)
            continue;
        out.U8(static_cast<std::uint8_t>(r.kind));
        out.U64(r.serial);
        out.Blob(r.blob.data(), r.blob.size());
    }
    out.U32(static_cast<std::uint32_t>(records.size()));
    for (const SceneRecord& r : records)
        out.U64(r.serial);
    try {
        if (!socket_.Send(out.Frame(wire::Type::Upload))) {
            *error = "the node closed the connection";
            return false;
        }
        MessageFramer::Message reply;
        const int got = socket_.Receive(framer_, &reply, 60000);
        if (got <= 0) {
            *error = got == 0 ? "no receipt for the scene" : "the node closed the connection";
            return false;
        }
        if (reply.type != wire::Type::Uploaded) {
            *error = Unexpected(reply);
            return false;
        }
    } catch (const WireError& e) {
        *error = e.what();
        return false;
    }
    held_.clear();
    for (const SceneRecord& r : records)
        held_[r.serial] = r.hash;
    return true;
}

bool NodeLink::SendFrame(const std::vector<unsigned char>& frame) { return socket_.Send(frame); }

bool NodeLink::SendPass(int first, int count)
{
    WireWriter out;
    out.U32(static_cast<std::uint32_t>(first));
    out.U32(static_cast<std::uint32_t>(count));
    if (!socket_.Send(out.Frame(wire::Type::Pass)))
        return false;
    outstanding_.emplace_back(first, count);
    return true;
}

int NodeLink::ReceiveResult(int timeoutMs, int* first, int* count, std::vector<float>* sums, std::string* error)
{
    MessageFramer::Message m;
    const int got = socket_.Receive(framer_, &m, timeoutMs);
    if (got <= 0) {
        if (got < 0)
            *error = "the node closed the connection";
        return got;
    }
    if (m.type != wire::Type::PassResult) {
        *error = Unexpected(m);
        return -1;
    }
    WireReader in(m.payload.data(), m.payload.size());
    *first = static_cast<int>(in.U32());
    *count = static_cast<int>(in.U32());
    if (outstanding_.empty() || outstanding_.front() != std::make_pair(*first, *count)) {
        *error = "a result for a pass it was not given";
        return -1;
    }
    if (in.Left() != sums->size() * 4) {
        *error = "a result of the wrong size";
        return -1;
    }
    in.Floats(sums->data(), sums->size());
    outstanding_.pop_front();
    return 1;
}

bool NodeLink::QueryName(const NodeAddress& node, std::string* name, std::string* error)
{
    NodeLink link(node);
    return link.Open(name, error);
}

} // namespace ka::lumo
