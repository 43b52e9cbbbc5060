#pragma once

#include "lighting/image/ImageFileChecks.h"

namespace ka::ImageFileChecks {

/// The most directories (pages) a TIFF file may chain: the most a TIFF reader could count while
/// its directory numbers were 16 bits, so no file the usual tools wrote holds more.
constexpr qint64 kMaxTiffDirectories = 65535;

/// Whether a classic or big TIFF file's first page, the one the decoders read, is a picture the
/// program opens (ka::ImageSizeAccepted) that its bytes hold: each strip or tile it lists lies
/// within the file, and the file bytes they cover (each byte counted once) can code the picture
/// in the page's compression (the whole rows of an uncompressed page; PixelsFit for the others), and
/// a JPEG page's streams (its strips and tiles after its JPEGTables, or an old-style page's
/// JPEGInterchangeFormat stream) and a Photoshop thumbnail's, with the thumbnails inside it, are
/// held to the JPEG walk (JpegScansFit) as a JPEG file is.
/// Its chain of directories must end within kMaxTiffDirectories without coming back on itself.
/// A decoder takes memory for the whole page its directory states before it reads a strip, so a
/// page of a few bytes made large by directories or tables it does not need is refused here.
/// TooLarge for a page larger than the program opens, Damaged otherwise.
Verdict TiffPageFits(const uchar* data, qint64 size);

} // namespace ka::ImageFileChecks
