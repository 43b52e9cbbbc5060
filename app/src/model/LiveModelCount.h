#pragma once

namespace ka {

/// \brief Counts the models alive; while any exists, the 3D import library's log goes to the
/// program's debug output.
///
/// A member of every ka::Model: each construction (plain, copied or imported) raises the count,
/// each destruction lowers it. The first raise attaches the library's log stream and the last
/// lowering detaches it, both under one process-wide lock, so the stream is never detached while
/// another thread constructs a model. Assignment leaves the count alone.
class LiveModelCount
{
public:
    LiveModelCount();
    LiveModelCount(const LiveModelCount& other);
    LiveModelCount& operator=(const LiveModelCount&) { return *this; }
    ~LiveModelCount();

    /// Models alive now.
    static int Count();
    /// Whether the library's log stream is attached now.
    static bool LogStreamAttached();
};

} // namespace ka
