/*
 * Checks how ka::Version reads driver texts and orders versions, and how the surface formats
 * follow the GL version requested for the process. The first two tests keep no state. The last one
 * is a fixed sequence, because SetDefaultGLVersion changes process-wide state: no request, then
 * 4.1 core, then a half-set version.
 */
#include "gl/GLFormats.h"
#include "gl/Version.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionTest, ParsesDriverTexts)
{
    struct Case
    {
        const char* text;
        int flags;
        ka::Version expected;
    };
    const Case cases[] = {
        {"2.1 ATI-1.68.20", 1, {2, 1, 0}},
        {"4.1 ATI-1.68.20", 1, {4, 1, 0}},
        {"4.1 NVIDIA-10.4.2 310.41.05f01", 1, {4, 1, 0}},
        {"2.1 INTEL-10.2", 1, {2, 1, 0}},
        {"3.2", 1, {3, 2, 0}},
        {"4.10", 1, {4, 10, 0}},
        {"1.2.3.4", 2, {1, 2, 3}},
        {"1.2.3.4", 0, {1, 2, 0}},
        {"", 1, {0, 0, 0}},
        {"no digits", 1, {0, 0, 0}},
        {"Version 3.2", 1, {3, 2, 0}},
        {"4.5 (Core Profile) Mesa 22.3.6", 1, {4, 5, 0}},
        {"4.5 (Core Profile) Mesa 22.3.6", 3, {4, 5, 0}},
        {"3", 2, {3, 0, 0}},
        {"OpenGL ES 3.2 Mesa", 1, {3, 2, 0}},
    };
    for (const Case& c : cases) {
        const ka::Version v(c.text, c.flags);
        EXPECT_EQ(v, c.expected) << "'" << c.text << "' flags " << c.flags << " gave " << v.Major() << "."
                                 << v.Minor() << "." << v.Patch();
    }
    // A null text is accepted and equals a default Version.
    EXPECT_EQ(ka::Version(nullptr, 1), ka::Version());
}

TEST(VersionTest, ComparesAsTuples)
{
    // Parts compare as numbers, so 3.10 is above 3.2, although it would sort below it as text.
    const ka::Version v320(3, 2, 0), v321(3, 2, 1), v3100(3, 10, 0), v410(4, 1, 0);
    EXPECT_GT(v321, v320);
    EXPECT_GE(v321, v320);
    EXPECT_GT(v3100, v320);
    EXPECT_LT(v320, v410);
    EXPECT_LE(v320, v320);
    EXPECT_NE(v320, v321);
    EXPECT_FALSE(ka::Version("2.1 ATI-1.68.20", 1) >= v320);
    // The major number decides first, so minor 10 against 20 plays no part.
    EXPECT_FALSE(ka::Version("4.10", 1) < ka::Version(1, 20, 0));
}

TEST(GLFormatsTest, FormatsFollowTheRequestedVersion)
{
    // Nothing requested yet in this process.
    ASSERT_EQ(ka::RequestedGLMajor(), -1);
    QSurfaceFormat plain = ka::SurfaceFormat(false);
    EXPECT_EQ(plain.samples(), 0);
    EXPECT_EQ(plain.stencilBufferSize(), 0);
    EXPECT_EQ(plain.version(), QSurfaceFormat().version());
    EXPECT_EQ(plain.profile(), QSurfaceFormat::NoProfile);
    EXPECT_EQ(ka::SurfaceFormat(true).stencilBufferSize(), 8);

    ka::SetDefaultGLVersion(4, 1, true);
    EXPECT_EQ(QSurfaceFormat::defaultFormat().majorVersion(), 4);
    EXPECT_EQ(QSurfaceFormat::defaultFormat().minorVersion(), 1);
    EXPECT_EQ(QSurfaceFormat::defaultFormat().profile(), QSurfaceFormat::CoreProfile);
    const QSurfaceFormat requested = ka::SurfaceFormat(true);
    EXPECT_EQ(requested.majorVersion(), 4);
    EXPECT_EQ(requested.minorVersion(), 1);
    EXPECT_EQ(requested.profile(), QSurfaceFormat::CoreProfile);
    const QGLFormat old = ka::GlFormat(true);
    EXPECT_TRUE(old.stencil());
    EXPECT_EQ(old.stencilBufferSize(), 8);
    EXPECT_FALSE(old.sampleBuffers());
    EXPECT_EQ(old.majorVersion(), 4);
    EXPECT_EQ(old.profile(), QGLFormat::CoreProfile);

    // A half-set version counts as not set and leaves the default format alone.
    ka::SetDefaultGLVersion(-1, 2, false);
    // The profile request is gone again, while Qt's default format still holds the 4.1 set
    // earlier.
    EXPECT_EQ(ka::SurfaceFormat(false).profile(), QSurfaceFormat::NoProfile);
    EXPECT_EQ(QSurfaceFormat::defaultFormat().majorVersion(), 4);
}

} // namespace
