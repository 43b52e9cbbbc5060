#pragma once

#include <QByteArray>
#include <QImage>

class QTemporaryFile;

/// \brief One image kept JPEG-compressed in a temporary file, shared between copies.
///
/// The environment map keeps its large strips this way so that they stay out of memory and an
/// environment copies cheaply: copies share one file (atomic reference count) and a handle that
/// is shared is detached before a new image is stored into it. The file holds an int32 flag (1: a
/// JPEG file follows; 0: the null image). No file exists before the first Set; it is removed when
/// the last handle goes. Handles sharing a file may be used from different threads: each read or
/// store of the file holds the file's lock.
class CachedJPGData
{
public:
    CachedJPGData();
    CachedJPGData(const CachedJPGData& other);
    CachedJPGData& operator=(const CachedJPGData& other);
    ~CachedJPGData();

    /// Rewinds and truncates the file, then writes the flag and the JPEG. Throws ka::Exception when
    /// the file cannot be opened or the image cannot be written. Detach first when IsShared.
    void Set(const QImage& image);
    /// As Set, with the image already encoded (JPEG, or any format Get can read; empty: the null
    /// image): the bytes are kept as they are, so writing them back loses nothing.
    void SetEncoded(const QByteArray& encoded);
    /// The cached image; the null image for a cache never stored into or holding the null image.
    QImage Get() const;
    /// The encoded bytes of the cached image; empty for the null image.
    QByteArray Encoded() const;
    /// Gives this handle its own copy of the whole file (copy-on-write). Throws ka::Exception when
    /// the new file cannot be opened or the copy is incomplete; the handle is unchanged then.
    void Detach();
    /// Stores the image into a file of this handle's own: a shared file is left to the other
    /// handles (the effect of Detach and Set, without copying the file first).
    void Store(const QImage& image);
    /// Store of already encoded bytes (see SetEncoded).
    void StoreEncoded(const QByteArray& encoded);

    bool IsShared() const;
    /// Whether both handles use the same file.
    bool SharesWith(const CachedJPGData& other) const { return m_block == other.m_block; }

private:
    struct Block;

    static void Release(Block* block);
    // Writes the flag and the bytes into the file of this handle.
    void WriteFile(const QByteArray& encoded);
    // Runs set on a file of this handle's own, leaving a shared file to the other handles.
    template <typename SetFunction>
    void StoreOwn(const SetFunction& set);

    Block* m_block = nullptr;
};
