#pragma once

#include <QObject>

#include <string>

// Fills a trip-computer panel with fixed values and saves it as "tripComputer.bmp" for a
// person to look at.
class MapControlsTest : public QObject {
    Q_OBJECT

public:
    explicit MapControlsTest(std::string outputFolder, QObject* parent = nullptr);

    void testTripComputer();

private:
    std::string m_outputFolder;
};
