#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStringList>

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

/// Every path below folder, sorted.
inline QStringList TreeOf(const QString& folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    return paths;
}

/// What the home folder holds at its top level.
inline QStringList HomeListing()
{
    return QDir::home().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace ka::testing
