#pragma once

class QIODevice;
struct aiFile;
struct aiFileIO;

namespace ka {

/// \brief The program's file access for the assimp import library.
///
/// Every file the importer asks for (the model, its material libraries, referenced files) is
/// opened read-only through Qt's file layer, whatever mode is asked, so ":/" resources import
/// like files on disk. One static record without state of its own.
aiFileIO* ImportFileSystem();

/// An assimp file record that reads, writes, seeks and reports through the open device; the
/// caller deletes the record and the device.
aiFile* AssimpDeviceFile(QIODevice* device);
/// The device of a record made by AssimpDeviceFile.
QIODevice* AssimpFileDevice(aiFile* file);

} // namespace ka
