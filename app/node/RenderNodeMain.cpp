// zuno-render-node: renders the passes of the program's distributed ray tracer on this machine.

#include "raytrace/node/NodeOptions.h"
#include "raytrace/node/NodeServer.h"

#include <csignal>
#include <cstdio>

namespace {
std::atomic<bool> gStop{false};
void Stop(int) { gStop = true; }
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const std::string& a : arguments) {
        if (a == "--help" || a == "-h") {
            std::fputs(ka::lumo::NodeOptions::Usage(), stdout);
            return 0;
        }
    }
    ka::lumo::NodeOptions options;
    std::string error;
    if (!options.Parse(arguments, &error)) {
        std::fprintf(stderr, "zuno-render-node: %s\n%s", error.c_str(), ka::lumo::NodeOptions::Usage());
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // A write past a file-size limit (ulimit -f) fails with EFBIG; the signal would end the node.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    return ka::lumo::NodeServer(options).Run(gStop);
}
