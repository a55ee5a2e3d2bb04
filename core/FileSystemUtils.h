#pragma once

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
};
