#include "raytrace/RendermanInfo.h"

#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

using ka::RendermanInfo;
using ka::testing::MakeTempFolder;
using ka::testing::RunProgram;
using ka::testing::SourceDir;

// A record of the layout before "version", "dpi", "clickCode" and the two flags existed.
class OldJob : public ka::Serialise
{
public:
    void Read(ka::DocumentReader&) override {}
    void Write(ka::DocumentWriter& writer) const override
    {
        writer.WriteValue(QStringLiteral("jobname"), QStringLiteral("Old"));
        writer.WriteValue(QStringLiteral("renderWidth"), qint32(640));
        writer.WriteValue(QStringLiteral("recType"), qint32(3));
    }
};

// Runs the independent reader over a job file.
QStringList ReadFields(const QString& path, const QStringList& arguments, int* exitCode)
{
    QString output;
    *exitCode = RunProgram(QStringLiteral("python3"),
                           QStringList{SourceDir() + QStringLiteral("/tests/raytrace/keyed_fields.py"), path} + arguments,
                           &output);
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

RendermanInfo FullJob()
{
    RendermanInfo job(QStringLiteral("Carton front"), QStringLiteral("/hot/job.zuno"), QStringLiteral("/out/front.png"), 3,
                      4000, 3000, 512, QStringLiteral("share.example"), QStringLiteral("ann"),
                      QStringLiteral("s3cr3t-Pa55"), QStringLiteral("carton"), QStringLiteral("J-17"),
                      QStringLiteral("Acme"), true, false, true, true, QByteArray("icc-bytes", 9));
    job.pitchData = {1.0f, 2.5f};
    job.positionData = {QVector3D(1, 2, 3)};
    job.cameraPreset.name = QStringLiteral("Front");
    job.cameraPreset.yaw = 45.0f;
    job.transparancyMask = QImage(4, 3, QImage::Format_ARGB32);
    job.transparancyMask.fill(qRgba(10, 20, 30, 40));
    job.dpi = 300;
    job.clickCode = QStringLiteral("CC1");
    job.applyPresetFOV = true;
    return job;
}

TEST(RendermanInfoTest, RecordsRoundTripAndOldRecordsReadWithTheirDefaults)
{
    // Default and full records come back equal (the password is never written, so it reads empty).
    for (RendermanInfo written : {RendermanInfo(), FullJob()}) {
        QByteArray bytes;
        ka::SaveSingleObjectToBytes(bytes, written);
        RendermanInfo read;
        ka::LoadSingleObjectFromBytes(bytes, read);
        written.vantryPass.clear();
        EXPECT_EQ(read, written) << written.jobname.toStdString();
    }
    const RendermanInfo full = FullJob();
    EXPECT_EQ(full.samples, 512);
    EXPECT_EQ(full.recType, 1);
    EXPECT_EQ(full.iccProfile, QByteArray("icc-bytes"));

    QByteArray bytes;
    ka::SaveSingleObjectToBytes(bytes, OldJob());
    RendermanInfo old = FullJob();
    ka::LoadSingleObjectFromBytes(bytes, old);
    EXPECT_EQ(old.version, 1);
    EXPECT_EQ(old.dpi, 72u);
    EXPECT_EQ(old.clickCode, QString());
    EXPECT_FALSE(old.hideRearFacingRTElements);
    EXPECT_FALSE(old.applyPresetFOV);
    EXPECT_EQ(old.jobname, QStringLiteral("Old"));
    EXPECT_EQ(old.renderWidth, 640);
    EXPECT_EQ(old.recType, 3);
    // Keys the old record lacks keep what the record held.
    EXPECT_EQ(old.type, 3);
    EXPECT_EQ(old.samples, 512);
}

TEST(RendermanInfoTest, EqualityComparesEveryField)
{
    const RendermanInfo base = FullJob();
    EXPECT_EQ(base, RendermanInfo(base));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RendermanInfo a = base;
    RendermanInfo b = base;
    a.pitchData = {1.0f, nan};
    b.pitchData = {1.0f, nan};
    EXPECT_NE(a, b);
    struct Change
    {
        const char* what;
        void (*apply)(RendermanInfo&);
    };
    const Change changes[] = {
        {"mask pixel", [](RendermanInfo& r) { r.transparancyMask.setPixel(0, 0, qRgba(0, 0, 0, 0)); }},
        {"icc byte", [](RendermanInfo& r) { r.iccProfile[0] = 'X'; }},
        {"preset", [](RendermanInfo& r) { r.cameraPreset.fov = 31.0f; }},
        {"pivot", [](RendermanInfo& r) { r.pivotData.append(QVector3D()); }},
        {"last flag", [](RendermanInfo& r) { r.applyPresetFOV = !r.applyPresetFOV; }},
        {"job id", [](RendermanInfo& r) { r.jobID = QStringLiteral("x"); }},
    };
    for (const Change& change : changes) {
        RendermanInfo changed = base;
        change.apply(changed);
        EXPECT_NE(changed, base) << change.what;
    }
}

TEST(RendermanInfoTest, JobFileHoldsNoPasswordAndIsPrivate)
{
    const QString path = MakeTempFolder(QStringLiteral("nfo")) + QStringLiteral("/job.nfo");
    ka::WriteRendermanJob(path, FullJob());
    // Owner, group and others' bits: 0600.
    EXPECT_EQ(int(QFileInfo(path).permissions() & 0x7077), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    int rc = 0;
    const QStringList lines = ReadFields(path,
                                         {QStringLiteral("--absent"), QStringLiteral("s3cr3t-Pa55"),
                                          QStringLiteral("vantryPass:text"), QStringLiteral("vantryUser:text"),
                                          QStringLiteral("dpi:u32"), QStringLiteral("samples:i32"),
                                          QStringLiteral("transparancyMask:bool"), QStringLiteral("doAlpha:bool")},
                                         &rc);
    EXPECT_EQ(rc, 0) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("vantryPass="))) << lines.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("vantryUser=ann")));
    EXPECT_TRUE(lines.contains(QStringLiteral("dpi=300")));
    EXPECT_TRUE(lines.contains(QStringLiteral("samples=512")));
    EXPECT_TRUE(lines.contains(QStringLiteral("doAlpha=true")));
    RendermanInfo read;
    ka::LoadSingleObject(path, read);
    EXPECT_EQ(read.vantryUser, QStringLiteral("ann"));
    EXPECT_TRUE(read.vantryPass.isEmpty());

    // A job file that cannot be written is an error.
    EXPECT_THROW(ka::WriteRendermanJob(path + QStringLiteral(".missing/job.nfo"), FullJob()), ka::Exception);
}

} // namespace
