#include "ArchiveTestRecord.h"
#include "model/core/ArchiveTestUtil.h"

#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"
#include "model/UVDataWriter.h"
#include "model/Model.h"
#include "model/core/ThreadObserver.h"
#include "support/FileSizeLimit.h"
#include "support/HostileInput.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>
#include <functional>
#include <cmath>
#include <thread>

namespace {

using namespace ka::testing;

QImage SofArgb(const QImage& i)
{
    return i.convertToFormat(QImage::Format_ARGB32);
}

// Mean absolute difference per channel of two images of the same size (JPEG is lossy).
double SofMeanDifference(const QImage& a, const QImage& b)
{
    const QImage x = SofArgb(a), y = SofArgb(b);
    double sum = 0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

void ExpectSameAllKinds(const AllKinds& a, const AllKinds& b)
{
    EXPECT_EQ(a.meta, b.meta);
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.i8, b.i8);
    EXPECT_EQ(a.u8, b.u8);
    EXPECT_EQ(a.i16, b.i16);
    EXPECT_EQ(a.u16, b.u16);
    EXPECT_EQ(a.i32, b.i32);
    EXPECT_EQ(a.u32, b.u32);
    EXPECT_EQ(a.i64, b.i64);
    EXPECT_EQ(a.u64, b.u64);
    EXPECT_EQ(a.real, b.real);
    EXPECT_EQ(a.single, b.single); // exactly: stored as the double of the float
    EXPECT_EQ(a.shade, b.shade);
    EXPECT_EQ(a.text, b.text);
    EXPECT_TRUE(b.nullText.isNull());
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.point, b.point);
    EXPECT_EQ(a.rect, b.rect);
    EXPECT_EQ(a.line, b.line);
    EXPECT_EQ(a.v2, b.v2);
    EXPECT_EQ(a.v3, b.v3);
    EXPECT_EQ(a.matrix, b.matrix);
    EXPECT_EQ(a.icon.availableSizes(), b.icon.availableSizes());
    EXPECT_EQ(SofArgb(a.icon.pixmap(32).toImage()), SofArgb(b.icon.pixmap(32).toImage()));
    EXPECT_EQ(SofArgb(a.picture), SofArgb(b.picture));
    ASSERT_EQ(a.jpeg.size(), b.jpeg.size());
    EXPECT_LT(SofMeanDifference(a.jpeg, b.jpeg), 6.0);
    EXPECT_TRUE(b.nullJpeg.isNull());
    ASSERT_EQ(a.jpegs.size(), b.jpegs.size());
    for (int i = 0; i < a.jpegs.size(); ++i)
        EXPECT_EQ(a.jpegs[i].size(), b.jpegs[i].size()) << i;
    EXPECT_EQ(a.raw, b.raw);
    EXPECT_TRUE(SameFloatImage(a.hdr, b.hdr));
    ASSERT_EQ(a.hdrs.size(), b.hdrs.size());
    for (int i = 0; i < a.hdrs.size(); ++i)
        EXPECT_TRUE(SameFloatImage(a.hdrs[i], b.hdrs[i])) << i;
    EXPECT_EQ(a.leaf, b.leaf);
    EXPECT_EQ(a.ints, b.ints);
    EXPECT_EQ(a.uints, b.uints);
    EXPECT_EQ(a.floats, b.floats);
    EXPECT_EQ(a.texts, b.texts);
    EXPECT_TRUE(b.texts.size() == 3 && b.texts[1].isNull() && !b.texts[2].isNull());
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.intLists, b.intLists);
    EXPECT_EQ(a.uintLists, b.uintLists);
    EXPECT_EQ(a.lineLists, b.lineLists);
    EXPECT_EQ(a.sets, b.sets);
    EXPECT_EQ(a.colours, b.colours);
    EXPECT_EQ(a.intMap, b.intMap);
    EXPECT_EQ(a.leaves, b.leaves);
    ASSERT_EQ(a.leafPointers.size(), b.leafPointers.size());
    for (int i = 0; i < a.leafPointers.size(); ++i)
        EXPECT_EQ(*a.leafPointers[i], *b.leafPointers[i]) << i;
}

QStringList AllKindsKeys()
{
    QStringList keys = {QStringLiteral("number"), QStringLiteral("name"), QStringLiteral("jpeg"),
                        QStringLiteral("nullJpeg"), QStringLiteral("jpegs"), QStringLiteral("raw")};
    AllKinds probe;
    AllKinds::Visit(probe, [&keys](const char* key, auto&) { keys << QString::fromLatin1(key); });
    return keys;
}

class SingleObjectFileTest : public ::testing::Test
{
protected:
    QString folder = MakeTempFolder(QStringLiteral("single"));
    QString Path(const QString& name) const { return folder + QLatin1Char('/') + name; }
    QStringList Leftovers() const
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        return names;
    }
};

TEST_F(SingleObjectFileTest, EveryValueKindRoundTripsAtBothVersionsInAnyKeyOrder)
{
    AllKinds original;
    original.Fill();
    for (int version : {2, 4}) {
        const QString path = Path(QStringLiteral("every-kind-v%1.zun").arg(version));
        ka::SaveSingleObject(path, original, {}, version);
        for (bool reversed : {false, true}) {
            AllKinds loaded;
            loaded.readReversed = reversed;
            EXPECT_TRUE(ka::LoadSingleObject(path, loaded));
            SCOPED_TRACE(QStringLiteral("version %1 reversed %2").arg(version).arg(reversed).toStdString());
            ExpectSameAllKinds(original, loaded);
        }
    }
    EXPECT_EQ(Leftovers().size(), 2); // the two files and no temporary ones
}

TEST_F(SingleObjectFileTest, IndependentToolsAgreeWithTheBytes)
{
    if (!HaveTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is missing";
    AllKinds original;
    original.Fill();
    for (int version : {4, 2}) {
        const QString path = Path(QStringLiteral("walk-v%1.zun").arg(version));
        ka::SaveSingleObject(path, original, {}, version);
        QString output;
        const int rc = RunProgram(QStringLiteral("python3"),
                                  QStringList{SourceDir() + QStringLiteral("/tests/model/archive_walk.py"), path} + AllKindsKeys(),
                                  &output);
        ASSERT_EQ(rc, 0) << output.toStdString();
        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_TRUE(lines.contains(QStringLiteral("i32=-2000000000"))) << output.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("real=3.141592653589793"))) << output.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("float=%1").arg(QString::number(double(0.1f), 'g', 17))))
            << output.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("text=") + original.text)) << output.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("ints=3,-1,0,2147483647"))) << output.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("leaves.count=3"))) << output.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("raw.count=300"))) << output.toStdString();
    }

    // The stream-form payload, from byte 8 on, is exactly one zlib stream for a standard tool.
    if (!HaveTool(QStringLiteral("zlib-flate")))
        GTEST_SKIP() << "zlib-flate is missing";
    const QByteArray file = ReadFileBytes(Path(QStringLiteral("walk-v4.zun")));
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("payload.z")), file.mid(8)));
    QString output;
    ASSERT_EQ(RunProgram(QStringLiteral("sh"),
                         {QStringLiteral("-c"), QStringLiteral("zlib-flate -uncompress < '%1' > '%2'")
                                                    .arg(Path(QStringLiteral("payload.z")), Path(QStringLiteral("payload")))},
                         &output),
              0)
        << output.toStdString();
    const QByteArray payload = ReadFileBytes(Path(QStringLiteral("payload")));
    EXPECT_EQ(payload, PayloadOf(file));
    EXPECT_EQ(ReadBe32(payload, 0), ka::HashString(QStringLiteral("labelEdge")));
    EXPECT_EQ(int(ReadBe32(payload, 4)), payload.size() - 8);
}

TEST_F(SingleObjectFileTest, FailuresGiveTheirMessagesAndLeaveTargetsUntouched)
{
    AllKinds record;
    record.Fill();
    const QString good = Path(QStringLiteral("good.mat"));
    ka::SaveSingleObject(good, record);
    const QByteArray bytes = ReadFileBytes(good);

    const QString truncated = Path(QStringLiteral("truncated.mat"));
    WriteFileBytes(truncated, bytes.left(bytes.size() / 2));
    const QString foreign = Path(QStringLiteral("foreign.mat"));
    WriteFileBytes(foreign, QByteArray("\x89PNG\r\n\x1a\n not an archive", 24));
    const QString missing = Path(QStringLiteral("missing.mat"));

    struct Case
    {
        QString path;
        QString message;
    };
    const Case cases[] = {
        {truncated, QStringLiteral("Read past end reading file %1").arg(truncated)},
        {foreign, QStringLiteral("Not a valid file %1").arg(foreign)},
        {missing, QStringLiteral("Unable to read from %1").arg(missing)},
        {folder, QStringLiteral("Unable to read %1").arg(folder)},
    };
    for (const Case& c : cases) {
        AllKinds loaded;
        try {
            ka::LoadSingleObject(c.path, loaded);
            ADD_FAILURE() << "loaded " << c.path.toStdString();
        } catch (const ka::Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.Code(), 0);
        }
    }

    // A read-only target is refused, also for a user the system would let write it.
    const QString locked = Path(QStringLiteral("locked.mat"));
    ka::SaveSingleObject(locked, record);
    const QByteArray before = ReadFileBytes(locked);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    AllKinds other;
    try {
        ka::SaveSingleObject(locked, other);
        ADD_FAILURE() << "wrote over a read-only file";
    } catch (const ka::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to write to %1").arg(locked));
    }
    EXPECT_EQ(ReadFileBytes(locked), before);
    EXPECT_THROW(ka::SaveSingleObject(folder, other), ka::Exception);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A file that cannot grow as large as the save needs (the last buffered bytes are the ones
    // refused): the limit said as the reason, the older file whole, and no new file left beside it.
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files);
    try {
        const FileSizeLimit full(bytes.size() / 2);
        ka::SaveSingleObject(good, record);
        ADD_FAILURE() << "a save to a full disk succeeded";
    } catch (const ka::Exception& e) {
        EXPECT_EQ(e.Message(), good + QStringLiteral(" cannot be written: it would grow past the largest file this system "
                                                     "allows."))
            << e.Message().toStdString();
    }
    EXPECT_EQ(ReadFileBytes(good), bytes);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), filesBefore);
}

TEST_F(SingleObjectFileTest, FileWithoutTheRecordLeavesItAsItWas)
{
    const QString path = Path(QStringLiteral("empty.zun"));
    WriteFileBytes(path, ArchiveBytes(Field(QStringLiteral("labelEdge"), {})));
    Leaf leaf(5, QStringLiteral("kept"));
    EXPECT_TRUE(ka::LoadSingleObject(path, leaf));
    EXPECT_EQ(leaf, Leaf(5, QStringLiteral("kept")));
}

// A record whose Write or Read pauses half-way until the other thread has cancelled.
struct PausingRecord : public ka::Serialise
{
    std::atomic<bool>* reached = nullptr;
    std::atomic<bool>* cancelled = nullptr;
    bool pauseAtEnd = false;
    qint32 a = 1, b = 2;

    void Pause() const
    {
        reached->store(true);
        while (!cancelled->load())
            std::this_thread::yield();
    }
    void Write(ka::DocumentWriter& w) const override
    {
        w.WriteValue(QStringLiteral("a"), a);
        if (!pauseAtEnd)
            Pause();
        w.WriteValue(QStringLiteral("b"), b);
        if (pauseAtEnd)
            Pause(); // after the last field: only Close is left
    }
    void Read(ka::DocumentReader& r) override
    {
        r.ReadValue(QStringLiteral("a"), a);
        Pause();
        r.ReadValue(QStringLiteral("b"), b);
    }
};

// Runs work (a save or load of record) on another thread, cancels it the way the progress
// window's Cancel does once the record has paused half-way, and returns how it failed.
std::pair<QString, int> RunAndCancel(PausingRecord& record, const std::function<void()>& work)
{
    std::atomic<bool> reached{false}, cancelled{false};
    record.reached = &reached;
    record.cancelled = &cancelled;
    std::pair<QString, int> failure{QString(), -1};
    const quint64 operation = ka::ThreadObserverRegistry::NewOperation();
    std::thread worker([&]() {
        const ka::ObserverOperationScope scope(operation);
        try {
            work();
        } catch (const ka::Exception& e) {
            failure = {e.Message(), e.Code()};
        }
    });
    while (!reached.load())
        std::this_thread::yield();
    ka::ThreadObserverRegistry::Instance().AbortOperation(operation);
    cancelled.store(true);
    worker.join();
    return failure;
}

TEST_F(SingleObjectFileTest, CancelFromAnotherThreadStopsSavesAndLoads)
{
    const QString path = Path(QStringLiteral("project.zun"));
    ka::SaveSingleObject(path, Leaf(1, QStringLiteral("the old project")));
    const QByteArray before = ReadFileBytes(path);

    // Cancelled between fields, and after the last field with only Close left to run.
    for (bool atEnd : {false, true}) {
        PausingRecord record;
        record.pauseAtEnd = atEnd;
        const auto failure = RunAndCancel(record, [&]() { ka::SaveSingleObject(path, record); });
        EXPECT_EQ(failure.first, QStringLiteral("Write aborted")) << atEnd;
        EXPECT_EQ(failure.second, 1) << atEnd;
        EXPECT_EQ(ReadFileBytes(path), before) << atEnd;
        EXPECT_EQ(Leftovers(), QStringList{QStringLiteral("project.zun")}) << atEnd;
    }

    const QString pausing = Path(QStringLiteral("pausing.zun"));
    WriteFileBytes(pausing, SingleObjectBytes(Field(QStringLiteral("a"), Be32(4)) + Field(QStringLiteral("b"), Be32(5))));
    PausingRecord record;
    const auto failure = RunAndCancel(record, [&]() { ka::LoadSingleObject(pausing, record); });
    EXPECT_EQ(failure.first, QStringLiteral("Write aborted")); // a cancel comes back as it is, not as a damaged file
    EXPECT_EQ(failure.second, 2);
    EXPECT_EQ(record.a, 4);
    EXPECT_EQ(record.b, 2); // the field after the cancel was not read
}

TEST_F(SingleObjectFileTest, MetadataLoadsFromTheStartOfLargeFiles)
{
    AllKinds large;
    large.Fill();
    QRandomGenerator rng(7);
    large.raw.resize(6 * 1024 * 1024);
    rng.fillRange(reinterpret_cast<quint32*>(large.raw.data()), large.raw.size() / 4);
    const QString path = Path(QStringLiteral("large.mdl"));
    ka::SaveSingleObject(path, large);

    Leaf meta;
    EXPECT_TRUE(ka::LoadMetaData(path, meta));
    EXPECT_EQ(meta, large.meta);

    // A metadata record larger than the first 50000 bytes still loads in full.
    AllKinds bigMeta;
    bigMeta.meta.name = QString(120000, QLatin1Char('m'));
    const QString bigPath = Path(QStringLiteral("big-meta.mdl"));
    for (int version : {4, 2}) {
        ka::SaveSingleObject(bigPath, bigMeta, {}, version);
        Leaf read;
        EXPECT_TRUE(ka::LoadMetaData(bigPath, read));
        EXPECT_EQ(read.name.size(), 120000) << version;
    }
}

TEST_F(SingleObjectFileTest, PayloadsPastTheirKindOrRatioAreRefusedBeforeAnyIsWritten)
{
    QString failure;
    const QString fixtures =
        MakeScriptFixtures(SourceDir() + QStringLiteral("/tests/model/hostile_archives.py"), QStringLiteral("hostile"), &failure);
    ASSERT_FALSE(fixtures.isEmpty()) << failure.toStdString();
    // The payload spool goes to a folder of its own, so what it leaves behind shows as well.
    const QString spool = MakeTempFolder(QStringLiteral("spool"));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", spool.toLocal8Bit());
    struct Case
    {
        const char* file;
        const char* message; // empty: the file loads
        int uvs;
    };
    const Case cases[] = {
        {"project.zun", "Read corrupt data: the file says it holds 4096.0 MB, more than a file of its kind and size can", 0},
        {"uv.uvw", "Read corrupt data: the file says it holds 3318.8 MB, more than a file of its kind and size can (64.0 MB)", 0},
        {"other.uvw", "File read error, mismatch hashes", 0},
        {"small.uvw", "", 3},
    };
    for (const Case& c : cases) {
        const QString path = fixtures + QLatin1Char('/') + QLatin1String(c.file);
        const qint64 before = WrittenBytes();
        ASSERT_GE(before, 0);
        ka::UVDataWriter record;
        QString message;
        try {
            ka::LoadSingleObject(path, record);
        } catch (const ka::Exception& e) {
            message = e.Message();
        }
        const qint64 written = WrittenBytes() - before;
        if (*c.message) {
            EXPECT_TRUE(message.startsWith(QLatin1String(c.message))) << c.file << ": " << message.toStdString();
            EXPECT_TRUE(message.endsWith(QStringLiteral(" reading file ") + path)) << message.toStdString();
        } else {
            EXPECT_EQ(message, QString()) << c.file;
        }
        EXPECT_EQ(record.UVs().size(), c.uvs) << c.file;
        EXPECT_LT(written, qint64(64) << 20) << c.file;
        EXPECT_TRUE(QDir(spool).isEmpty()) << c.file;
    }
    qputenv("TMPDIR", oldTemp);
}

// Lists of more records than their bytes can hold, and fields nested past the deepest any record
// reads (a million of them in 2.1 MB), are refused with the reason before any record is made.
TEST_F(SingleObjectFileTest, ListsPastTheirBytesAndFieldsNestedPastTheLimitAreRefused)
{
    QString failure;
    const QString fixtures =
        MakeScriptFixtures(SourceDir() + QStringLiteral("/tests/model/hostile_archives.py"), QStringLiteral("lists"), &failure);
    ASSERT_FALSE(fixtures.isEmpty()) << failure.toStdString();
    const struct
    {
        const char* file;
        const char* message; // its beginning; empty: the file loads
        int meshes;
    } cases[] = {
        {"meshes.mdl", "Read corrupt data: a list says it holds 2000000 values, ", 0},
        {"two.mdl", "", 2},
        {"nested.zun", "Read corrupt data: its fields nest more than 64 deep reading file ", 0},
        {"nested-64.zun", "Read corrupt data: its fields nest more than 64 deep reading file ", 0},
        {"nested-63.zun", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const PrivateTemporaryFolder temporary;
        const QString path = fixtures + QLatin1Char('/') + QLatin1String(c.file);
        QString message;
        int meshes = -1;
        const Cost cost = Measure([&] {
            ka::Model model;
            try {
                ka::LoadSingleObject(path, model);
            } catch (const ka::Exception& e) {
                message = e.Message();
            }
            meshes = model.meshes.size();
        });
        if (*c.message) {
            EXPECT_TRUE(message.startsWith(QLatin1String(c.message))) << message.toStdString();
        } else {
            EXPECT_EQ(message, QString());
            EXPECT_EQ(meshes, c.meshes);
        }
        ExpectHostileInputBounds(cost, QString::fromUtf8(c.file));
        EXPECT_EQ(temporary.Entries(), QString());
    }
}

} // namespace
