#include "scene/CachedJPGData.h"

#include "lighting/image/CheckedImageReader.h"
#include "model/core/Exception.h"

#include <QAtomicInt>
#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QImageWriter>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryFile>

#include <algorithm>

struct CachedJPGData::Block
{
    QAtomicInt ref{1};
    // Copies of an environment share the file and its read position: a project save on a pool
    // thread reads the caches while the view paints from them, so every use of the file locks.
    QMutex mutex;
    QTemporaryFile file;
};

namespace {

constexpr qint64 kCacheCopyPiece = 1048576;

ka::Exception CacheError(const char* text)
{
    return ka::Exception(QCoreApplication::translate("CachedJPGData", text), 0);
}

} // namespace

CachedJPGData::CachedJPGData() : m_block(new Block) {}

CachedJPGData::CachedJPGData(const CachedJPGData& other) : m_block(other.m_block)
{
    m_block->ref.ref();
}

CachedJPGData& CachedJPGData::operator=(const CachedJPGData& other)
{
    if (other.m_block != m_block) {
        other.m_block->ref.ref();
        Release(m_block);
        m_block = other.m_block;
    }
    return *this;
}

CachedJPGData::~CachedJPGData()
{
    Release(m_block);
}

void CachedJPGData::Release(Block* block)
{
    if (block && !block->ref.deref()) {
        if (block->file.isOpen()) {
            block->file.flush();
            block->file.close();
        }
        delete block; // removes the temporary file
    }
}

bool CachedJPGData::IsShared() const
{
    return m_block->ref.loadAcquire() != 1;
}

void CachedJPGData::Set(const QImage& image)
{
    QByteArray jpeg;
    if (!image.isNull()) {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, QByteArrayLiteral("jpg"));
        if (!writer.write(image) || jpeg.isEmpty()) {
            // As a failed write to the file: the cache no longer holds the image it held.
            WriteFile(QByteArray());
            throw CacheError("*** Zuno Unable to write CachedJPGData::Set");
        }
    }
    WriteFile(jpeg);
}

void CachedJPGData::SetEncoded(const QByteArray& encoded)
{
    WriteFile(encoded);
}

void CachedJPGData::WriteFile(const QByteArray& encoded)
{
    QMutexLocker lock(&m_block->mutex);
    QTemporaryFile& file = m_block->file;
    if (!file.isOpen() && !file.open())
        throw CacheError("*** Zuno Unable to open CachedJPGData::Set");
    file.seek(0);
    file.resize(0);
    QDataStream out(&file);
    out << qint32(encoded.isEmpty() ? 0 : 1);
    bool written = out.status() == QDataStream::Ok;
    if (written && !encoded.isEmpty())
        written = file.write(encoded) == encoded.size();
    if (!written || !file.flush()) {
        // A cache that claims an image it does not hold would decode to nothing later on.
        file.seek(0);
        file.resize(0);
        throw CacheError("*** Zuno Unable to write CachedJPGData::Set");
    }
}

QImage CachedJPGData::Get() const
{
    QMutexLocker lock(&m_block->mutex);
    QTemporaryFile& file = m_block->file;
    if (!file.isOpen() || !file.seek(0))
        return QImage();
    QDataStream in(&file);
    qint32 flag = 0;
    in >> flag;
    if (in.status() != QDataStream::Ok || flag != 1)
        return QImage();
    return ka::CheckedImageReader(&file).Read();
}

QByteArray CachedJPGData::Encoded() const
{
    QMutexLocker lock(&m_block->mutex);
    QTemporaryFile& file = m_block->file;
    if (!file.isOpen() || !file.seek(0))
        return QByteArray();
    QDataStream in(&file);
    qint32 flag = 0;
    in >> flag;
    if (in.status() != QDataStream::Ok || flag != 1)
        return QByteArray();
    return file.readAll();
}

void CachedJPGData::Detach()
{
    auto* copy = new Block;
    copy->ref.storeRelaxed(0);
    if (!copy->file.open()) {
        delete copy;
        throw CacheError("*** Zuno Unable to open copy constructor CachedJPGData");
    }
    QTemporaryFile& source = m_block->file;
    // The whole file, wherever an earlier Get left its position.
    bool complete = true;
    QMutexLocker lock(&m_block->mutex);
    if (source.isOpen()) {
        const qint64 size = source.size();
        complete = source.seek(0);
        QByteArray piece;
        for (qint64 done = 0; complete && done < size;) {
            piece = source.read(std::min(kCacheCopyPiece, size - done));
            complete = !piece.isEmpty() && copy->file.write(piece) == piece.size();
            done += piece.size();
        }
        complete = complete && copy->file.flush();
    }
    lock.unlock();
    if (!complete) {
        delete copy;
        throw CacheError("*** Zuno Unable to copy CachedJPGData");
    }
    copy->ref.ref();
    Release(m_block);
    m_block = copy;
}

void CachedJPGData::Store(const QImage& image)
{
    StoreOwn([this, &image] { Set(image); });
}

void CachedJPGData::StoreEncoded(const QByteArray& encoded)
{
    StoreOwn([this, &encoded] { SetEncoded(encoded); });
}

template <typename SetFunction>
void CachedJPGData::StoreOwn(const SetFunction& set)
{
    if (!IsShared()) {
        set();
        return;
    }
    // The store replaces the whole file, so the shared one need not be copied first; on failure
    // the handle keeps sharing it.
    Block* shared = m_block;
    m_block = new Block;
    try {
        set();
    } catch (...) {
        Release(m_block);
        m_block = shared;
        throw;
    }
    Release(shared);
}
