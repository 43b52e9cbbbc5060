/*
 * Carries Qt text into assimp's fixed-size string through one bounded copy, which the material
 * helper reuses to build a temporary for AddProperty.
 */
#include "model/AssimpStrings.h"

#include <QByteArray>

#include <assimp/material.h>
#include <assimp/types.h>

#include <cstring>

namespace ka {

void SetAssimpString(aiString& out, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    constexpr int kMaxBytes = MAXLEN - 1;
    if (bytes.size() > kMaxBytes) {
        // If a three-byte character starts at byte 1022, byte 1023 is a continuation byte, so the
        // cut moves to 1022.
        int cut = kMaxBytes;
        // Step back over continuation bytes so the cut never splits a character.
        while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    out.length = ai_uint32(bytes.size());
    std::memcpy(out.data, bytes.constData(), size_t(bytes.size()));
    out.data[bytes.size()] = '\0';
}

void AddStringProperty(aiMaterial* material, const QString& text, const char* key, unsigned int semantic,
                       unsigned int index)
{
    aiString value;
    SetAssimpString(value, text);
    material->AddProperty(&value, key, semantic, index);
}

} // namespace ka
