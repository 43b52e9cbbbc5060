#pragma once

#include "model/core/Serialise.h"

#include <QString>

namespace ka {

/// \brief What a project says about itself: for now its author, stored under "meta".
///
/// A new document takes the login name of the user who creates it; reading a project keeps the
/// stored author, so a file passed between people names the one who made it.
class DocumentMetaData : public Serialise
{
public:
    DocumentMetaData() = default;
    DocumentMetaData(const DocumentMetaData& other) = default;
    DocumentMetaData& operator=(const DocumentMetaData& other) = default;

    /// A missing "author" leaves the author as it was.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    QString author;
};

} // namespace ka
