#include "model/file_io.h"

#include "model/error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vocalith {

std::string SystemErrorText(int errnum)
{
    return std::strerror(errnum);
}

Bytes ReadFileBytes(const std::filesystem::path& file)
{
    const std::string name = file.string();
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error("Cannot open file \"" + name + "\". " + SystemErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw Error("Cannot open file \"" + name + "\". " + SystemErrorText(EISDIR));
    }
    Bytes data;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw Error("Cannot read file \"" + name + "\". " + SystemErrorText(err));
        }
        if (n == 0)
            break;
        data.insert(data.end(), chunk, chunk + n);
    }
    ::close(fd);
    return data;
}

void WriteFileAtomic(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size)
{
    const std::string name = file.string();
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::string tmpl = (dir / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw Error("Cannot create file \"" + name + "\". " + SystemErrorText(errno));

    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw Error("Cannot create file \"" + name + "\". " + SystemErrorText(err));
    };
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file private; a saved document gets the usual rights.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        throw Error("Cannot create file \"" + name + "\". " + SystemErrorText(err));
    }
    if (::rename(tmpl.c_str(), name.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        throw Error("Cannot create file \"" + name + "\". " + SystemErrorText(err));
    }
}

}  // namespace vocalith
