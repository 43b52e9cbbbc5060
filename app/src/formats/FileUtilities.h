#pragma once

#include <QString>

namespace ka {

/// \brief File-name helpers shared by the exports.
class FileUtilities
{
public:
    /// folder + "/" + base + n (+ suffix) for the smallest n >= 0 for which no entry of that name
    /// exists in folder. With a suffix the number is chosen for the whole name, suffix included.
    static QString UniqueName(const QString& folder, const QString& base, const QString& suffix = QString());
};

} // namespace ka
