#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace ka::testing {

/// What running a piece of code cost the process.
struct Cost
{
    qint64 ms = 0;     ///< processor time (user and system), in milliseconds
    qint64 peakKb = 0; ///< peak resident memory above what the process held before, -1 when unknown
    qint64 written = 0; ///< bytes handed to write calls, files and pipes, -1 when unknown
};

/// Bytes the process has handed to write calls so far ("wchar" of /proc/self/io), or -1.
qint64 WrittenBytes();

/// Processor time of the process so far, in milliseconds: what a load costs, whatever else the
/// machine runs at the same time.
qint64 ProcessorMs();

/// Runs f and measures its processor time, its peak memory (the kernel's high-water mark is
/// reset to the current size first) and what it wrote.
Cost Measure(const std::function<void()>& f);

/// Prints what reading one hostile input cost ("<what>: N ms, N KB, N bytes written") and checks
/// the bounds every reader keeps for it: under 2 s of processor time, 256 MB of memory above
/// the baseline and 64 MB written.
void ExpectHostileInputBounds(const Cost& cost, const QString& what);

/// Points the process's temporary folder (TMPDIR) at a fresh folder of its own while it lives, so
/// what a reader writes or leaves there can be told from other programs' files.
class PrivateTemporaryFolder
{
public:
    PrivateTemporaryFolder();
    ~PrivateTemporaryFolder();
    PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
    PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;
    const QString& Path() const { return m_folder; }
    /// The names in the folder, hidden ones included, separated by spaces.
    QString Entries() const;

private:
    QByteArray m_previous;
    QString m_folder;
};

} // namespace ka::testing
