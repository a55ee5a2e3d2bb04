#include "core/FileSystemUtils.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
