#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ka {

/// \brief The picture formats a file dialog offers, held against the file the user chose.
///
/// A file dialog's filter lists suffixes ("Images(*.jpg *.png *.psd)"), but a user may type any
/// name, and a decoder picked by the name or by the bytes would read whatever the installed
/// plug-ins read. A road that asks the user for a picture reads it only as the format its suffix
/// names, and only when the filter offers that suffix and the file's first bytes are that format.
namespace OfferedImageFormats {

/// The suffixes a filter offers, lower case, in order: every "*.ext" pattern of its entries
/// (";;" between entries).
QStringList Suffixes(const QString& filter);

/// Whether head (the first bytes of a file, at least 18 where it has them) begins as a picture of
/// the format suffix names does ("jpg", "png", "tif", ...); false for a suffix of no format the
/// program reads.
bool HeadIsFormat(const QByteArray& head, const QString& suffix);

/// The most bytes HeadIsFormat looks at.
constexpr int kHeadBytes = 18;

/// Why the file a dialog of that filter gave is not read (the program's own words), or an empty
/// text when it may be: a suffix the filter does not offer (under none of its format's names: a
/// filter of "*.tiff" offers ".tif" too, one of "*.jpg" ".jpeg", in any case), or bytes that are not
/// the format the suffix names, or a file that cannot be opened.
QString Refusal(const QString& path, const QString& filter);

/// The same for a picture whose first bytes are head and whose format the suffix names (a
/// server's "png").
QString Refusal(const QByteArray& head, const QString& suffix, const QString& filter);

} // namespace OfferedImageFormats

} // namespace ka
