#include "support/FileSizeLimit.h"

#include <csignal>

namespace ka::testing {

FileSizeLimit::FileSizeLimit(long long bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_previous);
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_previous;
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}

DefaultFileSizeSignal::DefaultFileSizeSignal()
{
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGXFSZ, &standard, &m_previous);
}

DefaultFileSizeSignal::~DefaultFileSizeSignal()
{
    sigaction(SIGXFSZ, &m_previous, nullptr);
}

} // namespace ka::testing
