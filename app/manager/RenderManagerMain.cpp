// zuno-render-manager: renders the ray-traced jobs the program leaves in its hot folder.

#include "manager/ManagerStartup.h"

#include <atomic>
#include <csignal>

namespace {
std::atomic<bool> gStop{false};
void Stop(int) { gStop = true; }
} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    // A write past a file-size limit (ulimit -f) fails with EFBIG, which the job reports; the signal
    // would end the manager and every job it holds.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    return ka::RunRenderManager(argc, argv, gStop);
}
