#include "gl/Version.h"

#include <cstdlib>
#include <tuple>

namespace ka {

Version::Version(uint major, uint minor, uint patch) : m_major(major), m_minor(minor), m_patch(patch) {}

Version::Version(const char* text, int flags)
{
    if (!text)
        return;
    const int wanted = (flags & ThreeNumbers) ? 3 : 2;
    quint32* parts[3] = {&m_major, &m_minor, &m_patch};
    int done = 0;
    char collected[128];
    int length = 0;
    const char* p = text;
    while (*p && (*p < '0' || *p > '9'))
        ++p;
    for (; *p; ++p) {
        if ((flags & StopAtSpace) && *p == ' ')
            break;
        if (*p == '.') {
            collected[length] = '\0';
            *parts[done++] = quint32(std::atoi(collected));
            length = 0;
            if (done == wanted)
                return;
            continue;
        }
        if (length < 127)
            collected[length++] = *p;
    }
    if (done < wanted) {
        collected[length] = '\0';
        *parts[done] = quint32(std::atoi(collected));
    }
}

bool operator==(const Version& a, const Version& b)
{
    return std::tie(a.m_major, a.m_minor, a.m_patch) == std::tie(b.m_major, b.m_minor, b.m_patch);
}

bool operator<(const Version& a, const Version& b)
{
    return std::tie(a.m_major, a.m_minor, a.m_patch) < std::tie(b.m_major, b.m_minor, b.m_patch);
}

} // namespace ka
