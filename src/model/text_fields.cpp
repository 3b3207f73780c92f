/*
 * Turns raw text into numbers, lines and quotable fragments, and opens the files such text comes
 * from. The integer readers are layered: skipSpaceAndSign finds where digits may start, scanDigits
 * adds them up to a limit, and parseLeadingInt narrows the 64-bit result. splitLines and
 * withoutByteOrderMark return views into the caller's text, which must outlive them. readWholeFile
 * reports failures as InputError, with names passed through printableName, while openForReading
 * returns null and leaves the reason in errno.
 */
#include "model/text_fields.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "model/input_error.h"

namespace commpare {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

DigitRun scanDigits(std::string_view text, std::uint64_t limit) {
    DigitRun run;
    for (; run.length < text.size() && text[run.length] >= '0' && text[run.length] <= '9';
         ++run.length) {
        const auto digit = static_cast<std::uint64_t>(text[run.length] - '0');
        // Checked before the step, which could otherwise wrap modulo 2^64.
        if (run.saturated || digit > limit || run.value > (limit - digit) / 10) {
            run.value = limit;  // saturated; keep consuming digits
            // The flag tells a number cut down to the limit from one that equals it.
            run.saturated = true;
        } else {
            run.value = run.value * 10 + digit;
        }
    }
    return run;
}

std::size_t skipSpaceAndSign(std::string_view text, bool& negative) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

std::optional<std::int64_t> parseLeadingInteger(std::string_view text) {
    bool negative;
    const std::size_t start = skipSpaceAndSign(text, negative);
    // start is at most text.size(), where substr gives an empty view, so a lone sign or blank text
    // ends with no digits.
    const DigitRun digits = scanDigits(text.substr(start), static_cast<std::uint64_t>(INT64_MAX));
    if (digits.length == 0) {
        return std::nullopt;
    }
    const auto value = static_cast<std::int64_t>(digits.value);
    // The magnitude is at most INT64_MAX, so the negation cannot overflow; the lowest result is
    // -INT64_MAX, not INT64_MIN.
    return negative ? -value : value;
}

std::optional<int> parseLeadingInt(std::string_view text) {
    const auto value = parseLeadingInteger(text);
    if (!value) {
        return std::nullopt;
    }
    // Clamping works on the 64-bit value, so "3000000000" gives 2147483647 where a plain cast
    // would not keep the magnitude.
    if (*value > INT_MAX) {
        return INT_MAX;
    }
    if (*value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(*value);
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Empty text gives no lines, and a final line feed adds no empty line after it: "a\n\nb\n"
    // gives "a", "" and "b".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        // end < text.size() holds only when a line feed was found, so a carriage return that ends
        // the text stays in the last line.
        if (!line.empty() && line.back() == '\r' && end < text.size()) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = next;
    }
    return lines;
}

bool isBlank(std::string_view line) {
    for (char c : line) {
        // A line feed counts as content here, which suits lines from splitLines, as they hold
        // none. An empty line is blank.
        if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') {
            return false;
        }
    }
    return true;
}

namespace {

// Appends c, or \xNN for a byte that a terminal would not show as itself.
void appendShown(std::string& out, char c, bool keepHighBytes) {
    // Unsigned, so that bytes from 0x80 up compare as large values and u >> 4 stays a valid index;
    // byte 0x1b becomes \x1b.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 0x20 && u < 0x7f) || (keepHighBytes && u >= 0x80)) {
        out += c;
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[u >> 4];
    out += kHex[u & 0xf];
}

}  // namespace

std::string excerpt(std::string_view text) {
    constexpr std::size_t kMax = 40;
    std::string out;
    for (char c : text.substr(0, kMax)) {
        appendShown(out, c, false);
    }
    // The limit counts source bytes, so 40 escaped bytes can give 160 characters before the dots.
    if (text.size() > kMax) {
        out += "...";
    }
    return out;
}

std::string printableName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        // Bytes from 0x80 up are kept so that UTF-8 names stay readable.
        appendShown(out, c, true);
    }
    return out;
}

std::string_view withoutByteOrderMark(std::string_view text) {
    constexpr std::string_view kMark = "\xef\xbb\xbf";
    return text.starts_with(kMark) ? text.substr(kMark.size()) : text;
}

void checkReadableKind(const std::string& fileName, std::string_view what) {
    struct stat status {};
    // A failed stat returns too, so that the later open reports the error.
    if (::stat(fileName.c_str(), &status) != 0 || S_ISREG(status.st_mode) ||
        S_ISFIFO(status.st_mode) || S_ISDIR(status.st_mode)) {
        return;  // opening it says what is wrong, if anything
    }
    throw InputError(printableName(fileName) + ": cannot read the " + std::string(what) +
                     ": it is not a regular file or a pipe");
}

std::FILE* openForReading(const std::string& fileName,
                          const std::function<void()>& waitingForWriter) {
    struct stat status {};
    // Without a callback, a pipe takes the plain fopen, which blocks until a writer opens it.
    if (!waitingForWriter || ::stat(fileName.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode)) {
        return std::fopen(fileName.c_str(), "rb");
    }
    // Opened without waiting, a pipe reads 0 bytes when no process has it open
    // for writing, and fails with EAGAIN when one has but wrote nothing yet.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    // close may change errno, so the caller's reason for the failure is saved around it.
    const auto fail = [fd] {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    };
    char first = 0;
    ssize_t got;
    do {
        got = ::read(fd, &first, 1);
    } while (got < 0 && errno == EINTR);
    // EAGAIN is no failure: a writer is there, and later blocking reads wait for its data.
    if (got < 0 && errno != EAGAIN) {
        return fail();
    }
    if (got == 0) {
        waitingForWriter();
        // Until a writer has come since the opening, the pipe reports neither
        // data nor a hang-up.
        pollfd wait{fd, POLLIN, 0};
        // No time limit; a signal only restarts the wait.
        while (::poll(&wait, 1, -1) < 0) {
            if (errno != EINTR) {
                return fail();
            }
        }
    }
    // Blocking mode must return before the stream is used, or a read from a pipe that is empty for
    // the moment would fail with EAGAIN instead of waiting.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return fail();
    }
    std::FILE* file = ::fdopen(fd, "rb");
    // The stream owns fd only once fdopen succeeds, so fail still has to close it here.
    if (file == nullptr) {
        return fail();
    }
    if (got == 1) {
        // The probe took this byte out of the pipe, so it is put back as the first one read. The
        // cast keeps byte 0xff from being taken for EOF.
        std::ungetc(static_cast<unsigned char>(first), file);
    }
    return file;
}

std::string readWholeFile(const std::string& fileName, std::string_view what) {
    const std::string shownName = printableName(fileName);
    std::error_code ec;
    // The error_code form does not throw; a name that cannot be examined counts as no directory
    // and goes on to fopen.
    if (std::filesystem::is_directory(fileName, ec)) {
        throw InputError(shownName + ": cannot read the " + std::string(what) +
                         ": it is a directory");
    }
    checkReadableKind(fileName, what);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        throw InputError(shownName + ": cannot open the " + std::string(what) + ": " +
                         std::strerror(errno));
    }
    std::string content;
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        content.append(buffer, got);
    }
    // fread returns 0 both at the end and on an error, and only ferror tells them apart.
    if (std::ferror(file.get())) {
        throw InputError(shownName + ": cannot read the " + std::string(what) + ": " +
                         std::strerror(errno));
    }
    if (withoutByteOrderMark(content).size() != content.size()) {
        content.erase(0, 3);
    }
    return content;
}

}  // namespace commpare
