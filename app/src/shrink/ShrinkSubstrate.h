#pragma once

#include "model/core/Serialise.h"

#include <QString>
#include <QStringList>

namespace ka {

/// \brief A shrink film material: how far it shrinks along the cut length and the lay-flat length
/// (percent) and how the film tension is shared between the two directions.
///
/// Each substrate is its own small file in the shared "Substrates" folder; the carton board
/// substrates there use another extension.
class ShrinkSubstrate : public Serialise
{
public:
    ShrinkSubstrate() = default;
    ShrinkSubstrate(float horizShrink, float vertShrink, float horizTension, float vertTension);

    /// A missing key leaves that field as it was; the tensions are taken as stored.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// The shared folder that holds the substrate files.
    static QString Folder();
    /// The file of a substrate called name: its characters escaped, then ".sss".
    static QString FilePath(const QString& name);
    /// The names of the substrates in the folder and its subfolders, unescaped.
    static QStringList Names();
    /// Saves under FilePath(name), replacing an existing file only once the new one is complete.
    /// Throws ka::Exception when it cannot write.
    void Save(const QString& name) const;
    /// Reads the substrate called name; throws ka::Exception when the file is missing or corrupt.
    static ShrinkSubstrate Load(const QString& name);

    float horizShrink = 20.0f;
    float vertShrink = 20.0f;
    float horizTension = 0.5f;
    float vertTension = 0.5f;
};

} // namespace ka
