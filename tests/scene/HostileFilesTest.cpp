// Small files made to cost gigabytes or minutes, each loaded through the program's own loader: every
// one must end in a clear refusal quickly, with little memory and no temporary file left behind.

#include "SceneTestUtil.h"
#include "support/HostileInput.h"
#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageFiles.h"
#include "model/core/ArchiveFormat.h"
#include "model/core/Exception.h"
#include "model/core/Hash.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "scene/CameraPreset.h"
#include "scene/Environment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

#include <functional>

namespace {

using namespace ka::testing;

QByteArray Be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// One zlib stream of head followed by zeros zero bytes, made in pieces (zlib packs zeros about
// 1000:1, so a gigabyte costs a megabyte).
QByteArray DeflateZeros(const QByteArray& head, qint64 zeros)
{
    // The zeroed structure leaves the allocator pointers null, which makes zlib use its own. Level
    // 1 is the fastest that still compresses, which matters for a gigabyte of input.
    z_stream strm{};
    deflateInit(&strm, 1);
    QByteArray out;
    const QByteArray zeroChunk(1 << 20, '\0');
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    // Runs deflate until it no longer fills the output buffer. A full buffer may mean that more
    // output is waiting, so the loop goes round again; stopping early would lose part of the
    // stream. The cast is needed because the input pointer of zlib is not const here, though
    // deflate only reads from it.
    auto feed = [&](const QByteArray& data, int flush) {
        strm.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        strm.avail_in = uInt(data.size());
        do {
            strm.next_out = reinterpret_cast<Bytef*>(buffer.data());
            strm.avail_out = uInt(buffer.size());
            deflate(&strm, flush);
            out.append(buffer.constData(), buffer.size() - int(strm.avail_out));
        } while (strm.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    // One chunk of a mebibyte is fed again and again, and the last piece is cut to what remains:
    // 2.5 MiB become 1, 1 and 0.5. With no zeros the loop does not run, and the result is simply
    // head compressed.
    for (qint64 left = zeros; left > 0; left -= zeroChunk.size())
        feed(left >= zeroChunk.size() ? zeroChunk : zeroChunk.left(int(left)), Z_NO_FLUSH);
    // Finishing with no further input writes out what zlib still holds, and then the checksum.
    feed(QByteArray(), Z_FINISH);
    deflateEnd(&strm);
    return out;
}

// An archive of the stream form around a payload already deflated.
QByteArray ArchiveOf(const QByteArray& deflatedPayload)
{
    // The magic number and the version stand in front uncompressed, both big-endian; only what
    // follows is deflated.
    return Be32(ka::archive::kMagic) + Be32(ka::archive::kStreamVersion) + deflatedPayload;
}

// A Radiance HDR header claiming width × height pixels, and a few bytes of pixels.
QByteArray HdrHeader(int width, int height)
{
    // The size line of this format gives the height before the width. The 40 bytes after it are
    // far too few for the claimed size, so only the header makes the file look large.
    return QByteArray("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1.0\n\n-Y ") + QByteArray::number(height)
           + " +X " + QByteArray::number(width) + "\n" + QByteArray(40, '\x7f');
}

// An OpenEXR header (one half channel, no compression) claiming width × height pixels, and a few
// bytes of an offset table.
QByteArray ExrHeader(int width, int height)
{
    // The length is passed because the literal contains zero bytes, at which a plain C string
    // would end.
    QByteArray bytes("\x76\x2f\x31\x01\x02\x00\x00\x00", 8);
    auto le32 = [](qint32 value) {
        QByteArray b(4, '\0');
        qToLittleEndian(value, b.data());
        return b;
    };
    // An attribute is its name and its type, each ended by a zero byte, then the length of the
    // value in little-endian, then the value.
    auto attribute = [&bytes, &le32](const char* name, const char* type, const QByteArray& value) {
        bytes += QByteArray(name) + '\0' + QByteArray(type) + '\0' + le32(value.size()) + value;
    };
    // The corners are inclusive, so a width of 20000 is written as 19999.
    const QByteArray box = le32(0) + le32(0) + le32(width - 1) + le32(height - 1);
    // One channel entry: its name, pixel type 1 for half, four bytes for the linear flag and
    // padding, and a sampling of 1 both ways. The last zero byte is an empty name that ends the
    // list, which makes 19 bytes.
    attribute("channels", "chlist", QByteArray("Y\0", 2) + le32(1) + le32(0) + le32(1) + le32(1) + QByteArray(1, '\0'));
    attribute("compression", "compression", QByteArray(1, '\0'));
    attribute("dataWindow", "box2i", box);
    attribute("displayWindow", "box2i", box);
    attribute("lineOrder", "lineOrder", QByteArray(1, '\0'));
    float one = 1.0f;
    attribute("pixelAspectRatio", "float", QByteArray(reinterpret_cast<const char*>(&one), 4));
    attribute("screenWindowCenter", "v2f", QByteArray(8, '\0'));
    attribute("screenWindowWidth", "float", QByteArray(reinterpret_cast<const char*>(&one), 4));
    // An empty attribute name ends the header.
    bytes += '\0';
    // Zeros fill the file up to the next multiple of 4096 bytes and stand where the offset table
    // would be.
    return bytes + QByteArray(4096 - bytes.size() % 4096, '\0');
}

// An environment file holding only a source image of the given (already packed) bytes.
QString EnvironmentWithSource(const QByteArray& packed, qint32 type)
{
    // Without specular levels in the file there is nothing to rebuild a source from, so the
    // outcome rests on the packed bytes alone.
    return SaveWrittenFile([packed, type](ka::DocumentWriter& writer) {
        writer.WriteRawBytes(QStringLiteral("sourceimage"),
                             QVector<unsigned char>(reinterpret_cast<const unsigned char*>(packed.constData()),
                                                    reinterpret_cast<const unsigned char*>(packed.constData()) + packed.size()));
        writer.WriteValue(QStringLiteral("sourceimagetype"), type);
    });
}

QByteArray Deflated(const QByteArray& bytes)
{
    return DeflateZeros(bytes, 0);
}

// One row of the table below. Making the file and loading it are separate functions, so that the
// test can measure the loading alone.
struct HostileCase
{
    const char* name;
    std::function<QString()> file;
    // Loads the file and says how the loader refused it: the message of its ka::Exception, or its
    // result code.
    std::function<QString(const QString&)> load;
    // A part of the expected text, in UTF-8. It has to occur in the outcome, not equal it.
    const char* refusal;
};

QString LoadMessage(const std::function<void()>& load)
{
    // Only the program's own exception counts as a refusal; another type passes through and fails
    // the test. A file that loads gives "loaded", which matches none of the expected texts.
    try {
        load();
    } catch (const ka::Exception& e) {
        return e.Message();
    }
    return QStringLiteral("loaded");
}

template <typename T>
std::function<QString(const QString&)> LoadRecord()
{
    return [](const QString& path) {
        return LoadMessage([&path] {
            T record;
            ka::LoadSingleObject(path, record);
        });
    };
}

QString LoadImageResults(const QString& path)
{
    ka::FloatImage floats;
    QImage image;
    // The same file goes through the loader for float images and the one for ordinary images, and
    // both result codes must match.
    return QStringLiteral("results %1 %2").arg(ka::LoadImageFile(path, floats)).arg(ka::LoadImageFile(path, image));
}

// A payload starts with the hash of its root's name and then the root's size. The handmade
// archives need this hash to get past the start.
const quint32 kRootHash = ka::HashString(QStringLiteral("labelEdge"));

TEST(HostileFilesTest, EachIsRefusedQuicklyWithLittleMemoryAndNoTemporaryFile)
{
    // The claims are far larger than the files: 20000 × 20000 pixels as three floats each would
    // take 4.8 GB. The archives lie in two ways. In one the root claims 100 bytes while the stream
    // goes on for 512 MiB; in the other the root claims a full gibibyte and the stream delivers
    // it, all zeros.
    const std::vector<HostileCase> cases = {
        {"a Radiance HDR file claiming 20000 x 20000 pixels",
         [] { return WriteTempFile(QStringLiteral("huge.hdr"), HdrHeader(20000, 20000)); }, LoadImageResults,
         "results 5 5"},
        {"an OpenEXR file claiming 20000 x 20000 pixels",
         [] { return WriteTempFile(QStringLiteral("huge.exr"), ExrHeader(20000, 20000)); }, LoadImageResults,
         "results 5 5"},
        {"an environment whose source image is such a header",
         [] { return EnvironmentWithSource(Deflated(HdrHeader(20000, 20000)), 0); }, LoadRecord<ka::Environment>(),
         "larger than 8192 × 4096 pixels"},
        {"an environment whose packed source image is a zlib bomb",
         [] { return EnvironmentWithSource(DeflateZeros(QByteArray(), 700LL << 20), 1); },
         LoadRecord<ka::Environment>(), "Read corrupt data"},
        {"an archive whose payload inflates far past its root",
         [] { return WriteTempFile(QStringLiteral("endless.icp"), ArchiveOf(DeflateZeros(Be32(kRootHash) + Be32(100), 512LL << 20))); },
         LoadRecord<ka::CameraPreset>(), "Read corrupt data"},
        {"a model whose root is a gigabyte of zero child headers",
         [] { return WriteTempFile(QStringLiteral("zeros.mdl"), ArchiveOf(DeflateZeros(Be32(kRootHash) + Be32(1u << 30), 1LL << 30))); },
         LoadRecord<ka::Model>(), "Read corrupt data"},
        {"a camera preset with a flipped byte in its compressed payload",
         [] {
             ka::CameraPreset preset;
             // The long name gives the compressed payload enough length for the changed byte to
             // fall within it.
             preset.name = QString(QLatin1Char('n')).repeated(40) + QStringLiteral("Preset with a name long enough");
             QFile file(SaveRecordFile(preset));
             EXPECT_TRUE(file.open(QIODevice::ReadOnly));
             QByteArray bytes = file.readAll();
             // The last four bytes of a zlib stream are its checksum, so the sixth from the end
             // belongs to the data before it. A single bit is flipped.
             bytes[bytes.size() - 6] = char(bytes[bytes.size() - 6] ^ 0x10); // inside the zlib stream
             return WriteTempFile(QStringLiteral("flipped.icp"), bytes);
         },
         LoadRecord<ka::CameraPreset>(), "Read corrupt data"},
        {"a camera preset whose pitch field is 3 bytes long",
         [] {
             return SaveWrittenFile([](ka::DocumentWriter& writer) {
                 writer.WriteValue(QStringLiteral("name"), QStringLiteral("Short"));
                 qint64 start = 0;
                 // The start position is filled in here and handed back to EndField, so that the
                 // field gets the length actually written.
                 writer.BeginField(QStringLiteral("pitch"), start);
                 // A float takes four bytes. The yaw written next means that the data does not end
                 // here: a reader that ignored the field's length would take its fourth byte from
                 // what follows.
                 writer.Stream().writeRawData("\x40\x24\x00", 3);
                 writer.EndField(start);
                 writer.WriteValue(QStringLiteral("yaw"), 10.0f);
             });
         },
         LoadRecord<ka::CameraPreset>(), "Read corrupt data"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is made before the private folder is set up and before measuring, so neither
        // its temporary files nor its cost count against the loader.
        const QString path = c.file();
        const PrivateTemporaryFolder temporaries;
        QString outcome;
        const Cost cost = Measure([&] { outcome = c.load(path); });
        EXPECT_TRUE(outcome.contains(QString::fromUtf8(c.refusal))) << outcome.toStdString();
        EXPECT_LT(cost.ms, 2000);
        // A negative peak means that it could not be measured. Without this line such a value
        // would pass the limit below unnoticed.
        EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
        EXPECT_LT(cost.peakKb, 256 * 1024);
        EXPECT_EQ(temporaries.Entries(), QString());
    }
}

// The diffuse colours of a model's materials.
QList<QRgb> DiffuseColours(const ka::Model& model)
{
    QList<QRgb> colours;
    for (const ka::Material& material : model.materials)
        colours.append(material.Source(ka::Material::Diffuse).colour.rgb());
    return colours;
}

TEST(HostileFilesTest, ImportedFilesReadMaterialLibrariesOnlyInsideTheirFolder)
{
    const QString root = MakeTempFolder(QStringLiteral("confined"));
    QDir().mkpath(root + QStringLiteral("/model"));
    auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The library above the model's folder paints the material red and the later one inside paints
    // it blue, so the colour tells which was read.
    write(root + QStringLiteral("/outside.mtl"), "newmtl paint\nKd 1 0 0\n");
    const QString model = root + QStringLiteral("/model/box.obj");
    // The first line names an existing file one folder up, the second climbs far enough to reach
    // the root of the file system. Both are relative paths, as a model file may contain.
    write(model, "mtllib ../outside.mtl\nmtllib ../../../../../../../../etc/passwd\nusemtl paint\n"
                 "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);

    // Outside the folder: not read, so the material is missing and the model keeps a default one.
    QList<QRgb> colours;
    const PrivateTemporaryFolder temporaries;
    const Cost cost = Measure([&] { colours = DiffuseColours(ka::Model(model, false)); });
    EXPECT_FALSE(colours.contains(red));
    EXPECT_LT(cost.ms, 2000);
    EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
    EXPECT_LT(cost.peakKb, 256 * 1024);
    EXPECT_EQ(temporaries.Entries(), QString());

    // A library of that file name inside the folder is the one read.
    write(root + QStringLiteral("/model/outside.mtl"), "newmtl paint\nKd 0 0 1\n");
    // The model file still says "../outside.mtl". Blue shows that only the file name is used and
    // looked up beside the model.
    colours = DiffuseColours(ka::Model(model, false));
    EXPECT_TRUE(colours.contains(blue));
    EXPECT_FALSE(colours.contains(red));
}

TEST(HostileFilesTest, AModelWithManyChildrenOfItsRootReadsInLinearTime)
{
    // Before, every node was looked up in its parent's list of children: a million children took
    // minutes. The time of n children must grow about as n, not as n squared.
    auto fileWithChildren = [](int count) {
        ka::Model model;
        model.rootNode = 0;
        model.nodes.resize(count + 1);
        for (int i = 1; i <= count; ++i) {
            // The link is stored both ways, in the child's parent and in the list of the root,
            // node 0. Nodes 1 to count are all direct children of the root.
            model.nodes[i].parent = 0;
            model.nodes[0].children.append(quint32(i));
        }
        return SaveRecordFile(model);
    };
    auto readTime = [](const QString& path) {
        return Measure([&path] {
                   ka::Model model;
                   model.SetRayTestsEnabled(false);
                   ka::LoadSingleObject(path, model);
                   // The root's children and the root itself must make up the whole list, so a
                   // fast read that dropped nodes would fail.
                   EXPECT_EQ(model.nodes.first().children.size() + 1, model.nodes.size());
               })
            .ms;
    };
    const QString small = fileWithChildren(3000);
    const QString large = fileWithChildren(12000);
    const qint64 smallMs = std::max<qint64>(readTime(small), 1);
    const qint64 largeMs = readTime(large);
    // Four times the children: linear takes about four times as long, quadratic sixteen.
    EXPECT_LT(largeMs, 8 * smallMs + 200) << smallMs << " ms, then " << largeMs << " ms";
}

// The counterpart of the refusals above: limits tightened too far would turn away files of
// ordinary large size, and this test would show it.
TEST(HostileFilesTest, LargeRealFilesStillLoad)
{
    const QString folder = MakeTempFolder(QStringLiteral("large"));
    // A 2048 × 1024 float map, as environment sources are.
    ka::FloatImage map(2048, 1024, 3, ka::FloatImage::Tags::Colour);
    for (int y = 0; y < map.Height(); ++y)
        for (int x = 0; x < map.Width(); ++x)
            for (int c = 0; c < 3; ++c)
                map.Pixel(x, y)[c] = 0.001f * x + 0.5f * c;
    const QString exr = folder + QStringLiteral("/map.exr");
    ASSERT_EQ(ka::SaveFloatImageFile(exr, map, ka::FloatImageFileKind::Exr), 0);
    ka::FloatImage floats;
    EXPECT_EQ(ka::LoadImageFile(exr, floats), 0);
    EXPECT_EQ(floats.Width(), 2048);
    EXPECT_EQ(floats.Height(), 1024);

    // A 4096 × 4096 photograph.
    QImage photo(4096, 4096, QImage::Format_RGB32);
    photo.fill(QColor(30, 120, 200));
    const QString jpeg = folder + QStringLiteral("/photo.jpg");
    ASSERT_EQ(ka::SaveImageFile(jpeg, photo, QByteArray(), ka::ImageFileKind::Jpeg), 0);
    QImage image;
    EXPECT_EQ(ka::LoadImageFile(jpeg, image), 0);
    EXPECT_EQ(image.size(), QSize(4096, 4096));

    // A grid of a million triangles.
    const int side = 708; // 707 × 707 quads: 999698 triangles
    QByteArray obj;
    obj.reserve(40 << 20);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            obj += "v " + QByteArray::number(x) + ' ' + QByteArray::number(y) + " 0\n";
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            // OBJ counts vertices from 1, hence the added 1. The first quad has a = 1, b = 2, c =
            // 709 and d = 710. Its two triangles, 1 2 710 and 1 710 709, share the diagonal and
            // turn the same way.
            const QByteArray a = QByteArray::number(y * side + x + 1), b = QByteArray::number(y * side + x + 2);
            const QByteArray c = QByteArray::number((y + 1) * side + x + 1), d = QByteArray::number((y + 1) * side + x + 2);
            obj += "f " + a + ' ' + b + ' ' + d + "\nf " + a + ' ' + d + ' ' + c + '\n';
        }
    const QString objPath = folder + QStringLiteral("/grid.obj");
    {
        // The inner block closes the file, and so writes out its last bytes, before the model
        // reads it.
        QFile file(objPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(obj);
    }
    obj.clear();
    ka::Model model(objPath, false);
    qint64 triangles = 0;
    // The triangles are summed over the meshes, so the check holds however the import divides the
    // grid.
    for (const ka::Mesh& mesh : model.meshes)
        triangles += mesh.faces.FaceCount();
    EXPECT_EQ(triangles, 2LL * (side - 1) * (side - 1));
}

} // namespace
