/*
 * Drives the file callbacks given to Assimp through its C interface, on a ten-byte file written
 * with QFile. The checks share one open file, and each relies on the position the previous one
 * left.
 */
#include "model/ImportFileSystem.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <assimp/cfileio.h>

namespace {

TEST(ImportFileSystemTest, OpensReadsAndSeeksThroughQtFiles)
{
    aiFileIO* io = ka::ImportFileSystem();
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io->OpenProc(io, "/nonexistent/folder/model.obj", "rb"), nullptr);

    // The accented letter checks that the callback decodes its path as UTF-8.
    const QString path = ka::testing::MakeTempFolder() + QStringLiteral("/m\u00e9sh.obj");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.close();
    aiFile* f = io->OpenProc(io, path.toUtf8().constData(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FileSizeProc(f), 10u);
    // The offset type is unsigned, so -4 arrives wrapped and must still count back from the end:
    // 10 - 4 = 6.
    EXPECT_EQ(f->SeekProc(f, size_t(-4), aiOrigin_END), aiReturn_SUCCESS);
    EXPECT_EQ(f->TellProc(f), 6u);
    char buffer[4] = {};
    // The result counts items, not bytes.
    EXPECT_EQ(f->ReadProc(f, buffer, 2, 2), 2u);
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("6789"));
    EXPECT_EQ(f->SeekProc(f, 3, aiOrigin_SET), aiReturn_SUCCESS);
    EXPECT_EQ(f->SeekProc(f, 2, aiOrigin_CUR), aiReturn_SUCCESS);
    EXPECT_EQ(f->TellProc(f), 5u);
    EXPECT_EQ(f->SeekProc(f, 0, aiOrigin(7)), aiReturn_FAILURE);
    EXPECT_EQ(f->TellProc(f), 5u);
    // Opened read-only whatever the mode asked.
    EXPECT_EQ(f->WriteProc(f, "x", 1, 1), 0u);
    io->CloseProc(io, f);
}

} // namespace
