#pragma once

#include <QString>

namespace qel::platform {

// Makes a batch of files that were committed with AtomicFile::Durability::Deferred into one folder
// durable at once: one sync of the folder's file system instead of one wait for the disk per file.
// Made before the first of them is written, so that a write the kernel fails in the background in
// the meantime is reported by sync() as well.
class FolderSync
{
public:
    // `folder` as a batch uses it: empty means the current directory.
    explicit FolderSync(const QString& folder);
    ~FolderSync();
    FolderSync(const FolderSync&) = delete;
    FolderSync& operator=(const FolderSync&) = delete;

    // Puts everything written to the folder's file system since construction on disk, names
    // included. False when the folder could not be opened or the file system reports a failed write.
    bool sync();

    // What the failure was, for diagnostics.
    const QString& errorString() const { return m_error; }

private:
    bool fail(const char* step);

    QString m_folder;
    int m_fd = -1;
    bool m_unreadable = false; // writable perhaps, but not to be opened
    QString m_error;
};

} // namespace qel::platform
