/*
 * Hands message, code, file and line to the base and copies the face, edge and rectangle details
 * into members.
 */
#include "carton/engine/CartonException.h"

namespace ka {

CartonException::CartonException(const QString& message, int code, const QVector<int>& faceIDs,
                                 const QVector<int>& edgeIDs, const QRectF& highlight, const char* file, int line)
    : Exception(message, code, file, line), faceIDs(faceIDs), edgeIDs(edgeIDs), highlight(highlight)
{
}

} // namespace ka
