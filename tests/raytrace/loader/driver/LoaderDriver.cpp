// Runs the plug-in loader once in a process of its own, for the tests of the library choice: the
// library list is built once per process, and the default folder is the folder of the running
// program, so each test case copies this program into a folder of its own. It carries out its
// arguments in order and prints what the loader said and kept:
//   env:NAME=VALUE   sets an environment variable (before the loader reads it)
//   path:TEXT        lu::SetLibraryPath(TEXT)
//   enum             lu::EnumerateLibraries: "count N", then "lib ID NAME FLAGS loads=N" per library
//   null             lu::EnumerateLibraries(nullptr): "count N"
//   flags:ID         lu::GetLibraryFlags: "flags ID N"
//   keyed:ID         the operations keyed by identifier: "keyed ID answer=.. set=.. cleared=.. device=.."
// Every message reaches stdout as "log SOURCE|TEXT" when it is sent.

#include "raytrace/loader/Loader.h"
#include "raytrace/loader/Messages.h"
#include "raytrace/loader/Wrappers.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void PrintMessage(const char* source, const char* text, void*)
{
    std::printf("log %s|%s\n", source, text);
}

std::string Query(int identifier, const char* query)
{
    char buffer[256] = "";
    if (!lu::GetLibraryParameter(identifier, query, buffer, static_cast<int>(sizeof buffer)))
        return "0";
    return std::string("1:") + buffer;
}

void Keyed(int identifier)
{
    const std::string answer = Query(identifier, "q");
    lu::SetLibraryParameter(identifier, "k", "v");
    const std::string set = Query(identifier, "test:param.k");
    lu::ClearLibraryParameters(identifier);
    const std::string cleared = Query(identifier, "test:param.k");
    const lu::Device device = lu::CreateDevice(identifier, 0, 80);
    std::printf("keyed %d answer=%s set=%s cleared=%s device=%s\n", identifier, answer.c_str(), set.c_str(),
                cleared.c_str(), device.IsEmpty() ? "empty" : "made");
    lu::DeviceRelease(device);
}

void Enumerate()
{
    const int count = lu::EnumerateLibraries(nullptr);
    std::vector<lu::LibraryInfo> libraries(static_cast<std::size_t>(count));
    std::printf("count %d\n", lu::EnumerateLibraries(libraries.data()));
    for (const lu::LibraryInfo& library : libraries)
        std::printf("lib %d %s %d loads=%s\n", library.identifier, library.name, library.flags,
                    Query(library.identifier, "test:loads").c_str());
}

} // namespace

int main(int argc, char** argv)
{
    lu::AddMessageFunction(&PrintMessage, nullptr);
    for (int i = 1; i < argc; ++i) {
        const std::string command = argv[i];
        const auto argument = [&](std::size_t prefix) { return command.substr(prefix); };
        if (command.rfind("env:", 0) == 0) {
            const std::string assignment = argument(4);
            const std::size_t equals = assignment.find('=');
            setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
        } else if (command.rfind("path:", 0) == 0) {
            lu::SetLibraryPath(argument(5).c_str());
        } else if (command == "enum") {
            Enumerate();
        } else if (command == "null") {
            std::printf("count %d\n", lu::EnumerateLibraries(nullptr));
        } else if (command.rfind("flags:", 0) == 0) {
            const int identifier = std::atoi(argument(6).c_str());
            std::printf("flags %d %d\n", identifier, lu::GetLibraryFlags(identifier));
        } else if (command.rfind("keyed:", 0) == 0) {
            Keyed(std::atoi(argument(6).c_str()));
        } else {
            std::fprintf(stderr, "unknown command %s\n", command.c_str());
            return 2;
        }
        std::fflush(stdout);
    }
    lu::RemoveMessageFunction(&PrintMessage);
    return 0;
}
