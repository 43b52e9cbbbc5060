#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace ka::testing {

// What a message about an upload whose connection closed before the service answered says of it.
struct CutUpload
{
    qint64 sent = 0;  ///< bytes the network layer last reported handing on
    qint64 total = 0; ///< the request's whole length
};

// Reads the message the program shows for an upload to `service` cut off before an answer, in
// either of its two forms: part of the body had gone when the network layer last reported, or all
// of it had (the system's buffers may take a whole body before the peer closes, as on a loaded
// machine). None when the text is neither.
std::optional<CutUpload> ReadCutUpload(const QString& service, const QString& text);

} // namespace ka::testing
