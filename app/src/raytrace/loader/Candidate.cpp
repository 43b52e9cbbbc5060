#include "raytrace/loader/Candidate.h"

namespace lu {

Candidate Candidate::FromPath(const std::string& path)
{
    Candidate candidate;
    candidate.path = path;
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);

    std::size_t start = 0;
    std::size_t end = name.find('_');
    candidate.baseName = name.substr(0, end);
    while (end != std::string::npos) {
        start = end + 1;
        end = name.find('_', start);
        const std::string token = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (token == "avx")
            candidate.variant |= Avx;
        else if (token == "debug")
            candidate.variant |= Debug;
    }
    return candidate;
}

bool CandidateBefore(const Candidate& a, const Candidate& b)
{
    // std::string compares through char_traits<char>, which orders bytes as unsigned values.
    const int byName = a.baseName.compare(b.baseName);
    if (byName != 0)
        return byName > 0;
    return ((a.variant & 3u) ^ 1u) < ((b.variant & 3u) ^ 1u);
}

} // namespace lu
