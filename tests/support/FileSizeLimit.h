#pragma once

#include <csignal>
#include <sys/resource.h>

namespace ka::testing {

// While it lives, no file of the process may grow past the given size: a write beyond it fails as on
// a full disk (EFBIG, with SIGXFSZ ignored), whatever the user's rights, root's included.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

/// While it lives, SIGXFSZ has its default action in this process, so that a process started
/// meanwhile begins with it there too (an ignored signal stays ignored through exec): whether the
/// child ignores it is then its own code's doing.
class DefaultFileSizeSignal
{
public:
    DefaultFileSizeSignal();
    ~DefaultFileSizeSignal();

    DefaultFileSizeSignal(const DefaultFileSizeSignal&) = delete;
    DefaultFileSizeSignal& operator=(const DefaultFileSizeSignal&) = delete;

private:
    struct sigaction m_previous = {};
};

} // namespace ka::testing
