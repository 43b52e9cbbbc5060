#include "raytrace/loader/Platform.h"

#include <cstdlib>
#include <cstring>
#include <glob.h>
#include <unistd.h>

namespace lu {

const char* const kLibrarySuffix = ".so";

std::string ExecutableFolder()
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return std::string();
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        if (path.size() >= 65536)
            return std::string();
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<std::string> FindLibraryFiles(std::string folder)
{
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    // A folder name is a name, not a pattern: "[", "*", "?" and "\" in it are escaped.
    std::string pattern;
    for (char c : folder) {
        if (c == '*' || c == '?' || c == '[' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += "liblumo*";
    pattern += kLibrarySuffix;

    std::vector<std::string> files;
    glob_t found{};
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i)
            files.emplace_back(found.gl_pathv[i]);
    }
    globfree(&found);
    return files;
}

bool ProcessorHasAvx()
{
    const char* forced = std::getenv("LUMO_TEST_NO_AVX");
    if (forced && std::strcmp(forced, "1") == 0)
        return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

} // namespace lu
