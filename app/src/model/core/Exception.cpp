#include "model/core/Exception.h"

namespace ka {

Exception::Exception(const QString& message, int code, const char* file, int line)
    // All three placeholders in one pass: a second arg() would fill a "%1" that the message or file
    // name itself contains.
    : m_message(file ? QStringLiteral("%1\nFile: %2\nLine: %3 ")
                           .arg(message, QString::fromUtf8(file), QString::number(line))
                     : message),
      m_code(code)
{
}

} // namespace ka
