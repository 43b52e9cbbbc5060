#pragma once

// The tables of hostile inputs beside the readers: the bounds every reader keeps for one input
// and a temporary folder of its own for the reads.

#include "support/ResourceCost.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>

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

/// A progressive JPEG of width x height pixels in components components (1 grey, 3 YCbCr at
/// 4:2:0): a table of one code for each coefficient class, a DC scan of every component, then
/// scans spectral scans of the first component's AC coefficients, all without data. A decoder goes
/// through every block of the picture for each scan, however few bytes it holds.
QByteArray ProgressiveJpeg(int width, int height, int components, int scans);

/// A picture of width x height with what makes a photo hard to code: smooth shading, sharp edges
/// of every direction, fine texture and noise (the same pixels on every call).
QImage PhotoLikePicture(int width, int height);

/// Feeds a road that reads a picture file the user names the pictures every such road must take or
/// refuse: the stored progressive JPEG of empty scans and one of 4000 x 4000 pixels with 10,000,
/// refused within the hostile inputs' bounds; an ordinary photo-like picture of photoSize as a
/// progressive and a baseline JPEG and as a 16-bit PNG, each taken at its size. read gets the path
/// (named <road>-<case>.jpg or .png) and whether the road must refuse it (so it can answer the
/// road's message), and gives the picture the road took, null when it took none.
void ExpectPictureRoad(const QString& road, const std::function<QImage(const QString& path, bool refused)>& read,
                       const QSize& photoSize = QSize(640, 480));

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
