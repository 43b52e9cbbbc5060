/*
 * Speaks the wire protocol with one render node over one socket: greeting, scene upload, passes,
 * cancel and results. Open must succeed first; then come Upload, the frame message through Send,
 * and SendPass, whose ranges wait in a list until ReceiveBand has matched all their rows. The link
 * also remembers which scene records the node holds, so that Upload sends just the changes. After
 * a failed send or receive most methods leave the socket open and return a reason, and the caller
 * has to close the link.
 */
#include "raytrace/plugin/distributed/NodeLink.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace ka::lumo {

namespace {
/// A message the node sent instead of the one expected: its error text, or what it was.
std::string Unexpected(const MessageFramer::Message& m)
{
    // The node's text is read up to a limit of 4096; an error message that cannot be read falls
    // through to the plain type number.
    if (m.type == wire::Type::Error) {
        WireReader in(m.payload.data(), m.payload.size());
        try {
            return "the node says: " + in.Text(4096);
        } catch (const WireError&) {
        }
    }
    return "unexpected message of type " + std::to_string(static_cast<int>(m.type));
}

/// The generation a PassResult belongs to (its first field).
std::uint32_t GenerationOf(const MessageFramer::Message& m)
{
    WireReader in(m.payload.data(), m.payload.size());
    return in.U32();
}

// Makes ReceiveCurrent skip every pass result, whatever its frame. It works because
// DistributedDevice never numbers a frame 0.
constexpr std::uint32_t kAnyGeneration = 0;
} // namespace

// Forgets all that belonged to the connection: bytes of a half-read message would spoil the next
// stream, and with held_ empty the next Upload sends the whole scene. Whoever still needs the
// outstanding ranges must copy them first.
void NodeLink::Close()
{
    socket_.Close();
    framer_ = MessageFramer();
    held_.clear();
    outstanding_.clear();
}

// The limits come from the node's greeting, so the answer counts only after Open. Both must hold:
// with 8192 a side and 40000000 pixels, 8192 x 8192 is refused, being 67108864 pixels. The product
// is taken in 64 bits because it can exceed an int.
bool NodeLink::Takes(int width, int height) const
{
    return width <= maxSide_ && height <= maxSide_ &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= maxPixels_;
}

// Connects and exchanges Hello and Welcome. On Busy and Failed the link is closed again and error
// says why; name is set once a complete greeting of the right version was read, so also for a busy
// node.
NodeLink::Opened NodeLink::Open(const std::string& secret, std::string* name, std::string* error,
                                wire::Purpose purpose)
{
    Close();
    socket_ = LumoSocket::Connect(node_.address, node_.port, kConnectMs, error);
    if (!socket_.Valid())
        return Opened::Failed;
    WireWriter hello;
    hello.U32(wire::kMagic);
    hello.U32(wire::kVersion);
    hello.U8(static_cast<std::uint8_t>(purpose));
    hello.Text(secret);
    MessageFramer::Message reply;
    try {
        // A node closes a peer outside its allow list without a word.
        const std::string refused = "the node closed the connection without a greeting: it does not allow this "
                                    "computer (its --allow list)";
        if (!socket_.Send(hello.Frame(wire::Type::Hello))) {
            *error = refused;
        } else {
            // Receive gives 0 when the time ran out, a negative value when the stream ended and a
            // positive one for a message.
            const int got = socket_.Receive(framer_, &reply, kAnswerMs);
            if (got == 0)
                *error = "no greeting within " + std::to_string(kAnswerMs) + " ms";
            else if (got < 0)
                *error = refused;
            else if (reply.type != wire::Type::Welcome)
                *error = Unexpected(reply);
            else {
                WireReader in(reply.payload.data(), reply.payload.size());
                const std::uint32_t version = in.U32();
                // Checked before the other fields are read, as their layout is known for this
                // version alone.
                if (version != wire::kVersion) {
                    *error = "the node speaks protocol version " + std::to_string(version) + ", this program " +
                             std::to_string(wire::kVersion);
                } else {
                    // Kept aside until the greeting has been read to its end, so a malformed one
                    // leaves the caller's name untouched.
                    std::string text = in.Text(wire::kMaxName);
                    const bool served = in.U8() != 0;
                    const std::string busyWith = in.Text(wire::kMaxName);
                    maxSide_ = static_cast<int>(in.U32());
                    maxPixels_ = in.U64();
                    in.End();
                    *name = std::move(text);
                    if (served)
                        return Opened::Served;
                    Close();
                    // A query wants no more than the name, so a busy node has answered it in full.
                    // The result is Served although the link is closed.
                    if (purpose == wire::Purpose::Query)
                        return Opened::Served;
                    *error = "busy with another client (" + busyWith + ")";
                    return Opened::Busy;
                }
            }
        }
    } catch (const WireError& e) {
        *error = e.what();
    }
    // All failures after the connect meet here, with error already set.
    Close();
    return Opened::Failed;
}

// Tells whether an idle link can be used for another frame, without waiting. To be called between
// frames only: it throws away the pass results it finds. Without a socket it returns false and
// leaves error alone.
bool NodeLink::Alive(std::string* error)
{
    if (!socket_.Valid())
        return false;
    // Between frames the node sends nothing but late results of a cancelled frame; anything
    // else, or the end of the stream, means it let the connection go.
    for (;;) {
        MessageFramer::Message m;
        int got = 0;
        try {
            got = socket_.Receive(framer_, &m, 0);
        } catch (const WireError& e) {
            *error = e.what();
            Close();
            return false;
        }
        // Nothing more has arrived and the stream has not ended.
        if (got == 0)
            return true;
        if (got < 0 || m.type != wire::Type::PassResult) {
            *error = got < 0 ? "the node closed the connection" : Unexpected(m);
            Close();
            return false;
        }
    }
}

// Looks for the error message a node may have sent before the connection broke, for about a second
// at most, and returns the fallback if there is none. Other messages read on the way are lost, so
// the link is of no use for passes afterwards.
std::string NodeLink::Reason(const std::string& fallback)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    while (std::chrono::steady_clock::now() < deadline) {
        MessageFramer::Message m;
        int got = 0;
        try {
            // Waits in slices of 200 ms, so a silent connection takes about five turns.
            got = socket_.Receive(framer_, &m, 200);
        } catch (const WireError&) {
            break;
        }
        if (got < 0)
            break;
        if (got > 0 && m.type == wire::Type::Error)
            return Unexpected(m);
    }
    return fallback;
}

// A failure can take about a second, spent in Reason, and does not close the link.
bool NodeLink::Send(const std::vector<unsigned char>& message, std::string* error)
{
    if (socket_.Send(message))
        return true;
    *error = Reason("the connection was lost");
    return false;
}

// Returns 1 with a message, 0 on timeout and a negative value when the connection ended. Messages
// other than pass results come through whatever the generation. A WireError is passed on, and both
// callers catch it.
int NodeLink::ReceiveCurrent(int timeoutMs, std::uint32_t generation, MessageFramer::Message* message)
{
    // Fixed before the loop, so skipped results do not lengthen the wait: with 60000 ms and a late
    // result after 20000, the next wait is 40000.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The time left can be negative by now; 0 still picks up a message that is already there.
        const int got = socket_.Receive(framer_, message, static_cast<int>(std::max<long long>(0, left.count())));
        if (got <= 0)
            return got;
        // A late result of an ended frame is skipped.
        if (message->type == wire::Type::PassResult &&
            (generation == kAnyGeneration || GenerationOf(*message) != generation))
            continue;
        return 1;
    }
}

// Brings the node's scene to the given records: changed ones go out in batches, a commit lists the
// whole scene, and a receipt confirms it. An empty scene is committed every time, since an empty
// held_ also stands for a new connection.
bool NodeLink::Upload(const std::vector<SceneRecord>& records, std::string* error)
{
    auto unchanged = [this](const SceneRecord& r) {
        const auto found = held_.find(r.serial);
        return found != held_.end() && found->second == r.hash;
    };
    // The node holds this very scene (every record, nothing more): the frame needs no upload.
    if (!held_.empty() && held_.size() == records.size() && std::all_of(records.begin(), records.end(), unchanged))
        return true;
    try {
        WireWriter batch;
        std::uint32_t inBatch = 0;
        // Sends the gathered records as one message. Their number comes first but is known only at
        // the end, so the bodies are collected apart. With nothing gathered it sends nothing and
        // succeeds.
        auto flush = [&]() {
            if (inBatch == 0)
                return true;
            WireWriter out;
            out.U32(inBatch);
            out.Raw(batch.Bytes().data(), batch.Bytes().size());
            batch.Bytes().clear();
            inBatch = 0;
            return Send(out.Frame(wire::Type::Upload), error);
        };
        for (const SceneRecord& r : records) {
            if (unchanged(r))
                continue;
            // Texels travel in messages of their own, marked with the record's serial. Earlier
            // records are flushed first and the record itself joins the batch afterwards, so the
            // node gets the texels before the record.
            if (r.texels) {
                if (!flush())
                    return false;
                // The last piece takes what is left: two and a half chunks of texels make three
                // messages.
                for (std::size_t offset = 0; offset < r.texelBytes; offset += wire::kChunk) {
                    WireWriter chunk;
                    chunk.U64(r.serial);
                    chunk.Blob(r.texels + offset, std::min(wire::kChunk, r.texelBytes - offset));
                    if (!Send(chunk.Frame(wire::Type::Texels), error))
                        return false;
                }
            }
            batch.U8(static_cast<std::uint8_t>(r.kind));
            batch.U64(r.serial);
            LumoCodec::WriteBody(r, batch);
            ++inBatch;
            // Tested after the record was added, so a batch may exceed the chunk size by part of
            // its last record.
            if (batch.Bytes().size() >= wire::kChunk && !flush())
                return false;
        }
        if (!flush())
            return false;
        // Lists all serials, unchanged ones too, so the list is the complete scene and not a set
        // of changes.
        WireWriter commit;
        commit.U32(static_cast<std::uint32_t>(records.size()));
        for (const SceneRecord& r : records)
            commit.U64(r.serial);
        if (!Send(commit.Frame(wire::Type::Commit), error))
            return false;
        MessageFramer::Message reply;
        // Results of an earlier frame may still be on their way and are skipped while waiting for
        // the receipt.
        const int got = ReceiveCurrent(60000, kAnyGeneration, &reply);
        if (got <= 0) {
            *error = got == 0 ? "no receipt for the scene within 60 s" : Reason("the connection was lost");
            return false;
        }
        if (reply.type != wire::Type::Uploaded) {
            *error = Unexpected(reply);
            return false;
        }
    } catch (const WireError& e) {
        // A record no message can carry, or a node that broke the protocol.
        *error = e.what();
        return false;
    }
    // Replaced only after the receipt, so held_ does not claim records the node has not confirmed.
    // Serials that left the scene are forgotten and would be sent again.
    held_.clear();
    for (const SceneRecord& r : records)
        held_[r.serial] = r.hash;
    return true;
}

bool NodeLink::SendPass(std::uint32_t generation, const Range& range, std::string* error)
{
    WireWriter out;
    out.U32(generation);
    out.U32(static_cast<std::uint32_t>(range.first));
    out.U32(static_cast<std::uint32_t>(range.count));
    out.U32(static_cast<std::uint32_t>(range.row0));
    out.U32(static_cast<std::uint32_t>(range.rows));
    if (!Send(out.Frame(wire::Type::Pass), error))
        return false;
    generation_ = generation;
    // Added at the end and only after a successful send. ReceiveBand compares results with the
    // front, so the node has to answer passes in the order it got them.
    outstanding_.push_back(range);
    return true;
}

bool NodeLink::SendCancel(std::uint32_t generation, std::string* error)
{
    // Cleared even if the send fails. Results still on their way carry the old generation and are
    // dropped by ReceiveCurrent or Alive.
    outstanding_.clear();
    WireWriter out;
    out.U32(generation);
    return Send(out.Frame(wire::Type::Cancel), error);
}

// Returns 1 with a band, 0 when none came in time and -1 when the link must be given up. The band
// points to the link's own buffer, which the next call overwrites, so it has to be merged before
// that.
int NodeLink::ReceiveBand(int timeoutMs, std::uint32_t generation, int width, Band* band, std::string* error)
{
    MessageFramer::Message m;
    int got = 0;
    try {
        got = ReceiveCurrent(timeoutMs, generation, &m);
    } catch (const WireError& e) {
        *error = e.what();
        return -1;
    }
    if (got <= 0) {
        if (got < 0)
            *error = Reason("the connection was lost");
        return got;
    }
    if (m.type != wire::Type::PassResult) {
        *error = Unexpected(m);
        return -1;
    }
    try {
        WireReader in(m.payload.data(), m.payload.size());
        in.U32(); // the generation
        const int first = static_cast<int>(in.U32()), count = static_cast<int>(in.U32());
        const int row0 = static_cast<int>(in.U32()), rows = static_cast<int>(in.U32());
        if (outstanding_.empty()) {
            *error = "a result for a pass it was not given";
            return -1;
        }
        Range& front = outstanding_.front();
        // A pass may come back in several bands, from top to bottom without gaps. For 270 rows
        // from row 540 with 100 done, the next band must start at row 640 and have 1 to 170 rows.
        // This also keeps the caller's pixel indices inside the range it handed out.
        if (first != front.first || count != front.count || row0 != front.row0 + front.rowsDone || rows < 1 ||
            rows > front.rows - front.rowsDone) {
            *error = "a result for a pass it was not given";
            return -1;
        }
        const std::size_t floats = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width) * 3;
        // Three floats of 4 bytes per pixel: 170 rows at width 1920 are 979200 floats, or 3916800
        // bytes. Testing before the resize keeps the buffer from growing beyond what was received.
        if (in.Left() != floats * 4) {
            *error = "a result of the wrong size";
            return -1;
        }
        band_.resize(floats);
        in.Floats(band_.data(), floats);
        // Sums the local ray tracer could not have made (it drops samples that are not finite)
        // are dropped the same way, pixel by pixel.
        for (std::size_t p = 0; p < floats; p += 3)
            if (!(std::isfinite(band_[p]) && std::isfinite(band_[p + 1]) && std::isfinite(band_[p + 2])))
                band_[p] = band_[p + 1] = band_[p + 2] = 0.0f;
        // Counted only once the sums are read, so Drop hands out again exactly the rows that were
        // not delivered.
        front.rowsDone += rows;
        *band = {first, count, row0, rows, front.rowsDone == front.rows, &band_};
        // The range is removed last, because front refers to it until here.
        if (band->passDone)
            outstanding_.pop_front();
    } catch (const WireError& e) {
        *error = e.what();
        return -1;
    }
    return 1;
}

// Uses a link that lives for this call alone, so the device's links are not touched. A busy node
// counts as an answer too.
bool NodeLink::QueryName(const NodeAddress& node, const std::string& secret, std::string* name, std::string* error)
{
    NodeLink link(node);
    return link.Open(secret, name, error, wire::Purpose::Query) == Opened::Served;
}

} // namespace ka::lumo
