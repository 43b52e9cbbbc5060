#pragma once

#include "model/core/Exception.h"

#include <QRectF>
#include <QVector>

namespace ka {

/// \brief The error of all carton code: a ka::Exception that also names the die-line faces and
/// edges at fault and the part of the die-line to show the user.
///
/// Thrown by value. Callers that only know ka::Exception still pass it on whole when they rethrow
/// with a bare `throw;`, so the user-facing catch can mark the faces, edges and rectangle.
class CartonException : public Exception
{
public:
    /// Codes of the carton builders.
    enum ErrorCode : int {
        NoFaces = 0,
        IncompleteFace = 1,
        UnreachedFaces = 2,
        NotCartonModel = 3,
        DuplicateFace = 5,
        BadFold = 7,
    };

    CartonException(const QString& message, int code, const QVector<int>& faceIDs, const QVector<int>& edgeIDs,
                    const QRectF& highlight, const char* file = nullptr, int line = 0);
    CartonException(const CartonException& other) = default;
    CartonException& operator=(const CartonException& other) = default;

    /// Identifiers of the faces at fault.
    QVector<int> faceIDs;
    /// Identifiers of the edges at fault; may be empty.
    QVector<int> edgeIDs;
    /// In die-line coordinates: top-left corner, width and height.
    QRectF highlight;
};

/// Throws a ka::CartonException carrying the caller's source file and line.
#define KA_THROW_CARTON(message, code, faceIDs, edgeIDs, highlight)                                            \
    throw ::ka::CartonException((message), (code), (faceIDs), (edgeIDs), (highlight), __FILE__, __LINE__)

} // namespace ka
