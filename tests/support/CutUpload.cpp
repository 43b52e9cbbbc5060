#include "support/CutUpload.h"

#include <QRegularExpression>

namespace ka::testing {

std::optional<CutUpload> ReadCutUpload(const QString& service, const QString& text)
{
    const QRegularExpression part(QStringLiteral("^The upload to the %1 service was cut off: the connection closed "
                                                 "after at least (\\d+) of its (\\d+) bytes had been sent")
                                      .arg(QRegularExpression::escape(service)));
    if (const QRegularExpressionMatch match = part.match(text); match.hasMatch())
        return CutUpload{match.captured(1).toLongLong(), match.captured(2).toLongLong()};
    const QRegularExpression whole(QStringLiteral("^The connection to the %1 service was cut off once the request's "
                                                  "(\\d+) bytes had been sent")
                                       .arg(QRegularExpression::escape(service)));
    if (const QRegularExpressionMatch match = whole.match(text); match.hasMatch())
        return CutUpload{match.captured(1).toLongLong(), match.captured(1).toLongLong()};
    return std::nullopt;
}

} // namespace ka::testing
