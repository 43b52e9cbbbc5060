/*
 * Lets assimp's C file interface work on Qt devices. ImportFileSystem hands out a static table
 * whose open callback creates a QFile and wraps it with AssimpDeviceFile. The record carries the
 * device pointer in UserData, where the read, write, tell, size and seek callbacks fetch it. The
 * close callback deletes record and device together, so it fits records whose device nobody else
 * owns.
 */
#include "raytrace/ImportFileSystem.h"

#include <QFile>
#include <QString>

#include <assimp/cfileio.h>

#include <limits>

namespace ka {

namespace {

QIODevice* AssimpQtFile(aiFile* file)
{
    return reinterpret_cast<QIODevice*>(file->UserData);
}

// Counts whole elements as fread does: 10 bytes read with size 4 give 2. The division in the test
// keeps size * count from overflowing qint64, and a device error (-1) gives 0.
size_t AssimpQtRead(aiFile* file, char* buffer, size_t size, size_t count)
{
    if (size == 0 || count > size_t(std::numeric_limits<qint64>::max()) / size)
        return 0;
    const qint64 got = AssimpQtFile(file)->read(buffer, qint64(size * count));
    return got <= 0 ? 0 : size_t(got) / size;
}

size_t AssimpQtWrite(aiFile* file, const char* buffer, size_t size, size_t count)
{
    if (size == 0 || count > size_t(std::numeric_limits<qint64>::max()) / size)
        return 0;
    const qint64 put = AssimpQtFile(file)->write(buffer, qint64(size * count));
    return put <= 0 ? 0 : size_t(put) / size;
}

size_t AssimpQtTell(aiFile* file)
{
    return size_t(AssimpQtFile(file)->pos());
}

size_t AssimpQtSize(aiFile* file)
{
    return size_t(AssimpQtFile(file)->size());
}

void AssimpQtFlush(aiFile*) {}

aiReturn AssimpQtSeek(aiFile* file, size_t offset, aiOrigin origin)
{
    QIODevice* device = AssimpQtFile(file);
    qint64 target;
    switch (origin) {
    case aiOrigin_SET:
        target = qint64(offset);
        break;
    case aiOrigin_CUR:
        // A negative distance arrives as its two's-complement size_t, as for fseek.
        target = device->pos() + qint64(offset);
        break;
    case aiOrigin_END:
        // A negative distance arrives as its two's-complement size_t, as for fseek.
        target = device->size() + qint64(offset);
        break;
    default:
        return aiReturn_FAILURE;
    }
    // The end itself is a valid target, one byte past it is not. In a 100-byte file at position
    // 40, a distance of -10 from the current position arrives wrapped, turns back to -10 in qint64
    // and gives 30.
    if (target < 0 || target > device->size())
        return aiReturn_FAILURE;
    return device->seek(target) ? aiReturn_SUCCESS : aiReturn_FAILURE;
}

aiFile* AssimpQtOpen(aiFileIO*, const char* name, const char*)
{
    if (!name)
        return nullptr;
    auto* device = new QFile(QString::fromUtf8(name));
    if (!device->open(QIODevice::ReadOnly)) {
        delete device;
        return nullptr;
    }
    return AssimpDeviceFile(device);
}

void AssimpQtClose(aiFileIO*, aiFile* file)
{
    if (!file)
        return;
    // Deleting the QFile also closes it.
    delete AssimpQtFile(file);
    delete file;
}

} // namespace

aiFile* AssimpDeviceFile(QIODevice* device)
{
    auto* file = new aiFile;
    file->ReadProc = AssimpQtRead;
    file->WriteProc = AssimpQtWrite;
    file->TellProc = AssimpQtTell;
    file->FileSizeProc = AssimpQtSize;
    file->SeekProc = AssimpQtSeek;
    file->FlushProc = AssimpQtFlush;
    file->UserData = reinterpret_cast<aiUserData>(device);
    return file;
}

QIODevice* AssimpFileDevice(aiFile* file)
{
    return file ? AssimpQtFile(file) : nullptr;
}

aiFileIO* ImportFileSystem()
{
    static aiFileIO io = {AssimpQtOpen, AssimpQtClose, nullptr};
    return &io;
}

} // namespace ka
