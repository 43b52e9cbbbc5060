// How the loader reads library file names, orders the variants and splits its search text.

#include "raytrace/loader/Candidate.h"
#include "raytrace/loader/Loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lu {
namespace {

TEST(LoaderCandidateTest, FileNamesGiveBaseNameAndVariant)
{
    struct Case
    {
        const char* path;
        const char* baseName;
        std::uint32_t variant;
    };
    const Case cases[] = {
        {"/opt/Raytrace/liblumo_avx_debug.so", "liblumo", 3},
        {"/opt/Raytrace/liblumo_debug_avx.so", "liblumo", 3},
        {"liblumoGpu.so", "liblumoGpu", 0},
        {"/a.b/liblumo_debug.so", "liblumo", 2},
        {"/x/liblumo_AVX_Debug.so", "liblumo", 0}, // tokens are case-sensitive
        {"/x/liblumo_sse_avx.so", "liblumo", 1},   // other tokens are ignored
        {"/x/liblumo", "liblumo", 0},              // no '.' to cut
        {"/x/liblumo_avx.1.so", "liblumo", 0},     // cut at the last '.': the token is "avx.1"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Candidate candidate = Candidate::FromPath(c.path);
        EXPECT_EQ(candidate.path, c.path);
        EXPECT_EQ(candidate.baseName, c.baseName);
        EXPECT_EQ(candidate.variant, c.variant);
    }
}

TEST(LoaderCandidateTest, OrderIsBaseNameDescendingThenAvxReleaseGenericReleaseAvxDebugGenericDebug)
{
    std::vector<Candidate> candidates;
    for (const char* path : {"/f/liblumo_debug.so", "/f/liblumo_avx_debug.so", "/f/liblumo.so", "/f/liblumoGpu.so",
                             "/f/liblumo_avx.so", "/g/liblumo.so", "/f/liblumo\xC3\xA9.so"})
        candidates.push_back(Candidate::FromPath(path));
    std::stable_sort(candidates.begin(), candidates.end(), CandidateBefore);
    std::vector<std::string> order;
    for (const Candidate& c : candidates)
        order.push_back(c.path);
    // Bytes compare unsigned: the UTF-8 name sorts above every ASCII one.
    const std::vector<std::string> expected = {"/f/liblumo\xC3\xA9.so", "/f/liblumoGpu.so", "/f/liblumo_avx.so",
                                               "/f/liblumo.so", "/g/liblumo.so", "/f/liblumo_avx_debug.so",
                                               "/f/liblumo_debug.so"};
    EXPECT_EQ(order, expected);
}

TEST(LoaderCandidateTest, SearchTextSkipsEmptyPieces)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {";;/a;;/b/;", {"/a", "/b/"}},
        {"/only", {"/only"}},
        {"", {}},
        {";;;", {}},
        {"/x/../Raytrace;/y", {"/x/../Raytrace", "/y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitLibraryPath(c.text), c.folders);
    }
    EXPECT_TRUE(SplitLibraryPath(nullptr).empty());
}

} // namespace
} // namespace lu
