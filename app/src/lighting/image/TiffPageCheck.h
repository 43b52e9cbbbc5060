#pragma once

#include "lighting/image/ImageFileChecks.h"

namespace ka::ImageFileChecks {

/// The most directories (pages) a TIFF file may chain: the most a TIFF reader could count while
/// its directory numbers were 16 bits, so no file the usual tools wrote holds more.
constexpr qint64 kMaxTiffDirectories = 65535;

/// The most fields a directory the decoders read may list (the first page's, its Exif data's and
/// each thumbnail's): libtiff takes each field it does not know into its table of fields and sorts
/// the table again, so 4000 of them in one directory cost it a second and tens of megabytes, and
/// a directory names each tag once: the usual tools' files list a few dozen, a camera's up to a few
/// hundred.
constexpr qint64 kMaxTiffDirectoryFields = 512;

/// Whether a classic or big TIFF file's first page, the one the decoders read, is a picture the
/// program opens (ka::ImageSizeAccepted) that its bytes hold: each strip or tile it lists lies
/// within the file, and the file bytes they cover (each byte counted once) can code the picture
/// in the page's compression (the whole rows of an uncompressed page; PixelsFit for the others), and
/// a JPEG page's streams (its strips and tiles after its JPEGTables, or an old-style page's
/// JPEGInterchangeFormat stream) and a Photoshop thumbnail's, with the thumbnails inside it, are
/// held to the JPEG walk (JpegScansFit) as a JPEG file is.
/// Its chain of directories must end within kMaxTiffDirectories without coming back on itself, and
/// the directories the decoders read list at most kMaxTiffDirectoryFields fields each.
/// A decoder takes memory for the whole page its directory states before it reads a strip, so a
/// page of a few bytes made large by directories or tables it does not need is refused here.
/// TooLarge for a page larger than the program opens, Damaged otherwise.
Verdict TiffPageFits(const uchar* data, qint64 size);

} // namespace ka::ImageFileChecks
