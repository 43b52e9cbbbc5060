#pragma once

#include <QString>

namespace ka {

/// \brief One row of a ka::OptionsList: an entry with a check box, a plain text row or a heading.
///
/// The caller owns the rows; the dialog writes only `checked`. The last four fields are the
/// caller's own data and are never read by the dialog.
struct OptionsListItem
{
    QString text;
    bool checkable = false;
    bool checked = false;
    /// Drawn as white text on black, above the entries it groups.
    bool heading = false;
    int tag = 65535;
    int group = -1;
    int index = -1;
    bool alternate = false;
};

} // namespace ka
