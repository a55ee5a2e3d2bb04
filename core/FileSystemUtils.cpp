#include "core/FileSystemUtils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int FileSystemUtils::mkpath(std::string path, int mode)
{
    if (path.empty())
        return 0;
    if (path.back() != '/' && path.back() != '\\')
        path += '/';
    for (char& c : path)
        if (c == '\\')
            c = '/';
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (prefix.empty())
            continue;
        if (::mkdir(prefix.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            return -1;
    }
    return 0;
}

int FileSystemUtils::remove_directory(const char* path)
{
    if (!path)
        return -1;
    DIR* dir = ::opendir(path);
    if (!dir)
        return -1;
    int result = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string child = std::string(path) + "/" + name;
        struct stat info;
        // lstat: a link to a directory is removed as a link, its target is left alone.
        if (::lstat(child.c_str(), &info) != 0)
            result = -1;
        else if (S_ISDIR(info.st_mode))
            result = remove_directory(child.c_str());
        else
            result = ::unlink(child.c_str());
        if (result != 0) {
            ::closedir(dir);
            return result;
        }
    }
    ::closedir(dir);
    return ::rmdir(path);
}

namespace {

// How much of the name a file beside it may keep when `added` bytes join it, within the
// folder's file system's limit for a name; cut where a UTF-8 character begins.
size_t nameBytesThatFit(const std::string& folder, const std::string& name, size_t added)
{
    long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    if (name.size() + added <= static_cast<size_t>(limit))
        return name.size();
    size_t kept = static_cast<size_t>(limit) > added ? static_cast<size_t>(limit) - added : 0;
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80)
        --kept;
    return kept;
}

// A regular file without any write bit: its mode is asked, not access(), which allows root
// everything.
bool isWriteProtectedFile(const struct stat& info) { return S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0; }

// Whether the path itself (a link not followed) names the file open at fd.
bool namesFile(const std::string& path, int fd)
{
    struct stat named;
    struct stat opened;
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev
        && named.st_ino == opened.st_ino;
}

// Appends the bytes of the file open at from, from its start, to the descriptor to; false
// on the first failure.
bool copyContents(int from, int to)
{
    constexpr size_t CHUNK = size_t(256) << 10;
    std::vector<char> buffer(CHUNK);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!FileSystemUtils::writeAll(to, buffer.data(), static_cast<size_t>(got)))
            return false;
        offset += got;
    }
}

} // namespace

int FileSystemUtils::createFileBeside(
    const std::string& path, unsigned mode, std::string& temporaryPath, bool readable)
{
    // Beside the path, so that a rename stays within one file system; the name never ends
    // like the file it stands in for.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr size_t RANDOM_LETTERS = 6;
    // Two dots and the letters join the name.
    constexpr size_t ADDED = 2 + RANDOM_LETTERS;
    std::string prefix = folder + "." + name + ".";
    bool shortened = false;
    constexpr int ATTEMPTS = 100;
    // Seeded once per thread: the disk cache makes a file for every tile it stores. The
    // names need not be secret, as the exclusive create never opens another's file.
    thread_local std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        std::string candidate = prefix;
        for (size_t i = 0; i < RANDOM_LETTERS; ++i)
            candidate += letters[pick(random)];
        const int fd = ::open(candidate.c_str(),
            (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0) {
            temporaryPath = candidate;
            return fd;
        }
        // A target whose name fits must not fail for a temporary name that does not: only
        // then is the limit asked for, and the temporary name keeps what fits of the name.
        if (errno == ENAMETOOLONG && !shortened) {
            shortened = true;
            prefix = folder + "." + name.substr(0, nameBytesThatFit(folder, name, ADDED)) + ".";
            continue;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

FileSystemUtils::Replacement::Replacement(const std::string& path, Replaced kind)
    : m_kind(kind)
    , m_targetPath(path)
{
    if (kind == Replaced::OwnFile) {
        m_fd = createFileBeside(path, 0600, m_temporaryPath);
        return;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        m_targetPath = resolved;
    // A renamed file would replace a device, and a folder refuses the write as it should.
    struct stat old;
    const bool replacing = ::stat(m_targetPath.c_str(), &old) == 0;
    if (replacing && isWriteProtectedFile(old)) {
        m_targetPath.clear();
        m_writeProtected = true;
        return;
    }
    if (replacing && !S_ISREG(old.st_mode)) {
        m_targetPath.clear();
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return;
    }
    // Readable, so that its bytes can be copied should its name be taken meanwhile.
    m_fd = createFileBeside(m_targetPath, replacing ? 0600 : 0666, m_temporaryPath, true);
    if (m_fd >= 0 && replacing)
        ::fchmod(m_fd, old.st_mode & 07777);
}

FileSystemUtils::Replacement::~Replacement()
{
    if (m_fd >= 0)
        finish(false);
}

bool FileSystemUtils::Replacement::finish(bool written)
{
    if (m_fd < 0)
        return false;
    const int fd = m_fd;
    m_fd = -1;
    if (m_temporaryPath.empty())
        return ::close(fd) == 0 && written;

    bool ok = written && (m_kind == Replaced::OwnFile || ::fsync(fd) == 0);
    if (!namesFile(m_temporaryPath, fd)) {
        // What lies in its name now is not ours to move or delete.
        ok = ok && m_kind == Replaced::UserFile && copyIntoPlace(fd);
        ::close(fd);
        return ok;
    }
    if (::close(fd) != 0)
        ok = false;
    // rename replaces a link at the target itself, never the file it points to.
    if (ok && ::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) == 0)
        return true;
    ::unlink(m_temporaryPath.c_str());
    return false;
}

bool FileSystemUtils::Replacement::copyIntoPlace(int fd) const
{
    struct stat written;
    if (::fstat(fd, &written) != 0)
        return false;
    // The copy, too, is written only through its own descriptor, and goes in place only
    // from its own name.
    Replacement copy(m_targetPath, Replaced::OwnFile);
    const int to = copy.descriptor();
    return copy.finish(
        to >= 0 && copyContents(fd, to) && ::fchmod(to, written.st_mode & 07777) == 0 && ::fsync(to) == 0);
}

bool FileSystemUtils::replaceFile(
    const std::string& path, Replaced kind, const std::function<bool(int fd)>& write)
{
    Replacement replacement(path, kind);
    return replacement.descriptor() >= 0 && replacement.finish(write(replacement.descriptor()));
}

bool FileSystemUtils::writeFile(const std::string& path, const unsigned char* data, size_t length)
{
    return replaceFile(path, Replaced::UserFile,
        [data, length](int fd) { return writeAll(fd, reinterpret_cast<const char*>(data), length); });
}

bool FileSystemUtils::isWriteProtected(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && isWriteProtectedFile(info);
}

bool FileSystemUtils::writeAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

int FileSystemUtils::openRegularFile(const std::string& path, size_t* size)
{
    // Non-blocking, so that a pipe in the file's place cannot stall the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (size)
        *size = static_cast<size_t>(info.st_size);
    return fd;
}

bool FileSystemUtils::readRegularFile(const std::string& path, size_t maxBytes, std::string& bytes)
{
    size_t size = 0;
    const int fd = openRegularFile(path, &size);
    if (fd < 0)
        return false;
    bool ok = size <= maxBytes;
    if (ok) {
        bytes.resize(size);
        size_t done = 0;
        while (ok && done < size) {
            const ssize_t got = ::read(fd, &bytes[done], size - done);
            if (got < 0 && errno == EINTR)
                continue;
            // A file that shrank meanwhile ends early: what it held is not the tile.
            ok = got > 0;
            if (ok)
                done += static_cast<size_t>(got);
        }
    }
    ::close(fd);
    return ok;
}
