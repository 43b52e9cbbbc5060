#include "scene/Environment.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/StatusMessages.h"
#include "formats/io/CubeMapLayout.h"
#include "formats/io/SaveFileCommit.h"
#include "lighting/image/ImageFiles.h"
#include "model/core/ArchiveFormat.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Exception.h"
#include "model/core/Hash.h"
#include "model/SingleObjectFile.h"
#include "scene/EnvironmentImageStorage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMatrix4x4>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>
#include <sys/stat.h>
#include <cmath>

namespace ka {

namespace {

constexpr int kSourceWidth = 2048;
constexpr int kSourceHeight = 1024;
// The largest source map the program accepts: an equirectangular map of 8192 × 4096 float RGBA
// pixels, stored uncompressed, with room for the file's header and tables. No stored source image
// inflates further.
constexpr int kMaxSourceWidth = 8192;
constexpr qint64 kMaxSourceImageBytes = qint64(kMaxSourceWidth) * (kMaxSourceWidth / 2) * 4 * 4 + (1 << 20);
constexpr qint32 kSourceTypeHdr = 0;
constexpr qint32 kSourceTypeExr = 1;

QString EnvTr(const char* text)
{
    return QCoreApplication::translate("ka::Environment", text);
}

QString CompiledInMap()
{
    return QStringLiteral(":/resource/default.env");
}

// A map name from the settings names a file in the Maps folder, never a path elsewhere.
bool IsPlainMapName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QChar(0)) && name != QLatin1String(".") && name != QLatin1String("..");
}

// The first three channels of a float image; the image itself when it has three.
FloatImage ThreeChannels(const FloatImage& image)
{
    if (image.Channels() == 3)
        return image;
    FloatImage rgb(image.Width(), image.Height(), 3, image.Tag());
    const int channels = image.Channels();
    for (int y = 0; y < image.Height(); ++y) {
        const float* in = image.ConstScanLine(y);
        float* out = rgb.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x)
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = in[x * channels + c];
    }
    return rgb;
}

QByteArray ToByteArray(const QVector<unsigned char>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.constData()), bytes.size());
}

QVector<unsigned char> ToByteVector(const QByteArray& bytes)
{
    QVector<unsigned char> out(bytes.size());
    std::copy(bytes.constBegin(), bytes.constEnd(), reinterpret_cast<char*>(out.data()));
    return out;
}

// One cube map: files of version 2 and before hold it as a cross under crossKey, later ones as a
// JPEG strip under stripKey, written with the cache's own bytes: encoding the decoded strip again
// at every save would make the map worse each time.
void WriteEnvironmentCubeMap(DocumentWriter& writer, bool legacy, const QString& crossKey, const QString& stripKey,
                             const CachedJPGData& strip)
{
    if (legacy)
        writer.WriteValue(crossKey, StripToCubeMap(strip.Get()));
    else
        writer.WriteEncodedImage(stripKey, strip.Encoded());
}

// The strip of one cube map, stored either way, into its cache; its hash is read beside a strip
// and computed from the strip made of a cross. A strip keeps the bytes it was read from.
void ReadEnvironmentCubeMap(DocumentReader& reader, const QString& crossKey, const QString& stripKey,
                            const QString& hashKey, quint32& hash, CachedJPGData& cache)
{
    QImage strip;
    QByteArray encoded;
    if (reader.ReadEncodedImage(stripKey, strip, &encoded)) {
        reader.ReadValue(hashKey, hash);
        cache.StoreEncoded(encoded);
    } else {
        QImage cross;
        reader.ReadValue(crossKey, cross);
        strip = CubeMapToStrip(cross);
        hash = HashImage(strip);
        cache.Store(strip);
    }
}

// A mid-grey strip of six faces of the given size.
QImage GreyStrip(int face)
{
    QImage strip(6 * face, face, QImage::Format_RGB32);
    strip.fill(QColor(128, 128, 128));
    return strip;
}

// The source image as a file stores it: OpenEXR, deflated (empty when it cannot be encoded).
// Encoding a 2048 × 1024 map costs a good part of a second, and a project writes its unchanged
// map at every save, so the last result is kept: for the same pixel block (the image is
// copy-on-write, so a changed image has a block of its own) with the same content hash.
QVector<unsigned char> PackedSourceImage(const FloatImage& image)
{
    struct Packed
    {
        FloatImage image;
        quint32 hash = 0;
        QVector<unsigned char> bytes;
    };
    static QMutex mutex;
    static Packed last;
    const quint32 hash = HashFloatImage(image);
    {
        QMutexLocker lock(&mutex);
        if (!last.image.IsNull() && last.image.ConstBits() == image.ConstBits() && last.hash == hash
            && last.image.Size() == image.Size() && last.image.Channels() == image.Channels())
            return last.bytes;
    }
    QByteArray encoded;
    const int result = SaveFloatImageToMemory(image, 0, encoded);
    const QVector<unsigned char> packed =
        result == 0 && !encoded.isEmpty() ? DeflateBytes(ToByteVector(encoded)) : QVector<unsigned char>();
    if (!packed.isEmpty()) {
        QMutexLocker lock(&mutex);
        last = {image, hash, packed};
    }
    return packed;
}

} // namespace

Environment::Environment(const QImage& previewSource, const QImage& background, const QImage& diffuse,
                         const QVector<QImage>& specularLevels)
{
    if (!previewSource.isNull())
        metadata.preview = previewSource.scaled(220, 110, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    SetBackground(background);
    SetDiffuse(diffuse);
    SetSpecularImages(specularLevels);
}

void Environment::SetBackground(const QImage& strip)
{
    background.Store(strip);
    backgroundhash = HashImage(strip);
}

void Environment::SetDiffuse(const QImage& strip)
{
    diffuse.Store(strip);
    diffuseHash = HashImage(strip);
}

void Environment::SetSpecularImages(const QVector<QImage>& levels)
{
    specular.resize(levels.size());
    for (int i = 0; i < levels.size(); ++i)
        specular[i].Store(levels[i]);
    specularHash = levels.isEmpty() ? 0 : HashImage(levels.first());
}

QVector<QImage> Environment::SpecularImages() const
{
    QVector<QImage> levels;
    levels.reserve(specular.size());
    for (const CachedJPGData& level : specular)
        levels.append(level.Get());
    return levels;
}

bool Environment::SharesImagesWith(const Environment& other) const
{
    if (!background.SharesWith(other.background) || !diffuse.SharesWith(other.diffuse)
        || specular.size() != other.specular.size())
        return false;
    for (int i = 0; i < specular.size(); ++i)
        if (!specular[i].SharesWith(other.specular[i]))
            return false;
    return true;
}

void Environment::SetYaw(float degrees)
{
    if (!std::isfinite(degrees)) {
        yaw = 0.0f;
        return;
    }
    // The same result as adding or taking 360 until the value lies in range, for any magnitude.
    float value = std::fmod(degrees, 360.0f);
    if (value < 0.0f)
        value += 360.0f;
    if (value > 359.0f)
        value -= 360.0f;
    yaw = value;
}

void Environment::SetPitch(float degrees)
{
    pitch = std::isnan(degrees) ? 0.0f : std::max(-180.0f, std::min(180.0f, degrees));
}

QMatrix3x3 Environment::RotationMatrix() const
{
    QMatrix4x4 rotation;
    rotation.rotate(pitch, 1.0f, 0.0f, 0.0f);
    rotation.rotate(yaw, 0.0f, 1.0f, 0.0f);
    QMatrix3x3 result;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result(row, column) = rotation(row, column);
    return result;
}

bool Environment::UsesDynamicRange() const
{
    return hasProject && project.dynamicRange != 1.0f;
}

void Environment::Write(DocumentWriter& writer) const
{
    const bool legacy = writer.Version() <= 2;
    writer.WriteValue(QStringLiteral("meta"), metadata);
    WriteEnvironmentCubeMap(writer, legacy, QStringLiteral("background"), QStringLiteral("sbackground"), background);
    writer.WriteValue(QStringLiteral("backgroundhash"), backgroundhash);
    writer.WriteValue(QStringLiteral("floatBackgroundHash"), StoredRevision());
    // A key of its own: older writers stored the run-time revision under the key above, which is 0
    // for any environment never edited, whatever its strips hold.
    writer.WriteValue(QStringLiteral("mapsFromSource"), StoredRevision() == 0);
    if (legacy) {
        QVector<QImage> crosses;
        for (const QImage& level : SpecularImages())
            crosses.append(StripToCubeMap(level));
        writer.WriteValue(QStringLiteral("specular"), crosses);
    } else {
        QVector<QByteArray> levels;
        for (const CachedJPGData& level : specular)
            levels.append(level.Encoded());
        writer.WriteEncodedImages(QStringLiteral("sspecular"), levels);
    }
    writer.WriteValue(QStringLiteral("specularHash"), specularHash);
    WriteEnvironmentCubeMap(writer, legacy, QStringLiteral("diffuse"), QStringLiteral("sdiffuse"), diffuse);
    writer.WriteValue(QStringLiteral("diffuseHash"), diffuseHash);
    writer.WriteValue(QStringLiteral("yaw"), yaw);
    writer.WriteValue(QStringLiteral("pitch"), pitch);
    writer.WriteValue(QStringLiteral("diffusebrightness"), diffusebrightness);
    writer.WriteValue(QStringLiteral("brightness"), brightness);
    writer.WriteValue(QStringLiteral("contrast"), contrast);
    writer.WriteValue(QStringLiteral("saturation"), saturation);
    writer.WriteValue(QStringLiteral("hue"), hue);
    if (!sourceImage.IsNull()) {
        const QVector<unsigned char> packed = PackedSourceImage(sourceImage);
        if (!packed.isEmpty()) {
            writer.WriteRawBytes(QStringLiteral("sourceimage"), packed);
            writer.WriteValue(QStringLiteral("sourceimagetype"), kSourceTypeExr);
        } else {
            // The file stays usable (its lighting is rebuilt from the specular images when read),
            // but the user must know that the high-dynamic-range source was not saved.
            PostStatusMessage(
                EnvTr("The environment's high-dynamic-range source image could not be stored; it will be "
                      "rebuilt from the lighting images when the file is opened."));
        }
    }
    writer.WriteValue(QStringLiteral("hasProject"), hasProject);
    writer.WriteValue(QStringLiteral("project"), project);
    writer.WriteValue(QStringLiteral("isNewAndUnsaved"), isNewAndUnsaved);
}

void Environment::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("meta"), metadata);

    ReadEnvironmentCubeMap(reader, QStringLiteral("background"), QStringLiteral("sbackground"),
                           QStringLiteral("backgroundhash"), backgroundhash, background);
    floatBackgroundHash = backgroundhash;

    QVector<QImage> levels;
    QVector<QByteArray> encoded;
    if (reader.ReadEncodedImages(QStringLiteral("sspecular"), levels, &encoded)) {
        reader.ReadValue(QStringLiteral("specularHash"), specularHash);
        specular.resize(encoded.size());
        for (int i = 0; i < encoded.size(); ++i)
            specular[i].StoreEncoded(encoded[i]);
    } else {
        QVector<QImage> crosses;
        reader.ReadValue(QStringLiteral("specular"), crosses);
        for (const QImage& cross : crosses)
            levels.append(CubeMapToStrip(cross));
        specularHash = levels.isEmpty() ? 0 : HashImage(levels.first());
        specular.resize(levels.size());
        for (int i = 0; i < levels.size(); ++i)
            specular[i].Store(levels[i]);
    }

    ReadEnvironmentCubeMap(reader, QStringLiteral("diffuse"), QStringLiteral("sdiffuse"),
                           QStringLiteral("diffuseHash"), diffuseHash, diffuse);

    reader.ReadValue(QStringLiteral("rotation"), yaw);
    reader.ReadValue(QStringLiteral("yaw"), yaw);
    reader.ReadValue(QStringLiteral("pitch"), pitch);
    reader.ReadValue(QStringLiteral("diffusebrightness"), diffusebrightness);
    reader.ReadValue(QStringLiteral("brightness"), brightness);
    reader.ReadValue(QStringLiteral("contrast"), contrast);
    reader.ReadValue(QStringLiteral("saturation"), saturation);
    reader.ReadValue(QStringLiteral("hue"), hue);

    // Strips and a source read side by side may have parted (a project holding edited lighting):
    // they are known to agree when the source is rebuilt from the strips, or when the record says
    // so ("mapsFromSource") and the strips are the views' maps. Records without that key are
    // filtered again from their source, whatever their stored revision: older writers stored 0 there
    // for every environment never edited, filtered or not.
    bool markedFiltered = false;
    reader.ReadValue(QStringLiteral("mapsFromSource"), markedFiltered);
    mapsFromSource = false;
    ReadSourceImage(reader);
    if (!mapsFromSource && markedFiltered && HoldsViewSizedMaps(levels))
        mapsFromSource = true;

    hasProject = false;
    reader.ReadValue(QStringLiteral("hasProject"), hasProject);
    if (hasProject)
        reader.ReadValue(QStringLiteral("project"), project);
    else
        project = LightMapProject();

    isNewAndUnsaved = false;
    reader.ReadValue(QStringLiteral("isNewAndUnsaved"), isNewAndUnsaved);
}

quint32 Environment::StoredRevision() const
{
    if (HoldsPrefilteredMaps() && !sourceImage.IsNull())
        return 0;
    return floatBackgroundHash != 0 ? floatBackgroundHash : 1;
}

bool Environment::HoldsViewSizedMaps(const QVector<QImage>& levels) const
{
    if (levels.size() < kLightingLevels)
        return false;
    for (int level = 0; level < levels.size(); ++level) {
        const int face = kLightingFace >> level;
        if (face < 1 || levels[level].height() != face || levels[level].width() != 6 * face)
            return false;
    }
    const QImage strip = diffuse.Get();
    // The photo rig's diffuse strips are larger than the editor's.
    return strip.height() >= kIrradianceFace && strip.width() == 6 * strip.height();
}

void Environment::ReadSourceImage(DocumentReader& reader)
{
    QVector<unsigned char> bytes;
    const bool present = reader.ReadRawBytes(QStringLiteral("sourceimage"), bytes);
    qint32 type = kSourceTypeExr; // the only kind ever written
    reader.ReadValue(QStringLiteral("sourceimagetype"), type);
    if (!present || bytes.isEmpty()) {
        RebuildSourceImage();
        return;
    }
    bool tooLarge = false;
    const QVector<unsigned char> inflated = InflateBytes(bytes, kMaxSourceImageBytes, &tooLarge);
    if (tooLarge)
        throw Exception(archive::Tr("Read corrupt data"), 1); // more than any map the program keeps
    FloatImage decoded;
    if (!inflated.isEmpty()
        && LoadFloatImageFromMemory(ToByteArray(inflated), type == kSourceTypeHdr, decoded, kMaxSourceWidth,
                                    kMaxSourceWidth / 2)
               == ImageFileResult::TooLarge)
        throw Exception(EnvTr("The environment's stored source image is larger than %1 × %2 pixels, the largest map "
                              "the program opens.")
                            .arg(kMaxSourceWidth)
                            .arg(kMaxSourceWidth / 2),
                        1);
    if (decoded.Channels() == 4)
        decoded = ThreeChannels(decoded); // an RGBA file keeps its colours; alpha means nothing here
    if (decoded.Channels() == 3) {
        sourceImage = decoded;
        return;
    }
    RebuildSourceImage();
    PostStatusMessage(
        inflated.isEmpty()
            ? EnvTr("The environment's stored source image is damaged; it was rebuilt from the lighting images.")
            : EnvTr("The environment's stored source image could not be decoded; it was rebuilt from the lighting "
                    "images."));
}

void Environment::RebuildSourceImage()
{
    mapsFromSource = true;
    sourceImage = specular.isEmpty() ? FloatImage()
                                     : CubeStripToFloatEquirectangular(specular.first().Get(), kSourceWidth,
                                                                       kSourceHeight);
}

FloatImage Environment::CubeStripToFloatEquirectangular(const QImage& strip, int width, int height) const
{
    if (strip.isNull() || strip.width() / strip.height() != 6)
        return FloatImage();
    const int face = strip.height();
    FloatImage target(width, height, 3, FloatImage::Tags::Colour);
    if (target.IsNull())
        return target;
    target.Fill(0.0f);
    struct FaceView
    {
        float pitch;
        float yaw;
    };
    // Strip order; the last face looks along yaw 0 and is stored turned over.
    const FaceView views[6] = {{90, 180}, {0, 90}, {0, 180}, {0, 270}, {-90, 180}, {0, 0}};
    const float toRadians = float(M_PI) / 180.0f;
    for (int k = 0; k < 6; ++k) {
        QImage faceImage = strip.copy(k * face, 0, face, face);
        if (k == 5)
            faceImage = faceImage.mirrored(true, true);
        if (faceImage.format() != QImage::Format_RGB32 && faceImage.format() != QImage::Format_ARGB32)
            faceImage = faceImage.convertToFormat(QImage::Format_RGB32);
        const FloatImage floatFace(faceImage, FloatImage::ConvertColour);
        ProjectFaceToEquirectangular(views[k].yaw * toRadians, views[k].pitch * toRadians, 90.0f * toRadians,
                                     floatFace, target);
    }
    return target;
}

QString Environment::MapsFolder()
{
    return SharedDataFolder() + QStringLiteral("/Maps/");
}

QString Environment::DefaultMapName()
{
    const QString fallback = QStringLiteral("default");
    QString name = fallback;
    if (const QSettings* settings = AppGlobals::Settings())
        name = settings->value(QStringLiteral("Lighting/DefaultMapName"), fallback).toString();
    if (!IsPlainMapName(name) || !QFileInfo(MapsFolder() + name + QStringLiteral(".env")).isFile())
        name = fallback;
    return name;
}

namespace {

// The default map last read and the file it came from. Every new document, template preview and
// off-screen renderer starts from the default map, and reading one inflates its OpenEXR source;
// the copies share the pixels until one is edited.
struct DefaultMapCache
{
    QMutex mutex;
    QString source;
    QByteArray stamp;
    Environment environment;
};

// What tells one version of a map file from the next: a save replaces the file (a new inode) and
// sets its time to the nanosecond. A compiled-in map never changes.
QByteArray FileStamp(const QString& source)
{
    if (source.startsWith(QLatin1Char(':')))
        return QByteArrayLiteral("compiled in");
    struct stat info {};
    if (::stat(QFile::encodeName(source).constData(), &info) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(info.st_ino)) + ' ' + QByteArray::number(qlonglong(info.st_size)) + ' ' +
           QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.' + QByteArray::number(qlonglong(info.st_mtim.tv_nsec));
}

DefaultMapCache& TheDefaultMapCache()
{
    static DefaultMapCache cache;
    return cache;
}

} // namespace

Environment Environment::DefaultEnvironment()
{
    const QString path = MapsFolder() + DefaultMapName() + QStringLiteral(".env");
    const bool haveFile = QFileInfo(path).isFile();
    DefaultMapCache& cache = TheDefaultMapCache();
    for (const QString& source : {path, CompiledInMap()}) {
        if (source == path && !haveFile)
            continue;
        const QByteArray stamp = FileStamp(source);
        {
            QMutexLocker lock(&cache.mutex);
            if (!stamp.isEmpty() && cache.source == source && cache.stamp == stamp)
                return cache.environment;
        }
        Environment environment;
        QString problem;
        try {
            LoadSingleObject(source, environment);
            if (environment.IsValid()) {
                QMutexLocker lock(&cache.mutex);
                cache.source = source;
                cache.stamp = stamp;
                cache.environment = environment;
                return environment;
            }
            problem = EnvTr("it holds no lighting");
        } catch (const Exception& e) {
            problem = e.Message();
        }
        PostStatusMessage(source == path
                                     ? EnvTr("The default environment map %1 could not be used (%2); the built-in "
                                             "map is used instead.")
                                           .arg(QDir::toNativeSeparators(path), problem)
                                     : EnvTr("The built-in environment map could not be used (%1); a plain "
                                             "environment is used instead.")
                                           .arg(problem));
    }
    // The stand-in is the same every time, and its strips are encoded as JPEG: made once.
    static const Environment plain = PlainEnvironment();
    return plain;
}

Environment Environment::PlainEnvironment()
{
    QImage preview(220, 110, QImage::Format_RGB32);
    preview.fill(QColor(128, 128, 128));
    Environment environment(preview, GreyStrip(64), GreyStrip(16), {GreyStrip(64), GreyStrip(32), GreyStrip(16)});
    FloatImage source(kSourceWidth, kSourceHeight, 3, FloatImage::Tags::Colour);
    source.Fill(128.0f / 255.0f);
    environment.SetSourceImage(source, true);
    return environment;
}

bool Environment::InstallDefaultMap()
{
    const QString folder = MapsFolder();
    const QString target = folder + QStringLiteral("default.env");
    if (QFileInfo::exists(target))
        return true;
    QFile source(CompiledInMap());
    const bool folderReady = QDir().mkpath(folder);
    QSaveFile out(target);
    const bool done = folderReady && source.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)
                      && out.write(source.readAll()) == source.size() && CommitSaveFile(out);
    if (!done)
        PostStatusMessage(EnvTr("The default environment map could not be installed in %1.")
                                     .arg(QDir::toNativeSeparators(folder)));
    return done;
}

} // namespace ka
