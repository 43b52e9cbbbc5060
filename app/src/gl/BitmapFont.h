#pragma once

#include <QByteArray>
#include <QSharedPointer>
#include <QString>

namespace ka {

/// \brief The bytes of one TrueType font file, read whole and not parsed; the text renderer bakes
/// its glyph atlas from them.
class BitmapFont
{
public:
    /// Throws ka::Exception "Unable to load font file %1" when the file cannot be read.
    explicit BitmapFont(const QString& fileName);
    static QSharedPointer<BitmapFont> Make(const QString& fileName);

    void Load(const QString& fileName);
    void Clear();
    const QByteArray& Data() const { return m_data; }
    bool IsEmpty() const { return m_data.isEmpty(); }

private:
    QByteArray m_data;
};

} // namespace ka
