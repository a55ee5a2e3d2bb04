#pragma once

#include <string>

// A random-access file, read by the map-file reader.
class TessalineFileInterface {
public:
    virtual ~TessalineFileInterface() = default;

    virtual long long getFileSize() = 0;
    // Seeks to position when it is 0 or more, then reads up to length bytes; returns the
    // number read (fewer at the end of the file or on an error, 0 when nothing is open).
    virtual long readData(unsigned char* buffer, long length, long long position) = 0;
    virtual bool setFilePosition(long long position) = 0;
    virtual void closeFile() = 0;
    virtual std::string getFilename() = 0;
};
