#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

namespace ka::testing {

/// \brief Compares a rendered picture with tests/<folder>/golden/<name>.png.
///
/// A pixel differs when any channel is off by more than channelTolerance; the check passes when at
/// most maxDiffering pixels differ. On failure the picture and a difference image (differing
/// pixels red, on a darkened copy of the golden) are written to the temporary folder and both paths
/// are printed. A missing golden fails. With ZUNO_WRITE_GOLDENS=1 in the environment the picture is
/// written as the golden instead (look at it before committing it).
::testing::AssertionResult MatchesGolden(const QImage& image, const QString& folder, const QString& name,
                                         int channelTolerance = 2, int maxDiffering = 0);

/// Pixels whose colour moved by more than a little (the channels' differences summed above 12)
/// between two frames of the same scene; -1 when the sizes differ.
int ChangedPixels(const QImage& a, const QImage& b);

/// Mean difference in levels per channel of a picture from a reference, the picture scaled to the
/// reference's size first when the two differ.
double MeanChannelDifference(const QImage& picture, const QImage& reference);

} // namespace ka::testing
