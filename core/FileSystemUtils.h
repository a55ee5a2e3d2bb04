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

    // Creates a new file for writing (with readable, for reading too) beside the path, named
    // after it with a dot in front and six random letters behind, exclusively (never through
    // a link or over another file), with the mode as open() applies it under the umask; sets
    // temporaryPath to its name. Where the path's name leaves too little room under the file
    // system's limit for a name, the temporary name keeps only as much of it as fits, cut
    // where a UTF-8 character begins. The descriptor, or -1 when no such file can be made.
    static int createFileBeside(
        const std::string& path, unsigned mode, std::string& temporaryPath, bool readable = false);
    // Writes a new file at the path without ever writing through what lies there: the
    // writer fills a file created beside the path (private to the user; the writer gets its
    // descriptor and its path), which then takes the path's place, a symbolic link's
    // included, without following it. Readers see the old file or the whole new one. False,
    // with nothing left behind, when the writer or a step fails, and when another file was
    // put in the new file's name meanwhile (which is then left where it is).
    static bool replaceFile(
        const std::string& path, const std::function<bool(int fd, const std::string& temporaryPath)>& write);
    // Puts the file written through fd, made beside path as temporaryPath, in path's place,
    // a symbolic link's included, without following it. Should temporaryPath name another
    // file by then (one put there while it was written), that one is neither moved nor
    // deleted, and a copy of fd's bytes, with its permissions and on the disk, goes in place
    // instead (fd must be readable). False, with nothing of it left under a name, when that
    // fails.
    static bool renameWrittenFile(int fd, const std::string& temporaryPath, const std::string& path);
    // Whether the path itself (a link not followed) names the file open at fd.
    static bool namesFile(const std::string& path, int fd);
    // Appends the bytes of the file open at from, from its start, to the descriptor to;
    // false on the first failure.
    static bool copyContents(int from, int to);
    // Writes all the bytes to the descriptor; false on the first failure.
    static bool writeAll(int fd, const char* data, size_t length);
    // Opens the file that a save of the path writes, a user's file that stays whole until the
    // new one is: through a symbolic link the file it points to is saved, the link stays; a
    // path that names no regular file (a device, a pipe, a folder) is opened for writing in
    // place, with targetPath and temporaryPath set empty. Otherwise a new file, readable too,
    // is made beside the target (createFileBeside), with the permissions of the file it
    // replaces or, for a new file, those open() gives 0666 under the umask; targetPath names
    // the file it is to replace (renameWrittenFile). The descriptor, or -1.
    static int openForSaving(const std::string& path, std::string& targetPath, std::string& temporaryPath);
    // Ends a save that openForSaving began, once the file at fd has been written (written
    // says whether all of it was): a file made beside the target goes to the disk and takes
    // the target's place, or, when it was not written whole or that fails, is removed (unless
    // another file was put in its name meanwhile). The descriptor stays open. Whether the
    // file was saved; for a file written in place, written.
    static bool finishSaving(int fd, const std::string& targetPath, const std::string& temporaryPath, bool written);
    // Saves a file at the path as openForSaving prepares it: the writer fills it, and it
    // goes to the disk and takes the target's place only when the writer succeeded. False,
    // with the old file as it was and nothing left beside it, when the writer or a step
    // fails (a full disk, a file size limit).
    static bool saveFile(const std::string& path, const std::function<bool(int fd)>& write);
    // Saves the bytes as the file at path (saveFile); false when it cannot be opened, a
    // write fails or closing it reports an error.
    static bool writeFile(const std::string& path, const unsigned char* data, size_t length);
    // Opens the path for reading only when it names a regular file itself: -1 for a
    // symbolic link (never followed), a folder, a device, a pipe or a missing file. Sets
    // size, where given, to the file's size in bytes.
    static int openRegularFile(const std::string& path, size_t* size = nullptr);
    // Reads the whole of a regular file, opened as openRegularFile does; false for any other
    // path, a file larger than maxBytes, or a failed read.
    static bool readRegularFile(const std::string& path, size_t maxBytes, std::string& bytes);
};
