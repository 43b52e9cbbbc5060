#pragma once

class QDataStream;

namespace ka {

class DocumentReader;
class DocumentWriter;

/// \brief The interface of every record the program stores in its keyed archive.
///
/// A record writes its members as keyed fields in Write and reads them back by key in Read, so
/// absent keys keep their defaults and unknown ones are skipped. Records derived from QObject carry
/// this as a secondary base. The destructor is virtual, so records held by pointer (lists of
/// records the loader allocates) are always destroyed whole.
class Serialise
{
public:
    virtual ~Serialise() = default;
    virtual void Read(DocumentReader& reader) = 0;
    virtual void Write(DocumentWriter& writer) const = 0;

protected:
    Serialise() = default;
    Serialise(const Serialise&) = default;
    Serialise& operator=(const Serialise&) = default;
};

/// Writes a nested record into the field the caller has begun, through the writer that owns the
/// stream's device. Only for the payload stream of a live DocumentWriter.
QDataStream& operator<<(QDataStream& stream, const Serialise& record);
/// Reads a nested record from the field the caller has entered, through the reader that owns the
/// stream's device. Only for the payload stream of a live DocumentReader.
QDataStream& operator>>(QDataStream& stream, Serialise& record);

} // namespace ka
