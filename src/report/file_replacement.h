#pragma once

#include <functional>
#include <optional>
#include <string>

namespace commpare {

// Why a file could not be written: the file and the system's words for the
// cause ("No space left on device", "Read-only file system", ...).
struct FileWriteFailure {
    std::string file;
    std::string cause;
};

// A file's name and the whole of what it is to hold.
struct FileText {
    std::string name;
    std::string contents;
};

// Checks that a file can be created beside `fileName`, by creating and
// removing a temporary there; nothing else is touched.
std::optional<FileWriteFailure> folderWriteProblem(const std::string& fileName);

// Replaces `file` whole or not at all: its text goes to a temporary of a name
// no other process uses, beside it, and is renamed over the name once
// complete; the writer holds a shared flock on the temporary until then. On
// failure the temporary is removed and an earlier file of the name stays as it
// was.
std::optional<FileWriteFailure> replaceFile(const FileText& file);

// Replaces two files as one unit. Both are written to temporaries first; then,
// holding an exclusive lock on `<first>.lock` (so that runs writing the same
// pair rename in turn), `first` is renamed into place and `last` after it.
// The lock file is never opened through a symbolic link; when another run
// holds it, `waiting` is called once before the wait. Any failure before the
// renames leaves both earlier files as they were. A process killed between
// the two renames leaves a new `first` beside the earlier `last`; a reader
// tells them apart by what `last` records of `first`.
std::optional<FileWriteFailure> replaceFilePair(const FileText& first, const FileText& last,
                                                const std::function<void()>& waiting = {});

// The failure replaceFilePair would meet at once: `<first>.lock` is a
// symbolic link. For a check before the work that makes the files.
std::optional<FileWriteFailure> pairLockProblem(const std::string& firstName);

// Removes, from the folder of `fileName`, the temporaries that writers left
// behind: files named as replaceFile names its temporaries
// (<file>.<process id>.<8 hexadecimal digits>.partial) whose writer is gone.
// A living writer holds a lock on its temporary, so that this works across
// the hosts sharing a folder, where a process id tells nothing. replaceFile
// and replaceFilePair call it first. Returns how many it removed.
int removeAbandonedTemporaries(const std::string& fileName);

}  // namespace commpare
