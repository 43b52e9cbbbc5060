#pragma once

namespace ka {

/// \brief The process-wide count of models alive, one unit per instance.
///
/// Every ka::Model holds one as a member, so whichever constructor builds the model counts it and
/// the destructor lets it go. While the count is above 0 the import library's log stream stays
/// attached: the instance that raises the count from 0 calls the attach hook, the one that brings
/// it back to 0 the detach hook, both under one process-wide lock, so the stream is attached once
/// and never detached while another thread is constructing a model. The import code installs the
/// hooks; without them only the count is kept.
class LiveModelCount
{
public:
    using Hook = void (*)();

    LiveModelCount();
    LiveModelCount(const LiveModelCount& other);
    /// Assignment moves no model in or out of existence: the count stays.
    LiveModelCount& operator=(const LiveModelCount& other);
    ~LiveModelCount();

    /// Models alive now.
    static int Value();
    /// Installs the functions that attach and detach the import library's log stream (null for
    /// none). When models are alive already the stream is attached at once. The hooks run under
    /// the count's lock: they must not construct or destroy a model.
    static void SetLogStreamHooks(Hook attach, Hook detach);
};

} // namespace ka
