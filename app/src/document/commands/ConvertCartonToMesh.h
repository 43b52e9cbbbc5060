#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"

namespace ka {

/// Freezes a carton into plain geometry at its current fold state; undo puts back the carton as
/// it was when the command was built. Later redos put back what the first one made.
class ConvertCartonToMesh : public DocCmd
{
public:
    ConvertCartonToMesh(const QSharedPointer<Document>& document, int modelIndex);
    void redo() override;
    void undo() override;

private:
    int m_modelIndex;
    Model m_saved;
    Model m_converted;
    bool m_made = false;
};

} // namespace ka
