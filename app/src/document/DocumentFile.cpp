// The project record of ka::Document.

#include "document/Document.h"

#include "model/Exception.h"

namespace ka {

void Document::Read(DocumentReader&)
{
    // Interim: the project record is not built yet; nothing is read and nothing changes.
    KA_THROW(tr("Project files cannot be read yet"), 0);
}

void Document::Write(DocumentWriter&) const
{
    // Interim: the project record is not built yet; nothing is written.
    KA_THROW(tr("Project files cannot be written yet"), 0);
}

} // namespace ka
