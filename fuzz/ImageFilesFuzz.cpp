// Picture files and ICC profiles as the program reads them. The first byte chooses the way: 0 an
// 8-bit picture file (`ka::LoadImageFile` into a QImage, as textures, artwork pictures and
// backgrounds open), 1 a float picture file (EXR or HDR into a `ka::FloatImage`, as environment
// sources open), 2 float picture bytes from memory (the packed source of an environment file, the
// second byte's low bit: HDR or EXR), 3 an ICC profile as a high-resolution still embeds it
// (`ka::SaveImageFile` of a small picture with the bytes as its profile, JPEG, PNG and TIFF, each
// read back). The second byte also chooses the file's suffix. No outcome but a crash is a finding;
// a picture that loads must have the size the header allowed.

#include "FuzzInputFile.h"
#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageFiles.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>

namespace {
const char* const kSuffixes[] = {"png", "jpg", "tif", "tga", "bmp", "psd", "exr", "hdr"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(ka::fuzzing::DropMessages);
    static int argc = 1;
    static char name[] = "fuzz_image_files";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int kind = data[0] & 3;
    const int choice = data[1];
    data += 2;
    size -= 2;
    const QString suffix = QLatin1String(kSuffixes[choice & 7]);
    switch (kind) {
    case 0: {
        const QString path = ka::fuzzing::InputPath("input.") + suffix;
        ka::fuzzing::WriteInput(path, data, size);
        QImage image;
        if (ka::LoadImageFile(path, image) == ka::ImageFileResult::Done && !image.isNull()
            && (image.width() > ka::kMaxImageSide || image.height() > ka::kMaxImageSide))
            std::abort();
        break;
    }
    case 1: {
        const QString path = ka::fuzzing::InputPath("input.") + suffix;
        ka::fuzzing::WriteInput(path, data, size);
        ka::FloatImage image;
        ka::LoadImageFile(path, image);
        break;
    }
    case 2: {
        ka::FloatImage image;
        ka::LoadFloatImageFromMemory(data, qint64(size), (choice & 1) != 0, image);
        break;
    }
    default: {
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QByteArray profile(reinterpret_cast<const char*>(data), int(size));
        for (const int file : {ka::ImageFileKind::Jpeg, ka::ImageFileKind::Png, ka::ImageFileKind::Tiff}) {
            const QString path = ka::fuzzing::InputPath("still.") + QLatin1String(file == ka::ImageFileKind::Jpeg ? "jpg"
                                                                                 : file == ka::ImageFileKind::Png ? "png"
                                                                                                                  : "tif");
            if (ka::SaveImageFile(path, picture, profile, file) == ka::ImageFileResult::Done) {
                QImage back;
                if (ka::LoadImageFile(path, back) != ka::ImageFileResult::Done || back.size() != picture.size())
                    std::abort(); // a written still must read back whole
            }
        }
        break;
    }
    }
    return 0;
}
