#pragma once

#include <QSize>
#include <QtGlobal>

#include <functional>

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
    /// the scans' entropy-coded bytes of an arithmetic-coded JPEG, 65536 bytes of 32-bit pixels a byte
    ArithmeticJpeg,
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

/// What a JPEG file's markers state, read before any decoder sees it.
struct JpegFrame
{
    int width = 0;
    int height = 0;
    int scans = 0; ///< start-of-scan markers up to the end of the picture
    /// comment, APP1 and APP2 segments in the whole file, counted where the walk reached its end
    int keptSegments = 0;
};

/// Whether a JPEG file's markers describe a picture a decoder may read within bounds: one frame
/// of a coding the library reads, a picture the program opens (ka::ImageSizeAccepted) and no
/// larger than the file's bytes can code (PixelsFit), and scans that pass over the picture's
/// blocks at most kMaxJpegPasses times and over kMaxJpegBlockScans blocks in all. An
/// arithmetic-coded frame codes a block of zeros in a small fraction of a bit, and its decoder
/// goes on past the end of the scans' bytes as if they held zeros, so its scans' entropy-coded
/// bytes (not the file's) must hold the picture at Coding::ArithmeticJpeg. A progressive
/// decoder goes through every block of a scan's components for every scan, however few bytes the
/// scan holds, before it gives a row: ten thousand empty scans of a large frame are hours of
/// work. Comment, APP1 and APP2 segments (the ones Qt's JPEG reader has libjpeg keep, each put at
/// the end of a list the library walks from its head) may number at most kMaxJpegKeptSegments.
/// TooLarge for a picture larger than the program opens, Damaged otherwise; frame holds what was
/// read.
Verdict JpegScansFit(const uchar* data, qint64 size, JpegFrame& frame);

/// As JpegScansFit, for a stream whose decoder reads its tables first from a stream of their own (a
/// TIFF's JPEGTables: a start marker, tables, an end marker): the tables' segments up to where the
/// decoder ends them, then the stream's after its own start marker, walked as one file. The tables
/// may state no frame (a decoder keeps only their tables).
Verdict JpegScansFit(const uchar* tables, qint64 tablesSize, const uchar* data, qint64 size, JpegFrame& frame);

/// What a walk hands on of each marker segment it passes: its marker and body (as much of the body
/// as the file holds, where the file ends inside it); anything but Whole refuses the stream.
using JpegSegmentCheck = std::function<Verdict(int marker, const uchar* body, qint64 bytes)>;

/// As JpegScansFit, each segment also held to check.
Verdict JpegScansFit(const uchar* data, qint64 size, JpegFrame& frame, const JpegSegmentCheck& check);

/// The most times a JPEG's scans may pass over its blocks (a progressive file of the usual scan
/// scripts passes over them four to six times).
constexpr qint64 kMaxJpegPasses = 128;
/// The most blocks a JPEG's scans may go through in all, however large the picture (the usual
/// scripts over the largest 4:4:4 picture the program opens go through under 50 million).
constexpr qint64 kMaxJpegBlockScans = qint64(1) << 27;
/// The most comment, APP1 and APP2 segments a JPEG file may hold (a camera's or an editor's file
/// holds a few Exif and XMP segments and up to 255 of a colour profile; keeping 60,000 of them
/// costs libjpeg seconds, 200,000 minutes).
constexpr int kMaxJpegKeptSegments = 4096;

/// Whether a Radiance HDR file's header is whole and its scanlines hold exactly the pixels its
/// resolution line declares (run lengths that add up to the width, no empty runs, flat lines of
/// four bytes a pixel); TooLarge for a resolution larger than the program opens. Reads from the
/// start of device and leaves it there.
Verdict HdrScanlinesFit(QIODevice& device);

/// Whether a PNG file's header chunk states a picture the program opens (ka::ImageSizeAccepted) of
/// a colour type and bit depth the format defines, not interlaced or interlaced by Adam7, whose
/// rows the file's bytes can code: the rows as its filters code them (a filter byte, then width x
/// channels x bit depth bits, for every row of every pass) are let through whatever the bytes for
/// pictures of up to 64 MB as 32-bit pixels and 64 MB of rows, and beyond that only as many as
/// deflate's best (1032 bytes a byte) makes of the file's bytes. A decoder takes memory for the
/// whole picture its header states before it reads a row. TooLarge for a picture larger than the
/// program opens, Damaged otherwise.
Verdict PngHeaderFits(const uchar* data, qint64 size);

/// The size Qt's GIF reader decodes a GIF file's first picture at: its logical screen, or where
/// that is 0 the first image's right and bottom edges (the size it states is the first image's
/// where the screen is more than ten times that image). Invalid when no image comes first.
QSize GifDecodedSize(const uchar* data, qint64 size);

/// Whether the icon an ICO or CUR file's reader decodes, its first, is of the size its directory
/// entry states (0 for 256): an icon of PNG bytes is decoded at the size its own header gives,
/// however small the entry, and is held to PngHeaderFits as a PNG file is; the bitmap ones are read
/// at most 256 pixels a side. Damaged otherwise.
Verdict IconFits(const uchar* data, qint64 size);

} // namespace ImageFileChecks

} // namespace ka
