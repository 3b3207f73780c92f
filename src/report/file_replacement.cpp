#include "report/file_replacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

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

// A temporary beside `fileName`, removed when it goes unless kept.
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
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                fd_ = fd;
                name_ = std::move(name);
                return;
            }
            error_ = errno;
            if (error_ != EEXIST) {
                return;
            }
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
    }

    // 0 once created, else why not.
    int creationError() const { return name_.empty() ? error_ : 0; }
    const std::string& name() const { return name_; }

    // Writes all of `text`, flushes it to the disk and closes the file;
    // returns 0 or the error.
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
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

    // Renames the finished temporary to `fileName`; returns 0 or the error.
    int moveTo(const std::string& fileName) {
        if (std::rename(name_.c_str(), fileName.c_str()) != 0) {
            return errno;
        }
        name_.clear();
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
class PairLock {
  public:
    explicit PairLock(std::string name) : name_(std::move(name)) {
        for (;;) {
            Descriptor fd(::open(name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
            if (fd.get() < 0) {
                error_ = errno;
                return;
            }
            int locked;
            do {
                locked = ::flock(fd.get(), LOCK_EX);
            } while (locked != 0 && errno == EINTR);
            if (locked != 0) {
                error_ = errno;
                return;
            }
            struct stat held {};
            struct stat named {};
            if (::fstat(fd.get(), &held) == 0 && ::stat(name_.c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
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

// Makes the renames in the folder of `fileName` durable; a folder that cannot
// be flushed changes nothing about the files.
void flushFolder(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : fileName.substr(0, slash + 1);
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) {
        ::fsync(fd.get());
    }
}

}  // namespace

std::optional<FileWriteFailure> folderWriteProblem(const std::string& fileName) {
    Temporary probe(fileName);
    if (const int error = probe.creationError()) {
        return failure(fileName, error);
    }
    return std::nullopt;
}

std::optional<FileWriteFailure> replaceFile(const FileText& file) {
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

std::optional<FileWriteFailure> replaceFilePair(const FileText& first, const FileText& last) {
    Temporary firstTemporary(first.name);
    if (auto problem = prepare(first, firstTemporary)) {
        return problem;
    }
    Temporary lastTemporary(last.name);
    if (auto problem = prepare(last, lastTemporary)) {
        return problem;
    }
    {
        PairLock lock(first.name + ".lock");
        if (const int error = lock.error()) {
            return failure(first.name + ".lock", error);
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
