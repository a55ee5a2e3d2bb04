#pragma once

#include <QObject>

#include <string>
#include <vector>

// A check of the drawing context for a person to look at: shapes, a path, a line of text
// read from a UTF-8 file, a circle and two turned images on a 512 x 512 picture saved as
// "test.bmp". The UTF-8 handling of the text line is reported on standard output.
class AggTesting : public QObject {
    Q_OBJECT

public:
    // fontFolder holds "DejaVuSerifCondensed.ttf"; only the first line of textFile is drawn.
    AggTesting(
        std::string fontFolder, std::string textFile, std::string outputFolder, QObject* parent = nullptr);

    void test();

private:
    // Reports and decodes the valid UTF-8 start of a text line, as code points.
    static std::vector<unsigned int> decodeLine(const std::string& line);

    std::string m_fontFolder;
    std::string m_textFile;
    std::string m_outputFolder;
};
