#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>

#include <functional>

namespace ka::testing {

/// An int32 as it travels on the artwork-editor link.
inline QByteArray LinkInt32(qint32 value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

/// Runs the event loop until done or ms passed; whether done.
inline bool SpinLinkUntil(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

inline void SpinLink(int ms)
{
    SpinLinkUntil([] { return false; }, ms);
}

/// The stand-in plug-in writes bytes in one write.
inline void PeerWrite(QLocalSocket& peer, const QByteArray& bytes)
{
    peer.write(bytes);
    peer.flush();
    peer.waitForBytesWritten(2000);
}

} // namespace ka::testing
