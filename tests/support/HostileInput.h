#pragma once

// The tables of hostile inputs beside the readers: the bounds every reader keeps for one input
// and a temporary folder of its own for the reads.

#include "support/ResourceCost.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QSize>
#include <QString>

#include <functional>
#include <utility>

class QAbstractButton;
class QImage;

namespace ka::testing {

/// Prints what reading one hostile input cost ("<what>: N ms, N KB, N bytes written") and checks
/// the bounds every reader keeps for it: under 2 s of processor time, 256 MB of memory above
/// the baseline and 64 MB written.
void ExpectHostileInputBounds(const Cost& cost, const QString& what);

/// The same for ordinary artwork however large (a page of fine print read by every pass): the
/// memory and write bounds of a hostile input, and 30 s of processor time, far above what the
/// largest such page costs here (about a second in the sanitizer build, where a loaded machine
/// took it past the 2 s of a hostile input). A page must never be refused for being detailed;
/// the bound only tells a pass gone quadratic.
void ExpectArtworkBounds(const Cost& cost, const QString& what);

/// A JPEG marker segment: 0xFF, marker, the length of body and its own two bytes, then body.
QByteArray JpegSegment(int marker, const QByteArray& body);

/// A progressive JPEG of width x height pixels in components components (1 grey, 3 YCbCr at
/// 4:2:0): a table of one code for each coefficient class, a DC scan of every component, then
/// scans spectral scans of the first component's AC coefficients, all without data. A decoder goes
/// through every block of the picture for each scan, however few bytes it holds.
QByteArray ProgressiveJpeg(int width, int height, int components, int scans);

/// A 64 x 64 JPEG whose frame comes after count segments of marker: 0xFE a comment of two bytes,
/// 0xE1 an Exif header, 0xE2 the head of a colour profile's chunk, others two bytes. Qt's reader
/// keeps each comment, APP1 and APP2 segment, at a cost that grows with the square of their count.
QByteArray JpegOfSegments(int marker, int count);

/// A picture of width x height with what makes a photo hard to code: smooth shading, sharp edges
/// of every direction, fine texture and noise (the same pixels on every call).
QImage PhotoLikePicture(int width, int height);

/// A grey 8-bit PNG of width x height whose rows fill gives (y, the row's width bytes), deflated a
/// row at a time: pictures larger than a test wants to hold whole.
QByteArray GreyPng(int width, int height, const std::function<void(int y, uchar* row)>& fill);

/// The 162-byte TIFF: a 64 x 64 RGB page in one LZW tile declared 65536 x 65536 (a 12.9 GB tile
/// for 9 bytes of data): a decoder that takes the tile's buffer as the header states it clears
/// gigabytes. The fuzz target of the picture files keeps it (fuzz/regressions/image_files).
QByteArray TiffOfHugeTile();
/// The TIFF of one 16384 x 16384 strip in JPEG compression whose stream is arithmetic-coded, with 16
/// bytes of scan after comments that make the strip as large as its picture seems to need (140 KB
/// for grey, samples 1; 400 KB for RGB, samples 3) and its quantisation table in the page's
/// JPEGTables: a decoder takes the whole picture, gigabytes, for the 16 bytes.
QByteArray TiffOfArithmeticJpegStrip(int samples);
/// The TIFFs every road that reads TIFF must refuse within the hostile inputs' bounds, by the names
/// they are tried under (without suffix): the 162-byte one of a huge tile and the arithmetic-coded
/// JPEG strips, grey and RGB.
QList<std::pair<QByteArray, QByteArray>> HostileTiffs();
/// picture as a JPEG-compressed TIFF of YCbCr strips as tiffcp writes it (an independent writer),
/// from the program's own TIFF export; empty when tiffcp fails.
QByteArray JpegTiff(const QImage& picture);
/// An icon file whose one entry's directory says 256 x 256 and whose image is a PNG of 23000 x
/// 23000 (of zero pixels, deflated): a reader that takes the directory's size decodes 2 GB.
QByteArray IcoOfLargePng();
/// An SVG of 120,000 translucent overlapping circles: seconds of drawing for a renderer.
QByteArray SvgOfCircles();

/// The formats known under more than one name, each as its names (lower case).
const QList<QStringList>& OtherFormatNames();
/// picture in the format suffix names: JPEG and PNG through Qt, TIFF through the program's own
/// export writer, OpenEXR through its HDR writer, the others through ImageMagick.
QByteArray PictureAs(const QImage& picture, const QString& suffix);

/// Feeds a road that reads a picture file the user names the pictures every such road must take or
/// refuse: the stored progressive JPEG of empty scans, one of 4000 x 4000 pixels with 10,000, and
/// JPEGs of 60,000 and of 200,000 comment, Exif or colour profile segments, refused within the
/// hostile inputs' bounds; an ordinary photo-like picture of photoSize as a progressive and a
/// baseline JPEG, as the baseline one with Exif, XMP and a colour profile in 255 chunks, and as a
/// 16-bit PNG, each taken at its size. read gets the path
/// (named <road>-<case>.jpg or .png) and whether the road must refuse it (so it can answer the
/// road's message), and gives the picture the road took, null when it took none.
///
/// A road of a file dialog gives the dialog's filter: it must take only the formats it offers, and
/// each under every name of the format, in any case (the photo written as each offered format and
/// named .jpg, .jpeg and .JPEG, .tif, .tiff and .TIFF, .png and .PNG ...; photos of a format it does
/// not offer, a BMP among them, are refused; a baseline photo named .jpeg is taken where it offers
/// *.jpg or *.jpeg), refuse a photo whose bytes are another format than its name says, and refuse
/// within the hostile bounds the TIFFs of HostileTiffs(), the icon of a large PNG and the SVG of many
/// circles, each under its own suffix (the offered one, *.tif or *.tiff, where there is one) and
/// under the filter's first suffix.
void ExpectPictureRoad(const QString& road, const std::function<QImage(const QString& path, bool refused)>& read,
                       const QSize& photoSize = QSize(640, 480), const QString& filter = QString());

/// Chooses path with the Background Image Manager's Add Image button (add) as a user would, and
/// answers the editor's warning (titled warning) where the road must refuse the picture: the
/// refused pictures, and only they, are warned about.
void ChooseTracingPicture(QAbstractButton* add, const QString& path, bool refused,
                          const QString& warning = QStringLiteral("Background Image"));

/// Points the process's temporary folder (TMPDIR) at a fresh folder of its own while it lives, so
/// what a reader writes or leaves there can be told from other programs' files.
class PrivateTemporaryFolder
{
public:
    PrivateTemporaryFolder();
    ~PrivateTemporaryFolder();
    PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
    PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;
    const QString& Path() const { return m_folder; }
    /// The names in the folder, hidden ones included, separated by spaces.
    QString Entries() const;

private:
    QByteArray m_previous;
    QString m_folder;
};

} // namespace ka::testing
