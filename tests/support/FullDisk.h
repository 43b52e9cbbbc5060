#pragma once

#include <QString>

namespace ka::testing {

/// A disk that fills up, for tests of what the program says then. The running test program starts
/// itself again for one test (its name begins with DISABLED_, so it runs only so) in a mount
/// namespace of its own, where folder is a small tmpfs: no root is needed where user namespaces
/// are allowed (unshare --user --map-root-user --mount), and nothing outside the child sees it.
/// The child finds the folder in ZUNO_FULL_DISK (FullDiskFolder).
struct FullDiskRun
{
    bool started = false; ///< false: this machine lets no namespace be made (why in output)
    int exitCode = -1;
    QString output;
};
FullDiskRun RunWithFullDisk(const QString& test, int sizeKb = 256);

/// The child's small disk; empty in any other run.
QString FullDiskFolder();

/// Makes the child's small disk read-only from now on (a remount, as a disk the system found
/// faulty goes); false when the system refuses.
bool RemountReadOnly(const QString& folder);

/// The same start of one test in a child process, there with a file-size limit of limitBytes (the
/// shell's ulimit -f) and SIGXFSZ at its default action, whatever this process does with it: what
/// the child does at the limit is its own code's doing. started is false only when the child does
/// not start.
FullDiskRun RunWithFileSizeLimit(const QString& test, qint64 limitBytes);

/// Writes filler files into folder until the disk refuses a byte more; true when it did.
bool FillDisk(const QString& folder);

} // namespace ka::testing
