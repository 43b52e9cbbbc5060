#pragma once

#include <QString>

#include <assimp/cfileio.h>

class QIODevice;

namespace ka {

/// \brief The program's file access for the assimp import library.
///
/// Every file the importer asks for (the model, its material libraries, referenced files) is
/// opened read-only through Qt's file layer, whatever mode is asked, so ":/" resources import
/// like files on disk. One static record without state of its own.
aiFileIO* ImportFileSystem();

/// \brief File access for importing one file: the file itself, and the files it names (material
/// libraries, referenced files) only inside its folder tree, opened read-only like ImportFileSystem.
///
/// A name reaching outside the folder ("../../etc/passwd", an absolute path elsewhere, a link
/// out) is looked up by its file name inside the file's folder, and is missing when not there: a
/// received file never decides which other files of the user are read.
class AssimpFolderIO
{
public:
    explicit AssimpFolderIO(const QString& path);
    AssimpFolderIO(const AssimpFolderIO&) = delete;
    AssimpFolderIO& operator=(const AssimpFolderIO&) = delete;

    aiFileIO* Io() { return &m_io; }
    /// The file to open for a name the importer asks for; empty when it may not be read.
    QString Resolve(const QString& name) const;

private:
    aiFileIO m_io;
    QString m_file;
    QString m_folder;
    QString m_canonicalFolder;
};

/// Whether path is a file inside the folder tree of canonicalFolder (both resolved, so links
/// cannot lead out).
bool InsideFolderTree(const QString& path, const QString& canonicalFolder);

/// An assimp file record that reads, writes, seeks and reports through the open device; the
/// caller deletes the record and the device.
aiFile* AssimpDeviceFile(QIODevice* device);
/// The device of a record made by AssimpDeviceFile.
QIODevice* AssimpFileDevice(aiFile* file);

} // namespace ka
