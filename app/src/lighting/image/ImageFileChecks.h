#pragma once

#include <QtGlobal>

class QIODevice;

namespace ka {

/// \brief What a picture file must hold before a decoder sees it: the checks that keep a few
/// hundred hostile bytes from costing gigabytes or minutes inside an image library.
///
/// The decoders allocate (and clear) the whole picture their header states before they read a
/// pixel, and some walk tables whose length only the header gives; these checks hold the
/// header's claims against the bytes the file has.
namespace ImageFileChecks {

/// How a picture's bytes are coded, for the most a byte of the file can expand into.
enum class Coding {
    Raw,      ///< one stored byte or more for every pixel
    RunCoded, ///< run lengths of 128 to 255 pixels a packet (Targa, BMP, PSD)
    Deflated, ///< zlib streams of 1-bit pixels at best (PNG)
    Lzw,      ///< 12-bit LZW codes of 1-bit pixels at best (GIF, TIFF)
    Jpeg,     ///< at least one bit for every 8 x 8 block
};

/// Whether a file of fileBytes can hold a picture of width by height pixels in that coding;
/// pictures of up to 64 MB as 32-bit pixels are always let through.
bool PixelsFit(qint64 fileBytes, qint64 width, qint64 height, Coding coding);

/// What a check found: a file its decoder may read, one whose picture is larger than the program
/// opens (ka::ImageSizeAccepted), or a damaged one.
enum class Verdict { Whole, TooLarge, Damaged };

/// Whether every attribute an OpenEXR file's headers state fits in the file, its channel list in
/// its attribute, each picture's data window is one the program opens and the file holds the
/// offset table and a chunk for every block its data window and tiling declare (Whole); TooLarge
/// for a data window larger than the program opens; Damaged otherwise. Reads from the start of
/// device and leaves it there.
Verdict ExrAttributesFit(QIODevice& device);

/// Whether a Radiance HDR file's header is whole and its scanlines hold exactly the pixels its
/// resolution line declares (run lengths that add up to the width, no empty runs, flat lines of
/// four bytes a pixel); TooLarge for a resolution larger than the program opens. Reads from the
/// start of device and leaves it there.
Verdict HdrScanlinesFit(QIODevice& device);

} // namespace ImageFileChecks

} // namespace ka
