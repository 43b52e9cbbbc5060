#include "common/LibraryItemName.h"

#include <gtest/gtest.h>

namespace {

TEST(LibraryItemNameTest, OnlyPlainFileNamesAreSafe)
{
    struct Case
    {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"Studio", true},       {"New Shadow Map", true}, {"map.v2", true},   {"Ünïcode", true},
        {"", false},            {".", false},             {"..", false},      {"../up", false},
        {".hidden", false},     {"a/b", false},           {"/abs", false},    {"a\\b", false},
        {"line\nbreak", false}, {"tab\tname", false},     {"del\x7f", false},   {"  ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ka::IsSafeLibraryItemName(QString::fromUtf8(c.name)), c.safe) << c.name;
    // Names that callers escape into file names: only blanks and control characters are refused.
    const Case printable[] = {{"a/b", true}, {"..", true}, {"  x", true}, {"", false}, {" \t ", false}, {"a\nb", false}};
    for (const Case& c : printable)
        EXPECT_EQ(ka::IsPrintableItemName(QString::fromUtf8(c.name)), c.safe) << c.name;
}

} // namespace
