#pragma once

#include "core/MapTypes.h"
#include "mapreader/MapDatabase.h"
#include "mapreader/MapReadResult.h"
#include "renderer/CanvasRasterer.h"
#include "renderer/LabelPlacement.h"
#include "renderer/MapJobProcessor.h"
#include "renderer/PointTextContainer.h"
#include "renderer/ShapeContainer.h"
#include "renderer/SymbolContainer.h"
#include "renderer/WayTextContainer.h"
#include "rendertheme/RenderCallback.h"
#include "rendertheme/RenderTheme.h"
#include "rendertheme/XmlRenderTheme.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MapGenerator {

// The tile producer of vector map files: reads one tile from the map file, matches it
// against the job's render theme, collects what the theme draws, places the labels
// consistently with the neighbouring tiles and rasterises the tile. Runs on the tile
// worker only; the one member another thread writes is themeReloadRequested.
class DatabaseRenderer : public MapRenderTheme::RenderCallback, public MapJobProcessor {
public:
    // Stroke width factor per zoom level above 12.
    static const double STROKE_INCREASE;
    static const std::shared_ptr<MapCore::Tag> TAG_NATURAL_WATER;
    // The closed tile square that a sea tile is matched as; made by the first renderer.
    static std::vector<std::vector<MapCore::Point>> WATER_TILE_COORDINATES;
    // Configured by every renderer; no drawing step uses it.
    static std::shared_ptr<MapRenderTheme::Paint> PAINT_WATER_TILE_HIGHTLIGHT;

    using LevelLists = std::vector<std::vector<std::shared_ptr<ShapePaintContainer>>>;

    explicit DatabaseRenderer(std::shared_ptr<MapReader::MapDatabase> mapDatabase);
    ~DatabaseRenderer() override = default;
    DatabaseRenderer(const DatabaseRenderer&) = delete;
    DatabaseRenderer& operator=(const DatabaseRenderer&) = delete;

    // The drawing callbacks of the theme, for the element being matched.
    void renderArea(const std::shared_ptr<MapRenderTheme::Paint>& fill,
                    const std::shared_ptr<MapRenderTheme::Paint>& stroke, int level) override;
    void renderAreaCaption(const std::string& text, MapRenderTheme::Caption* caption) override;
    void renderAreaSymbol(MapRenderTheme::Symbol* symbol) override;
    void renderPointOfInterestCaption(const std::string& text, MapRenderTheme::Caption* caption) override;
    void renderPointOfInterestCircle(float radius, const std::shared_ptr<MapRenderTheme::Paint>& fill,
                                     const std::shared_ptr<MapRenderTheme::Paint>& stroke, int level) override;
    void renderPointOfInterestSymbol(MapRenderTheme::Symbol* symbol) override;
    void renderWay(const std::shared_ptr<MapRenderTheme::Paint>& stroke, int level) override;
    void renderWaySymbol(MapRenderTheme::LineSymbol* symbol) override;
    void renderWayText(const std::string& text, MapRenderTheme::PathText* pathText) override;

    // Renders the job's tile into the bitmap. False when the job lacks a tile, parameters,
    // theme identity or debug settings, when there is no bitmap, or when the theme cannot
    // be loaded; the bitmap is then left as it was.
    bool executeJob(std::shared_ptr<MapGeneratorJob> job, std::shared_ptr<AGGBitmap> bitmap) override;
    // The header's start position, else the centre of the map's bounding box; (0, 0)
    // without an open file.
    MapCore::GeoPoint getStartPoint() override;
    uint8_t getStartZoomLevel() override;
    uint8_t getZoomLevelMax() override { return 22; }
    void destroy() override;

    void processReadMapData(std::shared_ptr<MapReader::MapReadResult> result);
    void renderPointOfInterest(MapReader::PointOfInterest& pointOfInterest);
    void renderWay(MapReader::Way& way);
    void renderWaterBackground();

    // Geographic position to tile pixels of the current tile.
    MapCore::Point scaleGeoPoint(MapCore::GeoPoint& geoPoint);
    std::shared_ptr<MapCore::Point> scaleGeoPoint2(MapCore::GeoPoint& geoPoint);

    // Appends the closed square of the current scaled tile size as one block.
    static void getTilePixelCoordinates(std::vector<std::vector<MapCore::Point>>& coordinates);

    void createWayLists();
    void clearLists();
    void setScaleStrokeWidth(uint8_t zoomLevel);
    static std::shared_ptr<MapRenderTheme::RenderTheme> getRenderTheme(MapRenderTheme::XmlRenderTheme& identity);

    std::vector<std::shared_ptr<PointTextContainer>> areaLabels;
    std::shared_ptr<CanvasRasterer> canvasRasterer;
    std::vector<std::vector<MapCore::Point>> currentWayCoordinates;
    std::shared_ptr<MapCore::Tile> currentTile;
    LevelLists* currentLayer = nullptr;
    std::shared_ptr<LabelPlacement> labelPlacement;
    std::shared_ptr<MapReader::MapDatabase> mapDatabase;
    std::vector<std::shared_ptr<PointTextContainer>> pointLabels;
    std::vector<std::shared_ptr<SymbolContainer>> pointSymbols;
    std::shared_ptr<MapCore::Point> currentPoint;
    std::shared_ptr<MapRenderTheme::XmlRenderTheme> lastThemeIdentity;
    float lastTextScale = -1.0f;
    // Unset after a reload: the next tile scales the strokes whatever its zoom level.
    std::optional<uint8_t> lastZoomLevel;
    std::shared_ptr<MapRenderTheme::RenderTheme> renderTheme;
    std::shared_ptr<ShapeContainer> currentWay;
    std::vector<std::shared_ptr<WayTextContainer>> wayNames;
    std::vector<LevelLists> ways;
    std::vector<std::shared_ptr<SymbolContainer>> waySymbols;
    // Set by the GUI thread when the theme changes; the next job reloads and clears it.
    std::atomic<bool> themeReloadRequested { false };

private:
    bool loadTheme(const std::shared_ptr<MapRenderTheme::XmlRenderTheme>& identity);
    void scaleTextSizes(float textScale);
    void matchCurrentWay(std::vector<MapCore::Tag>& tags, bool closed);
    // The shape of the way being matched, made when the first instruction draws it: most
    // ways of a tile draw no shape at most zoom levels.
    const std::shared_ptr<ShapeContainer>& currentWayShape();
    // The list of one drawing level of the current layer, or null for a level outside the
    // theme's levels.
    std::vector<std::shared_ptr<ShapePaintContainer>>* levelList(int level);
    // The centre of the bounding box of the current way's first block; false when that
    // block is empty.
    bool areaCentre(double& x, double& y) const;

    // The text sizes still have to be scaled for the first tile after a theme load.
    bool m_textSizesStale = true;
};

} // namespace MapGenerator
