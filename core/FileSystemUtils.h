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
    // What a replaced file's path may hold and what the new file keeps of it. Either way the
    // new file is made beside the target (createFileBeside), written through the descriptor
    // that made it, never through a name, and takes the target's place by a rename only once
    // it was written whole: readers see the old file or the whole new one, and a failure
    // leaves the old file as it was and nothing beside it. Only the file written goes in
    // place: should another be put in its name meanwhile, that one is neither moved nor
    // deleted.
    enum class Replaced {
        // A user's file (a saved track, an image of the map). A regular file without any
        // write bit in its mode (0444) is the user's "keep this" and is not replaced,
        // whoever runs the program, root too: no new file is made (writeProtected()).
        // Through a symbolic link the file it names is replaced and the link stays; a link
        // that names nothing is itself replaced by the new regular file (nothing is made
        // where it pointed). A file with other hard links is replaced under this name only:
        // the other names keep the old contents. A path that names no regular file (a
        // device, a pipe, a folder) is written in place. The new file gets the permissions of
        // the file it replaces, or those that open() gives 0666 under the umask (which is
        // read nowhere: changing it, even for a moment, would change it for every thread);
        // it is on the disk before it takes the place, so that a crash leaves one whole file.
        // Should its name be taken meanwhile, a copy of what was written, made afresh, takes
        // the place.
        UserFile,
        // A file of the program's own (a cached tile, the cache's index, an unpacked style).
        // A link at the path is replaced itself, never followed, whatever lies there is
        // replaced, and the new file is private to the user (0600) unless its writer changes
        // that. It is not synced: it can be made again. Should its name be taken meanwhile,
        // the replacement fails.
        OwnFile,
    };

    // A file being written to replace the one at a path, as the kind says. The owner
    // writes through descriptor() and then calls finish(); a replacement destroyed
    // unfinished is abandoned, as finish(false) does.
    class Replacement {
    public:
        Replacement(const std::string& path, Replaced kind);
        ~Replacement();
        Replacement(const Replacement&) = delete;
        Replacement& operator=(const Replacement&) = delete;

        // The new file's descriptor, -1 when none could be made or once finished. A user
        // file's is readable too.
        int descriptor() const { return m_fd; }
        // Whether a user file was left as it is because it is write-protected.
        bool writeProtected() const { return m_writeProtected; }
        // The path the new file takes (a link's target for a user file); empty for a file
        // written in place.
        const std::string& targetPath() const { return m_targetPath; }
        // Ends the replacement once the file has been written (written says whether all of
        // it was) and closes the descriptor: the new file takes the target's place, or is
        // removed. Whether the target was replaced (for a file written in place, whether it
        // was written and closed without an error).
        bool finish(bool written);

    private:
        // Puts a copy of the file written through fd in the target's place, once the file's
        // own name was taken meanwhile.
        bool copyIntoPlace(int fd) const;

        Replaced m_kind;
        int m_fd = -1;
        bool m_writeProtected = false;
        std::string m_targetPath;
        std::string m_temporaryPath;
    };

    // Replaces the file at the path, as the kind says, with what the writer writes through
    // the descriptor; false when the writer or a step fails, a full disk or a file size
    // limit included.
    static bool replaceFile(const std::string& path, Replaced kind, const std::function<bool(int fd)>& write);
    // Whether the path names, through links, a regular file without any write bit in its
    // mode: one a replacement of a user file leaves as it is.
    static bool isWriteProtected(const std::string& path);
    // Writes all the bytes to the descriptor; false on the first failure.
    static bool writeAll(int fd, const char* data, size_t length);
    // Replaces the user's file at the path with the bytes (Replaced::UserFile); false when
    // it cannot be made, a write fails or closing it reports an error.
    static bool writeFile(const std::string& path, const unsigned char* data, size_t length);
    // Opens the path for reading only when it names a regular file itself: -1 for a
    // symbolic link (never followed), a folder, a device, a pipe or a missing file. Sets
    // size, where given, to the file's size in bytes.
    static int openRegularFile(const std::string& path, size_t* size = nullptr);
    // Reads the whole of a regular file, opened as openRegularFile does; false for any other
    // path, a file larger than maxBytes, or a failed read.
    static bool readRegularFile(const std::string& path, size_t maxBytes, std::string& bytes);
};
