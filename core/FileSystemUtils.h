#pragma once

#include <cstddef>
#include <functional>
#include <string>

class FileSystemUtils {
public:
    // Creates every directory of the path (backslashes count as "/"); 0 when all exist
    // afterwards, -1 on the first failure.
    int mkpath(std::string path, int mode);

    // Deletes a directory tree; 0 when it is gone, -1 (or the failing call's result) on
    // the first failure. Symbolic links are unlinked, never followed, so the deletion
    // stays inside the tree.
    int remove_directory(const char* path);

    // Writes a new file at the path without ever writing through what lies there: the
    // writer fills a file created exclusively beside the path (private to the user; the
    // writer gets its descriptor and its path), which then takes the path's place, a
    // symbolic link's included, without following it. Readers see the old file or the
    // whole new one. False, with nothing left behind, when the writer or a step fails.
    static bool replaceFile(
        const std::string& path, const std::function<bool(int fd, const std::string& temporaryPath)>& write);
    // Writes all the bytes to the descriptor; false on the first failure.
    static bool writeAll(int fd, const char* data, size_t length);
    // Opens the path for reading only when it names a regular file itself: -1 for a
    // symbolic link (never followed), a folder, a device, a pipe or a missing file.
    static int openRegularFile(const std::string& path);
};
