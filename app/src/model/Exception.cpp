/*
 * Builds the exception's text, adding source file and line only when a file is given.
 */
#include "model/Exception.h"

namespace ka {

Exception::Exception(const QString& message, int code, const char* file, int line)
    : m_message(file ? QStringLiteral("%1\nFile: %2\nLine: %3 ").arg(message, QString::fromUtf8(file)).arg(line)
                     : message),
      m_code(code)
{
}

} // namespace ka
