/*
 * Decides from a file's suffix whether its kind is imported, and from an STL file's bytes whether
 * the file is complete. StlWhole loads the file once and accepts it when either the binary or the
 * text check passes. Nothing is kept between calls.
 */
#include "model/ImportedFileCheck.h"

#include "model/AssimpImport.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace ka::ImportedFileCheck {

namespace {

bool StlBinaryWhole(const QByteArray& bytes)
{
    if (bytes.size() < 84)
        return false;
    const qint64 faces = qFromLittleEndian<quint32>(bytes.constData() + 80);
    // 80 header bytes, a 4-byte count and 50 bytes per face: one face makes 134 bytes. The count
    // is widened to 64 bits, so the product does not overflow.
    if (faces > qint64(kMaxImportFaces) || 84 + 50 * faces != bytes.size())
        return false;
    for (qint64 f = 0; f < faces; ++f) {
        const char* face = bytes.constData() + 84 + 50 * f;
        // The normal and three vertices are 12 floats, 48 bytes; the last 2 bytes of a face are
        // not looked at. The floats are copied out because face 1 starts at byte 134, which is not
        // a multiple of 4.
        for (int v = 0; v < 12; ++v) {
            float value;
            std::memcpy(&value, face + 4 * v, 4);
            if (!std::isfinite(value))
                return false;
        }
    }
    return true;
}

// solid [name] { facet normal x y z outer loop { vertex x y z }x3 endloop endfacet } endsolid [name]
bool StlTextWhole(const QByteArray& bytes)
{
    for (const char c : bytes)
        if (c != '\t' && c != '\n' && c != '\r' && (uchar(c) < 0x20 || uchar(c) > 0x7e))
            return false;
    const QList<QByteArray> lines = bytes.split('\n');
    int state = 0; // 0 before solid, 1 between facets, 2 in a facet, 3 in its loop, 4 loop ended, 5 ended
    int vertices = 0;
    const auto numbers = [](const QList<QByteArray>& words, int from) {
        if (words.size() != from + 3)
            return false;
        for (int i = from; i < from + 3; ++i) {
            bool ok = false;
            const double value = words[i].toDouble(&ok);
            // The bound lies below the largest float (about 3.4e38), so an accepted value stays
            // finite when narrowed to float.
            if (!ok || !std::isfinite(value) || std::fabs(value) > 3.0e38)
                return false;
        }
        return true;
    };
    for (const QByteArray& line : lines) {
        const QList<QByteArray> words = line.simplified().split(' ');
        const QByteArray& first = words[0];
        if (first.isEmpty())
            continue;
        if (state == 0 && first == "solid")
            state = 1;
        else if (state == 1 && first == "facet" && words.size() > 1 && words[1] == "normal" && numbers(words, 2))
            state = 2;
        else if (state == 2 && first == "outer" && words.size() == 2 && words[1] == "loop")
            state = 3, vertices = 0;
        else if (state == 3 && first == "vertex" && numbers(words, 1) && vertices < 3)
            ++vertices;
        else if (state == 3 && first == "endloop" && words.size() == 1 && vertices == 3)
            state = 4;
        else if (state == 4 && first == "endfacet" && words.size() == 1)
            state = 1;
        else if (state == 1 && first == "endsolid")
            state = 5;
        else if (state == 5 && first == "solid")
            state = 1; // files of several solids
        else
            return false;
    }
    // A text cut off after a complete facet stops in state 1 and is refused.
    return state == 5;
}

} // namespace

bool KindImported(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const char* kind : {"dae", "lxo", "3ds", "ase", "obj", "lwo", "ms3d", "stl"})
        if (suffix == QLatin1String(kind))
            return true;
    return false;
}

bool StlWhole(const QString& path)
{
    QFile file(path);
    // The size is tested before readAll, so an oversized file is not loaded; the bound holds for
    // text files too.
    if (!file.open(QIODevice::ReadOnly) || file.size() > qint64(84) + 50 * qint64(kMaxImportFaces))
        return false;
    const QByteArray bytes = file.readAll();
    return StlBinaryWhole(bytes) || StlTextWhole(bytes);
}

} // namespace ka::ImportedFileCheck
