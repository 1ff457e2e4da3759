#include "model/file_io.h"

#include "model/error.h"
#include "model/utf8.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vocalith {

namespace {

namespace fs = std::filesystem;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and tells whether the last writes reached the file.
    int release()
    {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

[[noreturn]] void FailOpen(const fs::path& file, const std::string& reason)
{
    throw Error("Cannot open file " + QuotedName(file) + ". " + reason);
}

// Opens for reading without blocking on a pipe nobody writes to, then makes
// sure the file is a regular one before a byte is read.
int OpenRegular(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        FailOpen(file, SystemErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        FailOpen(file, SystemErrorText(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            FailOpen(file, SystemErrorText(EISDIR));
        FailOpen(file, S_ISFIFO(st.st_mode)   ? "It is a named pipe, not a file."
                       : S_ISSOCK(st.st_mode) ? "It is a socket, not a file."
                                              : "It is a device, not a file.");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Reads up to limit bytes; the byte after them tells the caller the file is longer.
Bytes ReadUpTo(const fs::path& file, std::size_t limit)
{
    Fd fd(OpenRegular(file));
    Bytes data;
    std::array<std::uint8_t, 65536> chunk;
    while (data.size() < limit) {
        const std::size_t want = std::min(chunk.size(), limit - data.size());
        const ssize_t n = ::read(fd.get(), chunk.data(), want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error("Cannot read file " + QuotedName(file) + ". " + SystemErrorText(errno));
        }
        if (n == 0)
            break;
        data.insert(data.end(), chunk.data(), chunk.data() + n);
    }
    return data;
}

// Follows a chain of symbolic links to the name a save must replace; the last
// link may point at a file that does not exist yet.
fs::path SaveTarget(const fs::path& file)
{
    fs::path target = file;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;
        std::error_code ec;
        const fs::path link = fs::read_symlink(target, ec);
        if (ec)
            return target;
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target;   // a loop: the rename reports it
}

// A temporary file's name: the stem and so many of these letters.
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kTempLetters = 6;

// Removes what saves of the same target left when they were killed before
// their rename: files named stem + six letters, of the saver's own, whose lock
// no living save holds.
void RemoveStaleTemporaries(const fs::path& dir, const std::string& stem)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().native();
        if (name.size() != stem.size() + kTempLetters || name.compare(0, stem.size(), stem) != 0 ||
            name.find_first_not_of(kLetters, stem.size()) != std::string::npos)
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

// Longest file name the folder takes; 255 where the system does not say.
std::size_t NameMax(const fs::path& dir)
{
    const long max = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    return max > 16 ? static_cast<std::size_t>(max) : 255;
}

}  // namespace

std::string SystemErrorText(int errnum)
{
    return std::strerror(errnum);
}

Bytes ReadFileBytes(const fs::path& file, std::size_t maxBytes)
{
    Bytes data = ReadUpTo(file, maxBytes + 1);
    if (data.size() > maxBytes)
        throw Error("Cannot read file " + QuotedName(file) + ". It is longer than the " + std::to_string(maxBytes) +
                    " bytes such a file can hold.");
    return data;
}

Bytes ReadFileStart(const fs::path& file, std::size_t count)
{
    return ReadUpTo(file, count);
}

void CheckRegularFile(const fs::path& file)
{
    Fd fd(OpenRegular(file));
}

// GCC 12 reports an overlapping copy inside std::string's operator+ at -O2
// and above (GCC bug 105329); the strings involved are distinct.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
void WriteFileAtomic(const fs::path& file, const std::uint8_t* data, std::size_t size)
{
    auto fail = [&](int err) {
        throw Error("Cannot create file " + QuotedName(file) + ". " + SystemErrorText(err));
    };
    const fs::path target = SaveTarget(file);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");

    struct stat old {};
    // A device node, a pipe or a folder (also behind links) is never replaced
    // by a file, and a chain of links that loops leads nowhere.
    if (struct stat seen {}; ::lstat(target.c_str(), &seen) == 0) {
        if (S_ISLNK(seen.st_mode))
            throw Error("Cannot create file " + QuotedName(file) + ". Its links go round in a loop.");
        if (!S_ISREG(seen.st_mode))
            throw Error("Cannot create file " + QuotedName(file) +
                        ". It is a device, a pipe or a folder, not a regular file.");
    }
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    // "." + name + ".XXXXXX", the name cut short so the whole fits the folder's limit.
    const std::string base = target.filename().native();
    const std::size_t room = NameMax(dir) - 8;
    const std::string stem = "." + base.substr(0, std::min(base.size(), room)) + ".";
    RemoveStaleTemporaries(dir, stem);
    std::random_device seed;
    std::minstd_rand random(seed());
    fs::path temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        std::string name = stem;
        for (int i = 0; i < kTempLetters; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        temp = dir / name;
        // A new file gets 0666 less the umask from open itself; a replaced
        // one stays private until it carries the old file's rights.
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, replacing ? 0600 : 0666);
        if (raw < 0 && errno != EEXIST)
            fail(errno);
        if (raw < 0)
            continue;
        // Locked while the save lives. Another save that took it for a
        // leftover and removed it in the moment before has left it unlinked:
        // then a fresh name is taken.
        struct stat st {};
        while (::flock(raw, LOCK_EX) != 0 && errno == EINTR) {
        }
        if (::fstat(raw, &st) == 0 && st.st_nlink == 0) {
            ::close(raw);
            raw = -1;
        }
    }
    if (raw < 0)
        fail(EEXIST);
    Fd fd(raw);
    auto failAndRemove = [&](int err) {
        ::unlink(temp.c_str());
        fail(err);
    };

    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd.get(), data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failAndRemove(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (replacing) {
        // Owner first: a change of owner clears the set-id bits. Someone else's
        // file keeps at least its group where the saver belongs to it.
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0 &&
            ::fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither is allowed: the file becomes the saver's, as any new file would.
        }
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0)
            failAndRemove(errno);
    }
    if (::fsync(fd.get()) != 0)
        failAndRemove(errno);
    // The lock stays, on a second descriptor, until the rename is done.
    const Fd lockHolder(::dup(fd.get()));
    if (fd.release() != 0)
        failAndRemove(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        failAndRemove(errno);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

// The marks, embeddings, overrides and isolates that change the order in
// which the text around them is shown: a name holding one can pass itself
// off as another ("txt.exe" shown as "exe.txt").
bool IsBidiControl(char32_t cp)
{
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

// Appends text with control characters and bytes of no character escaped;
// in a quoted name quotes, backslashes and every line break too.
void AppendEscaped(std::string& out, std::string_view text, bool quotedName)
{
    while (!text.empty()) {
        char32_t cp = 0;
        const std::size_t len = Utf8CharLength(text, cp);
        const auto byte = static_cast<unsigned char>(text[0]);
        if (!quotedName && len == 1 && cp == '\n') {
            out += '\n';
        } else if (len == 1 && quotedName && (cp == '"' || cp == '\\')) {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (len == 1 && cp == '\n') {
            out += "\\n";
        } else if (len == 1 && cp == '\r') {
            out += "\\r";
        } else if (len == 1 && cp == '\t') {
            out += "\\t";
        } else if (len == 0 || cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || IsBidiControl(cp)) {
            // Control characters, C1 ones and those that reorder the text
            // around them included, and bytes of no character.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
            text.remove_prefix(1);
            continue;
        } else {
            out.append(text.substr(0, len));
        }
        text.remove_prefix(len);
    }
}

}  // namespace

std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    AppendEscaped(out, text, true);
    return out + "\"";
}

std::string Printable(std::string_view text)
{
    std::string out;
    AppendEscaped(out, text, false);
    return out;
}

}  // namespace vocalith
