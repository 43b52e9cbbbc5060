#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

namespace ka {

class ByteBuffer;

/// \brief What an artwork editor learns of one model of the document: the names of its meshes
/// (with each mesh's material), materials and labels, and its labels' effect layers (with the
/// label each belongs to). Texts are UTF-8.
class EditorModelRecord
{
public:
    struct MeshEntry
    {
        std::string name;
        /// Index into materialNames.
        quint32 material = 0;

        bool operator==(const MeshEntry& other) const { return name == other.name && material == other.material; }
    };

    struct LayerEntry
    {
        std::string name;
        /// Index into labelNames.
        quint32 label = 0;

        bool operator==(const LayerEntry& other) const { return name == other.name && label == other.label; }
    };

    /// False, with the record unchanged, when the message is short or a count is more than it holds.
    bool Read(ByteBuffer& buffer);
    bool Write(ByteBuffer& buffer) const;

    /// Appends the records of a list to records; stops at the first record that cannot be read
    /// (the records read before it stay) and returns false then.
    static bool ReadList(ByteBuffer& buffer, std::vector<EditorModelRecord>& records);
    static bool WriteList(ByteBuffer& buffer, const std::vector<EditorModelRecord>& records);

    bool operator==(const EditorModelRecord& other) const;
    bool operator!=(const EditorModelRecord& other) const { return !(*this == other); }

    std::string name;
    std::vector<MeshEntry> meshes;
    std::vector<std::string> materialNames;
    std::vector<std::string> labelNames;
    std::vector<LayerEntry> layers;
};

} // namespace ka
