#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

namespace ka {

/// \brief Cuts the byte stream of an artwork-editor connection into whole messages.
///
/// The link's messages carry no length: each one is measured by reading it (a version message is
/// 12 bytes, a save request its code, a label packet runs to its end tag, a distortion-grid
/// request to its last point). Bytes after a whole message are kept for the next one, so two
/// messages in one write both come out, in order, and a message split over several writes comes
/// out once, whole. A message with an unknown code cannot be measured: everything held is then
/// dropped. Nothing is allocated beyond the bytes held, which never exceed the cap.
class EditorMessageFramer
{
public:
    enum class Result { Message, NeedMore, Dropped };

    /// majorVersion gives the version label packets are read with (it decides their optional
    /// fields); it is asked each time a packet is measured, as a version message may change it.
    explicit EditorMessageFramer(std::function<int()> majorVersion, int capBytes = 256 * 1024 * 1024);

    /// Holds more received bytes. False, with everything dropped, when the cap would be passed.
    bool Append(const char* data, int length);
    /// Message: the next whole message is in message and no longer held. NeedMore: what is held
    /// is the start of a message. Dropped: what was held could not be a message and is gone (message
    /// holds it, to be counted).
    Result Next(QByteArray& message);
    /// Forgets what is held (a cut message after a quiet spell); returns how many bytes that was.
    int Clear();
    int Held() const { return int(m_pending.size()); }

private:
    // The length of the message at the start of the held bytes; 0 when more is needed, -1 when
    // it cannot be a message.
    qint64 MessageLength();
    qint64 PacketLength(int offset);

    std::function<int()> m_majorVersion;
    int m_cap;
    QByteArray m_pending;
    // Label packets are only measured once an end tag may have arrived since the last try.
    int m_endTagSearchFrom = 0;
};

} // namespace ka
