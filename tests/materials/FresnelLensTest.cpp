#include "materials/FresnelLens.h"

#include "materials/FresnelLensImages.h"
#include "model/SingleObjectFile.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Exception.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using ka::FresnelLens;
using ka::testing::MakeTempFolder;
using ka::testing::RunProgram;
using ka::testing::SourceDir;

// The lens file as the independent reader decodes it, one "key=value" line each.
QStringList ReadWithPython(const QString& path, const QStringList& extra = {})
{
    QString output;
    const int code = RunProgram(QStringLiteral("python3"),
                                QStringList{SourceDir() + QStringLiteral("/tests/materials/lens_fields.py"), path} + extra,
                                &output);
    EXPECT_EQ(code, 0) << output.toStdString();
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

FresnelLens SampleLens()
{
    const QVector<QVector<QLineF>> lines = {{QLineF(-20, -10, 20, -10), QLineF(20, -10, 20, 10)},
                                            {},
                                            {QLineF(20, 10, -20, 10), QLineF(-20, 10, -20, -10)}};
    const QImage mask = ka::fresnel::BuildMaskImage(lines, 120);
    ka::FloatImage material;
    QImage display;
    ka::fresnel::BuildNormalImage(mask, 120.0f, 3.0f, -2.0f, &material, &display);
    return FresnelLens(QStringLiteral("Sample"), display, mask, material, lines, 120.3f, 1.1f, -2.7f, 40.0f, 20.0f);
}

TEST(FresnelLens, DefaultRecordWritesEmptyOutlineAndNullPictures)
{
    const QString path = MakeTempFolder() + QStringLiteral("/default.lns");
    ka::SaveSingleObject(path, FresnelLens(), {}, 4);
    const QStringList fields = ReadWithPython(path);
    EXPECT_EQ(fields.value(0), QStringLiteral("keys=name displayImage maskImage materialImage lineData lensDegrees "
                                              "xCentreOffset yCentreOffset width height"));
    EXPECT_TRUE(fields.contains(QStringLiteral("lineData=0"))) << fields.join('|').toStdString();
    EXPECT_TRUE(fields.contains(QStringLiteral("materialImage=null")));
    EXPECT_TRUE(fields.contains(QStringLiteral("lensDegrees=180")));
    FresnelLens back;
    back.name.clear();
    ka::LoadSingleObject(path, back);
    EXPECT_EQ(back.name, QStringLiteral("New Lens"));
    EXPECT_TRUE(back.displayImage.isNull() && back.maskImage.isNull() && back.materialImage.IsNull());
}

TEST(FresnelLens, RoundTripKeepsEveryFieldAndTheFloatBlockDecodesWithZlib)
{
    const FresnelLens lens = SampleLens();
    const QString path = MakeTempFolder() + QStringLiteral("/sample.lns");
    ka::SaveSingleObject(path, lens, {}, 4);
    FresnelLens back;
    ka::LoadSingleObject(path, back);
    EXPECT_EQ(back.name, lens.name);
    EXPECT_EQ(back.lineData, lens.lineData) << "the empty middle edge keeps its place";
    EXPECT_EQ(back.lineData.size(), 3);
    EXPECT_EQ(back.lensDegrees, 120.3f) << "single precision survives its double form";
    EXPECT_EQ(back.xCentreOffset, 1.1f);
    EXPECT_EQ(back.yCentreOffset, -2.7f);
    EXPECT_EQ(back.width, 40.0f);
    EXPECT_EQ(back.height, 20.0f);
    EXPECT_TRUE(back.displayImage == lens.displayImage);
    EXPECT_TRUE(back.maskImage == lens.maskImage);
    ASSERT_EQ(back.materialImage.Size(), lens.materialImage.Size());
    EXPECT_EQ(0, memcmp(back.materialImage.ConstBits(), lens.materialImage.ConstBits(),
                        size_t(lens.materialImage.Width()) * lens.materialImage.Height() * 2 * sizeof(float)));

    const QStringList fields = ReadWithPython(path, {QStringLiteral("30"), QStringLiteral("70")});
    EXPECT_TRUE(fields.contains(QStringLiteral("materialImage=2 120 120 1"))) << fields.join('|').toStdString();
    const float* p = lens.materialImage.ConstPixel(30, 70);
    EXPECT_TRUE(fields.contains(QStringLiteral("materialPixel=%1 %2").arg(p[0], 0, 'g', 6).arg(p[1], 0, 'g', 6)));
    EXPECT_TRUE(fields.contains(QStringLiteral("lineData=3")));
    EXPECT_TRUE(fields.contains(QStringLiteral("lineData[1]=0 ")) || fields.contains(QStringLiteral("lineData[1]=0")));
    EXPECT_TRUE(fields.contains(QStringLiteral("lineData[0]=2 -20,-10,20,-10;20,-10,20,10")));
}

// A file that holds only some keys: the others keep their defaults.
class NameAndLinesOnly : public ka::Serialise
{
public:
    void Read(ka::DocumentReader&) override {}
    void Write(ka::DocumentWriter& writer) const override
    {
        writer.WriteValue(QStringLiteral("name"), QStringLiteral("Partial"));
        writer.WriteValue(QStringLiteral("lineData"), QVector<QVector<QLineF>>{{QLineF(0, 0, 1, 1)}});
    }
};

TEST(FresnelLens, MissingKeysKeepDefaultsAndDamagedFilesThrow)
{
    const QString folder = MakeTempFolder();
    ka::SaveSingleObject(folder + QStringLiteral("/partial.lns"), NameAndLinesOnly(), {}, 4);
    FresnelLens partial;
    ka::LoadSingleObject(folder + QStringLiteral("/partial.lns"), partial);
    EXPECT_EQ(partial.name, QStringLiteral("Partial"));
    EXPECT_EQ(partial.lineData.size(), 1);
    EXPECT_EQ(partial.lensDegrees, 180.0f);
    EXPECT_EQ(partial.xCentreOffset, 0.0f);
    EXPECT_EQ(partial.width, 0.0f);

    const QString whole = folder + QStringLiteral("/whole.lns");
    ka::SaveSingleObject(whole, SampleLens(), {}, 4);
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    for (const int keep : {int(bytes.size()) / 2, 12, 3}) {
        const QString cut = folder + QStringLiteral("/cut%1.lns").arg(keep);
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(keep));
        out.close();
        FresnelLens damaged;
        EXPECT_THROW(ka::LoadSingleObject(cut, damaged), ka::Exception) << keep;
    }
}

} // namespace
