#include "report/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string_view>

namespace commpare {

namespace {

FileWriteFailure failure(const std::string& file, int error) {
    return {file, std::strerror(error)};
}

// An open file descriptor, closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// Takes a flock on `fd`, waiting for it unless `wait` is false; true once held.
bool lockDescriptor(int fd, int operation, bool wait) {
    int locked;
    do {
        locked = ::flock(fd, operation | (wait ? 0 : LOCK_NB));
    } while (locked != 0 && errno == EINTR);
    return locked == 0;
}

// Whether the name `name` still leads to the file open on `fd`.
bool namesDescriptor(const std::string& name, int fd) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// A temporary beside `fileName`, removed when it goes unless kept. While it
// exists its descriptor stays open with a shared flock on it, so that a later
// writer into the folder can tell it from one a killed process left behind
// (see removeAbandonedTemporaries); the lock goes with the descriptor, once
// the temporary has its final name or is removed.
class Temporary {
  public:
    explicit Temporary(const std::string& fileName) {
        // The process id and a random word keep concurrent runs apart; the
        // ".partial" ending keeps a leftover out of the results' own names.
        std::random_device entropy;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[48];
            std::snprintf(suffix, sizeof suffix, ".%ld.%08x.partial", static_cast<long>(::getpid()),
                          static_cast<unsigned>(entropy()));
            std::string name = fileName + suffix;
            Descriptor fd(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (fd.get() < 0) {
                error_ = errno;
                if (error_ != EEXIST) {
                    return;
                }
                continue;
            }
            // Another writer may have taken the new file for abandoned and
            // removed it before the lock was held: then try another name.
            if (!lockDescriptor(fd.get(), LOCK_SH, true)) {
                error_ = errno;
                ::unlink(name.c_str());
                return;
            }
            if (namesDescriptor(name, fd.get())) {
                fd_ = fd.release();
                name_ = std::move(name);
                return;
            }
            error_ = EEXIST;
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    // 0 once created, else why not.
    int creationError() const { return name_.empty() ? error_ : 0; }
    const std::string& name() const { return name_; }

    // Writes all of `text` and flushes it to the disk; returns 0 or the
    // error. The descriptor, and the lock, stay until moveTo.
    int fill(const std::string& text) {
        const char* at = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t written = ::write(fd_, at, left);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            at += written;
            left -= static_cast<std::size_t>(written);
        }
        if (::fsync(fd_) != 0 && errno != EINVAL) {
            return errno;
        }
        return 0;
    }

    // Renames the finished temporary to `fileName` and closes it, which lets
    // go of its lock (its text is on the disk already, so the close can lose
    // nothing); returns 0 or the error.
    int moveTo(const std::string& fileName) {
        if (std::rename(name_.c_str(), fileName.c_str()) != 0) {
            return errno;
        }
        name_.clear();
        ::close(fd_);
        fd_ = -1;
        return 0;
    }

  private:
    std::string name_;
    int fd_ = -1;
    int error_ = 0;
};

// Creates the temporary of `file` and fills it; the failure names `file`.
std::optional<FileWriteFailure> prepare(const FileText& file, Temporary& temporary) {
    if (const int error = temporary.creationError()) {
        return failure(file.name, error);
    }
    if (const int error = temporary.fill(file.contents)) {
        return failure(file.name, error);
    }
    return std::nullopt;
}

// An exclusive flock on a lock file, which the holder removes before letting
// go. A process that opened the file before it was removed finds, once it
// holds the lock, that the name no longer leads to its file, and tries again.
// The name is never followed through a symbolic link. When another holds the
// lock, `waiting` is called once before the wait.
class PairLock {
  public:
    PairLock(std::string name, const std::function<void()>& waiting) : name_(std::move(name)) {
        bool told = false;
        for (;;) {
            Descriptor fd(::open(name_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (fd.get() < 0) {
                error_ = errno;
                return;
            }
            if (!lockDescriptor(fd.get(), LOCK_EX, false)) {
                if (errno != EWOULDBLOCK) {
                    error_ = errno;
                    return;
                }
                if (!told && waiting) {
                    waiting();
                }
                told = true;
                if (!lockDescriptor(fd.get(), LOCK_EX, true)) {
                    error_ = errno;
                    return;
                }
            }
            if (namesDescriptor(name_, fd.get())) {
                fd_ = fd.release();  // kept open: the lock lives with it
                break;
            }
        }
    }
    PairLock(const PairLock&) = delete;
    PairLock& operator=(const PairLock&) = delete;
    ~PairLock() {
        if (fd_ >= 0) {
            ::unlink(name_.c_str());
            ::close(fd_);
        }
    }
    int error() const { return fd_ >= 0 ? 0 : error_; }

  private:
    std::string name_;
    int fd_ = -1;
    int error_ = 0;
};

// The failure of the lock beside a pair: a symbolic link there is named as
// such rather than as the system's "Too many levels of symbolic links".
FileWriteFailure lockFailure(const std::string& lockName, int error) {
    if (error == ELOOP) {
        return {lockName,
                "it is a symbolic link, and the lock beside the results is never "
                "opened through one; remove it"};
    }
    return failure(lockName, error);
}

// Whether `name` has the form of a temporary this writer makes:
// <file>.<process id>.<8 hexadecimal digits>.partial.
bool temporaryName(std::string_view name) {
    constexpr std::string_view ending = ".partial";
    if (!name.ends_with(ending)) {
        return false;
    }
    name.remove_suffix(ending.size());
    if (name.size() < 9 || name[name.size() - 9] != '.') {
        return false;
    }
    for (const char c : name.substr(name.size() - 8)) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) ||
            std::isupper(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    name.remove_suffix(9);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return false;
    }
    for (const char c : name.substr(dot + 1)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// The folder of `fileName`, with its slash, or "" for the working folder.
std::string folderOf(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

// Makes the renames in the folder of `fileName` durable; a folder that cannot
// be flushed changes nothing about the files.
void flushFolder(const std::string& fileName) {
    const std::string folder = folderOf(fileName).empty() ? "." : folderOf(fileName);
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) {
        ::fsync(fd.get());
    }
}

}  // namespace

int removeAbandonedTemporaries(const std::string& fileName) {
    const std::string folder = folderOf(fileName);
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.empty() ? "." : folder.c_str()),
                                                &::closedir);
    if (!listing) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (!temporaryName(entry->d_name)) {
            continue;
        }
        const std::string name = folder + entry->d_name;
        // A writer holds a shared lock on its temporary while it lives; an
        // exclusive one is free only when none does.
        Descriptor fd(::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
            !lockDescriptor(fd.get(), LOCK_EX, false)) {
            continue;
        }
        if (namesDescriptor(name, fd.get()) && ::unlink(name.c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

std::optional<FileWriteFailure> pairLockProblem(const std::string& firstName) {
    struct stat status {};
    const std::string lockName = firstName + ".lock";
    if (::lstat(lockName.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        return lockFailure(lockName, ELOOP);
    }
    return std::nullopt;
}

std::optional<FileWriteFailure> folderWriteProblem(const std::string& fileName) {
    Temporary probe(fileName);
    if (const int error = probe.creationError()) {
        return failure(fileName, error);
    }
    return std::nullopt;
}

std::optional<FileWriteFailure> replaceFile(const FileText& file) {
    removeAbandonedTemporaries(file.name);
    Temporary temporary(file.name);
    if (auto problem = prepare(file, temporary)) {
        return problem;
    }
    if (const int error = temporary.moveTo(file.name)) {
        return failure(file.name, error);
    }
    flushFolder(file.name);
    return std::nullopt;
}

std::optional<FileWriteFailure> replaceFilePair(const FileText& first, const FileText& last,
                                                const std::function<void()>& waiting) {
    removeAbandonedTemporaries(first.name);
    if (folderOf(last.name) != folderOf(first.name)) {
        removeAbandonedTemporaries(last.name);
    }
    Temporary firstTemporary(first.name);
    if (auto problem = prepare(first, firstTemporary)) {
        return problem;
    }
    Temporary lastTemporary(last.name);
    if (auto problem = prepare(last, lastTemporary)) {
        return problem;
    }
    {
        PairLock lock(first.name + ".lock", waiting);
        if (const int error = lock.error()) {
            return lockFailure(first.name + ".lock", error);
        }
        if (const int error = firstTemporary.moveTo(first.name)) {
            return failure(first.name, error);
        }
        if (const int error = lastTemporary.moveTo(last.name)) {
            return failure(last.name, error);
        }
    }
    flushFolder(first.name);
    return std::nullopt;
}

}  // namespace commpare
