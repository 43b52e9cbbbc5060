#pragma once

#include <QString>

struct aiMaterial;
struct aiString;

namespace ka {

/// The text as UTF-8 cut to the 1023 bytes an assimp string holds, never inside a character.
void SetAssimpString(aiString& out, const QString& text);

/// Adds the text to the material as a string property (UTF-8, cut as SetAssimpString does).
void AddStringProperty(aiMaterial* material, const QString& text, const char* key, unsigned int semantic,
                       unsigned int index);

} // namespace ka
