#pragma once

#include "model/core/Exception.h"

namespace ka {

/// \brief Every failure of the PDF layer: a file that is missing, not a PDF, damaged or cut short,
/// and any error the PDF library reports while reading or rendering.
///
/// Callers that face the user catch it as a ka::Exception and show its message.
class PdfException : public Exception
{
public:
    using Exception::Exception;
};

} // namespace ka
