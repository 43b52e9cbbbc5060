#include "model/ReadMaterialColour.h"

#include <assimp/material.h>

#include <algorithm>

namespace ka {

QColor ReadMaterialColour(const aiMaterial* material, const char* key, unsigned int semantic, unsigned int index,
                          unsigned int count)
{
    // The property's own length decides count, so a longer property must not reach past the buffer.
    constexpr unsigned int kMaxComponents = 4;
    ai_real values[kMaxComponents] = {1, 1, 1, 1};
    unsigned int read = std::min(count, kMaxComponents);
    if (!material || read == 0
        || aiGetMaterialFloatArray(material, key, semantic, index, values, &read) != aiReturn_SUCCESS || read == 0)
        return QColor(255, 255, 255);
    read = std::min(read, kMaxComponents);

    bool byteValues = false;
    for (unsigned int i = 0; i < std::min(read, 3u); ++i)
        byteValues = byteValues || values[i] > 1.1;
    if (read == 4 && values[3] > 1.1)
        read = 3;

    int components[kMaxComponents] = {255, 255, 255, 255};
    for (unsigned int i = 0; i < read; ++i) {
        double v = byteValues ? double(values[i]) : std::clamp(double(values[i]), 0.0, 1.0) * 255.0;
        // Out-of-range numbers (or NaN) of a damaged file must not give an invalid colour.
        if (!(v > 0.0))
            v = 0.0;
        else if (v > 255.0)
            v = 255.0;
        components[i] = int(v);
    }
    switch (read) {
    case 4:
        return QColor(components[0], components[1], components[2], components[3]);
    case 3:
        return QColor(components[0], components[1], components[2]);
    case 1:
        return QColor(components[0], components[0], components[0]);
    default:
        return QColor(255, 255, 255);
    }
}

} // namespace ka
