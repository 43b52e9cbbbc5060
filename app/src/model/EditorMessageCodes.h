#pragma once

#include <QtGlobal>

namespace ka {

/// \brief The four-character codes of the artwork-editor link. A code travels as a little-endian
/// 32-bit integer whose most significant byte is its first character, so the bytes on the wire
/// are the characters in reverse order.
namespace EditorCode {

constexpr qint32 Make(const char (&text)[5])
{
    return qint32((quint32(quint8(text[0])) << 24) | (quint32(quint8(text[1])) << 16)
                  | (quint32(quint8(text[2])) << 8) | quint32(quint8(text[3])));
}

/// Editor to program: major and minor version of its plug-in.
constexpr qint32 kVern = Make("VERN");
/// Both ways: a label packet (this is its first tag).
constexpr qint32 kZuno = Make("ZUNO");
/// Editor to program: a packet of a new label follows.
constexpr qint32 kNewl = Make("NEWL");
/// Both ways: a distortion-grid request, and its answer.
constexpr qint32 kDstd = Make("DSTD");
/// Program to editor: open a file for a label.
constexpr qint32 kQpen = Make("QPEN");
/// Program to editor: save your file data back.
constexpr qint32 kSave = Make("SAVE");
/// Program to editor: as kSave, after a visibility change.
constexpr qint32 kVisc = Make("VISC");
/// Inside a label packet: the label list, and the packet's end.
constexpr qint32 kLabl = Make("LABL");
constexpr qint32 kDend = Make("DEND");

static_assert(kZuno == 0x5A554E4F && kLabl == 0x4C41424C && kDend == 0x44454E44, "codes as the editors send them");

} // namespace EditorCode

} // namespace ka
