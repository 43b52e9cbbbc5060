#pragma once

class QSaveFile;
class QString;

namespace ka {

/// Writes out what the file still buffers and, only when every write reached the disk, renames the
/// file over its target. A disk that fills up shows only when the last buffered bytes are written,
/// which QSaveFile::commit() does without looking at the outcome: it would rename a truncated file
/// over the older one. On any failure the new file is discarded and the target keeps every byte.
/// failure, when given, receives why (that the disk is full, where it is).
bool CommitSaveFile(QSaveFile& file, QString* failure = nullptr);

} // namespace ka
