/*
 * Renders one vector tile per job. It reads the tile's map data and lets the render theme's rules
 * match each point of interest and way. The rules' callbacks below collect what they draw, in tile
 * pixels, into layered way lists and into label and symbol lists. executeJob then sorts and places
 * the labels and hands every list to the CanvasRasterer in a fixed order, then empties the lists.
 * The current* fields carry the item being matched to those callbacks, so a callback means
 * something only during its renderPointOfInterest or renderWay call.
 */
#include "renderer/DatabaseRenderer.h"

#include "core/MapSettings.h"
#include "core/MercatorProjection.h"
#include "graphics/AGGBitmap.h"
#include "graphics/AGGGraphics.h"
#include "graphics/AGGPaint.h"
#include "renderer/PrioritySort.h"
#include "renderer/WayDecorator.h"
#include "rendertheme/RenderThemeHandler.h"
#include "rendertheme/SymbolInstructions.h"
#include "rendertheme/TextInstructions.h"

#include <algorithm>
#include <cmath>

namespace MapGenerator {

namespace {

// One list of level lists per map layer; a layer number above the last is clamped to the last.
constexpr size_t LAYERS = 11;
constexpr size_t LIST_RESERVE = 64;

// Swapping with an empty vector frees the storage, which clear() would keep for the next tile.
template <typename T>
void releaseList(std::vector<T>& list)
{
    std::vector<T>().swap(list);
}

} // namespace

// Stroke widths grow by this factor per zoom level above 12 (setScaleStrokeWidth).
const double DatabaseRenderer::STROKE_INCREASE = 1.5;
const std::shared_ptr<MapCore::Tag> DatabaseRenderer::TAG_NATURAL_WATER =
    std::make_shared<MapCore::Tag>("natural", "water");
// A closed square over the whole tile, built once at the tile size scaled at that time;
// renderWaterBackground checks that it still fits before using it.
std::vector<std::vector<MapCore::Point>> DatabaseRenderer::WATER_TILE_COORDINATES;
std::shared_ptr<MapRenderTheme::Paint> DatabaseRenderer::PAINT_WATER_TILE_HIGHTLIGHT;

DatabaseRenderer::DatabaseRenderer(std::shared_ptr<MapReader::MapDatabase> mapDatabase)
    : mapDatabase(std::move(mapDatabase))
{
    mapType = VECTOR_MAP;
    canvasRasterer = std::make_shared<CanvasRasterer>();
    labelPlacement = std::make_shared<LabelPlacement>();
    ways.reserve(LAYERS);
    wayNames.reserve(LIST_RESERVE);
    pointLabels.reserve(LIST_RESERVE);
    areaLabels.reserve(LIST_RESERVE);
    waySymbols.reserve(LIST_RESERVE);
    pointSymbols.reserve(LIST_RESERVE);
    // Made here rather than during static initialisation: a paint reads the engine
    // settings, and the adapter lives in another translation unit.
    if (!PAINT_WATER_TILE_HIGHTLIGHT)
        PAINT_WATER_TILE_HIGHTLIGHT = AGGGraphics::INSTANCE->getPaintStatic();
    // Style and colour are set again by each renderer, on the one paint they all share.
    PAINT_WATER_TILE_HIGHTLIGHT->setStyle(MapRenderTheme::RenderDefs::Style::FILL);
    PAINT_WATER_TILE_HIGHTLIGHT->setColor(AGGGraphics::INSTANCE->getColor(MapRenderTheme::GraphicAdapter::CYAN));
    if (WATER_TILE_COORDINATES.empty())
        getTilePixelCoordinates(WATER_TILE_COORDINATES);
}

// Returns false with nothing drawn for an incomplete job, a missing or unwritable bitmap, a
// renderer after destroy, or a theme that fails to load; true once the tile is drawn.
bool DatabaseRenderer::executeJob(std::shared_ptr<MapGeneratorJob> job, std::shared_ptr<AGGBitmap> bitmap)
{
    if (!job || !job->tile || !job->jobParameters || !job->jobParameters->theme || !job->debugSettings || !bitmap)
        return false;
    // Released by destroy: nothing left to draw with.
    if (!canvasRasterer || !labelPlacement)
        return false;
    // A bitmap the drawing contexts cannot write fails the job before anything is read or
    // placed, so the neighbours' label records stay as they were.
    if (!AGGPaint::isCanvas(*bitmap))
        return false;
    currentTile = job->tile;
    const std::shared_ptr<MapRenderTheme::XmlRenderTheme>& identity = job->jobParameters->theme;

    // exchange clears the request in the same step, so a request made during this job is kept for
    // the next one. After a failed load lastThemeIdentity is empty, so the next job tries again.
    const bool reloadRequested = themeReloadRequested.exchange(false);
    if (identity != lastThemeIdentity || reloadRequested) {
        if (!loadTheme(identity))
            return false;
    }

    const uint8_t zoomLevel = currentTile->zoomLevel;
    // Only a change of zoom rescales the strokes, since the rules keep the width they were last
    // given.
    if (!lastZoomLevel || *lastZoomLevel != zoomLevel) {
        setScaleStrokeWidth(zoomLevel);
        lastZoomLevel = zoomLevel;
    }
    scaleTextSizes(job->jobParameters->textScale);

    // Fills the way lists, labels and symbols through the theme's callbacks. Without a database
    // the tile gets only its background and debug marks.
    if (mapDatabase)
        processReadMapData(mapDatabase->readMapData(*currentTile));

    // Highest priority first: the rasteriser draws each list from its end, so the most important
    // item lands on top.
    sortByDescendingPriority(pointSymbols);
    sortByDescendingPriority(pointLabels);
    sortByDescendingPriority(areaLabels);

    std::vector<std::shared_ptr<PointTextContainer>> placedLabels;
    labelPlacement->placeLabels(pointLabels, pointSymbols, areaLabels, wayNames, currentTile, placedLabels);
    // Only the point labels that placeLabels put into placedLabels are drawn; the collected ones
    // are dropped.
    pointLabels.swap(placedLabels);

    // The order sets what covers what: background, ways by layer and level, way symbols, point
    // symbols, way names, point labels, then area labels.
    canvasRasterer->setCanvasBitmap(bitmap);
    canvasRasterer->fill(renderTheme->mapBackground);
    canvasRasterer->drawWays(ways);
    canvasRasterer->drawSymbols(waySymbols);
    canvasRasterer->drawSymbols(pointSymbols);
    canvasRasterer->drawWayNames(wayNames);
    canvasRasterer->drawNodes(pointLabels);
    canvasRasterer->drawNodes(areaLabels);
    if (job->debugSettings->drawTileFrames)
        canvasRasterer->drawTileFrame();
    if (job->debugSettings->drawTileCoordinates)
        canvasRasterer->drawTileCoordinates(*currentTile);

    // Emptied on every drawn tile, so no item carries over to the next one.
    clearLists();
    return true;
}

// The old theme is destroyed before the new one is read. A new rasteriser and label placement come
// with each theme, and the way lists are rebuilt for its number of levels. Clearing the zoom and
// text scale caches makes the next executeJob rescale strokes and texts for the new rules.
bool DatabaseRenderer::loadTheme(const std::shared_ptr<MapRenderTheme::XmlRenderTheme>& identity)
{
    if (renderTheme) {
        renderTheme->destroy();
        renderTheme.reset();
    }
    renderTheme = getRenderTheme(*identity);
    if (!renderTheme) {
        lastThemeIdentity.reset();
        return false;
    }
    canvasRasterer = std::make_shared<CanvasRasterer>();
    labelPlacement = std::make_shared<LabelPlacement>();
    createWayLists();
    lastThemeIdentity = identity;
    lastZoomLevel.reset();
    lastTextScale = -1.0f;
    m_textSizesStale = true;
    return true;
}

void DatabaseRenderer::setScaleStrokeWidth(uint8_t zoomLevel)
{
    if (!renderTheme)
        return;
    // Example: zoom 14 gives 1.5 squared, 2.25 times the base width; any zoom up to 12 gives the
    // base width.
    const int levelsAbove12 = std::max(static_cast<int>(zoomLevel) - 12, 0);
    const float factor = static_cast<float>(std::pow(STROKE_INCREASE, levelsAbove12));
    for (const auto& rule : renderTheme->rulesList)
        rule->scaleStrokeWidth(renderTheme->baseStrokeWidth * factor);
}

void DatabaseRenderer::scaleTextSizes(float textScale)
{
    // Every change of the text scale counts, however small: a view switched from 1.0 to
    // 1.5 must show larger texts.
    if (!m_textSizesStale && textScale == lastTextScale)
        return;
    // Each rule gets the theme's base size times the scale, so a base of 10 at scale 1.5 gives 15.
    for (const auto& rule : renderTheme->rulesList)
        rule->scaleTextSize(renderTheme->baseTextSize * textScale);
    lastTextScale = textScale;
    m_textSizesStale = false;
}

std::shared_ptr<MapRenderTheme::RenderTheme> DatabaseRenderer::getRenderTheme(MapRenderTheme::XmlRenderTheme& identity)
{
    return MapRenderTheme::RenderThemeHandler::getRenderTheme(AGGGraphics::INSTANCE, identity);
}

void DatabaseRenderer::processReadMapData(std::shared_ptr<MapReader::MapReadResult> result)
{
    if (!result)
        return;
    for (auto& pointOfInterest : result->pointOfInterests)
        renderPointOfInterest(pointOfInterest);
    for (auto& way : result->ways)
        renderWay(way);
    if (result->isWater)
        renderWaterBackground();
}

void DatabaseRenderer::renderPointOfInterest(MapReader::PointOfInterest& pointOfInterest)
{
    // Layers run 0 to 10; a point on layer 15 goes to 10.
    currentLayer = &ways[std::min<size_t>(pointOfInterest.layer, LAYERS - 1)];
    // Kept in a shared pointer so that every circle container of this point can hold it.
    currentPoint = scaleGeoPoint2(pointOfInterest.position);
    for (const auto& rule : renderTheme->rulesList)
        rule->matchNode(*this, pointOfInterest.tags, currentTile->zoomLevel);
}

void DatabaseRenderer::renderWay(MapReader::Way& way)
{
    currentLayer = &ways[std::min<size_t>(way.layer, LAYERS - 1)];
    // Reuses the vectors of the previous way: resize keeps the inner ones, and clear keeps their
    // storage.
    currentWayCoordinates.resize(way.geoPoints.size());
    for (size_t block = 0; block < way.geoPoints.size(); ++block) {
        std::vector<MapCore::Point>& points = currentWayCoordinates[block];
        points.clear();
        points.reserve(way.geoPoints[block].size());
        for (auto& geoPoint : way.geoPoints[block])
            points.push_back(scaleGeoPoint(geoPoint));
    }
    // Closed when the first block ends where it starts; an empty first block counts as open.
    const bool closed = !currentWayCoordinates.empty() && !currentWayCoordinates[0].empty()
        && currentWayCoordinates[0].front() == currentWayCoordinates[0].back();
    matchCurrentWay(way.tags, closed);
}

void DatabaseRenderer::renderWaterBackground()
{
    // Layer 0, the lowest. drawWays walks each level list from its end, so this square, added
    // after the tile's ways, is drawn first within its level.
    currentLayer = &ways[0];
    currentWayCoordinates = WATER_TILE_COORDINATES;
    // The square of the first renderer fits only while the map scale factor stays the
    // same; after a change the sea must still cover the whole tile.
    const double size = MapCore::MapSettings::getTileSizeScaled();
    // getTilePixelCoordinates puts (size, size) third, so any other third point means the tile
    // size has changed since the static square was built.
    if (currentWayCoordinates.empty() || currentWayCoordinates[0].size() < 3
        || currentWayCoordinates[0][2] != MapCore::Point(size, size)) {
        // Cleared first because getTilePixelCoordinates appends rather than replaces.
        currentWayCoordinates.clear();
        getTilePixelCoordinates(currentWayCoordinates);
    }
    // Matched as a closed natural=water area, so the theme's water rules paint the sea.
    std::vector<MapCore::Tag> tags { *TAG_NATURAL_WATER };
    matchCurrentWay(tags, true);
}

void DatabaseRenderer::matchCurrentWay(std::vector<MapCore::Tag>& tags, bool closed)
{
    // Each way gets its own shape: currentWayShape makes it on first use, and every paint of this
    // way then shares it.
    currentWay.reset();
    renderTheme->matchWay(*this, tags, currentTile->zoomLevel,
                          closed ? MapRenderTheme::RuleDefsClosed::YES : MapRenderTheme::RuleDefsClosed::NO);
}

const std::shared_ptr<ShapeContainer>& DatabaseRenderer::currentWayShape()
{
    if (!currentWay)
        currentWay = std::make_shared<WayContainer>(currentWayCoordinates);
    return currentWay;
}

std::vector<std::shared_ptr<ShapePaintContainer>>* DatabaseRenderer::levelList(int level)
{
    // Null outside the theme's levels or before any layer is chosen; the callers then drop the
    // item.
    if (!currentLayer || level < 0 || static_cast<size_t>(level) >= currentLayer->size())
        return nullptr;
    return &(*currentLayer)[static_cast<size_t>(level)];
}

bool DatabaseRenderer::areaCentre(double& x, double& y) const
{
    // Uses the bounding box of the first block only. Example: points (0, 0), (10, 4) and (2, 8)
    // give the centre (5, 4).
    if (currentWayCoordinates.empty() || currentWayCoordinates[0].empty())
        return false;
    const auto& block = currentWayCoordinates[0];
    double minX = block[0].x, maxX = block[0].x, minY = block[0].y, maxY = block[0].y;
    for (const auto& point : block) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    x = (minX + maxX) / 2;
    y = (minY + maxY) / 2;
    return true;
}

void DatabaseRenderer::renderArea(const std::shared_ptr<MapRenderTheme::Paint>& fill,
                                  const std::shared_ptr<MapRenderTheme::Paint>& stroke, int level)
{
    auto* list = levelList(level);
    if (!list)
        return;
    // Fill and stroke each get a container, both sharing the way's one shape.
    if (fill)
        list->push_back(std::make_shared<ShapePaintContainer>(currentWayShape(), fill.get()));
    if (stroke)
        list->push_back(std::make_shared<ShapePaintContainer>(currentWayShape(), stroke.get()));
}

void DatabaseRenderer::renderAreaCaption(const std::string& text, MapRenderTheme::Caption* caption)
{
    double x, y;
    if (!caption || !areaCentre(x, y))
        return;
    areaLabels.push_back(std::make_shared<PointTextContainer>(text, x, y, caption));
}

void DatabaseRenderer::renderAreaSymbol(MapRenderTheme::Symbol* symbol)
{
    double x, y;
    if (!symbol || !symbol->bitmap || !areaCentre(x, y))
        return;
    const int width = symbol->bitmap->getWidth();
    const int height = symbol->bitmap->getHeight();
    // The top-left corner of the bitmap centred on the area, with integer halves: a 15 by 9 bitmap
    // centred at (100, 50) starts at (93, 46).
    pointSymbols.push_back(std::make_shared<SymbolContainer>(symbol, MapCore::Point(x - width / 2, y - height / 2)));
}

void DatabaseRenderer::renderPointOfInterestCaption(const std::string& text, MapRenderTheme::Caption* caption)
{
    if (!caption || !currentPoint)
        return;
    // The caption's dx and dy shift the label away from the point.
    pointLabels.push_back(std::make_shared<PointTextContainer>(text, currentPoint->x + caption->dx,
                                                               currentPoint->y + caption->dy, caption));
}

void DatabaseRenderer::renderPointOfInterestCircle(float radius, const std::shared_ptr<MapRenderTheme::Paint>& fill,
                                                   const std::shared_ptr<MapRenderTheme::Paint>& stroke, int level)
{
    auto* list = levelList(level);
    if (!list || !currentPoint)
        return;
    // Each paint gets its own circle container, all of them sharing currentPoint.
    for (const auto* paint : { &fill, &stroke }) {
        if (*paint)
            list->push_back(std::make_shared<ShapePaintContainer>(std::make_shared<CircleContainer>(currentPoint, radius),
                                                                  paint->get()));
    }
}

void DatabaseRenderer::renderPointOfInterestSymbol(MapRenderTheme::Symbol* symbol)
{
    if (!symbol || !symbol->bitmap || !currentPoint)
        return;
    const int width = symbol->bitmap->getWidth();
    const int height = symbol->bitmap->getHeight();
    pointSymbols.push_back(std::make_shared<SymbolContainer>(
        symbol, MapCore::Point(currentPoint->x - width / 2, currentPoint->y - height / 2)));
}

void DatabaseRenderer::renderWay(const std::shared_ptr<MapRenderTheme::Paint>& stroke, int level)
{
    auto* list = levelList(level);
    if (list && stroke)
        list->push_back(std::make_shared<ShapePaintContainer>(currentWayShape(), stroke.get()));
}

void DatabaseRenderer::renderWaySymbol(MapRenderTheme::LineSymbol* symbol)
{
    // Symbols along the way go to waySymbols, which are drawn before the point symbols.
    if (symbol)
        WayDecorator::renderSymbol(symbol, currentWayCoordinates, waySymbols);
}

void DatabaseRenderer::renderWayText(const std::string& text, MapRenderTheme::PathText* pathText)
{
    // Names along the way go to wayNames; the rasteriser later skips any that cannot reach the
    // tile.
    if (pathText)
        WayDecorator::renderText(text, pathText, currentWayCoordinates, wayNames);
}

MapCore::Point DatabaseRenderer::scaleGeoPoint(MapCore::GeoPoint& geoPoint)
{
    const double scale = MapCore::MapSettings::getScaleFactor();
    const uint8_t zoom = currentTile->zoomLevel;
    const int tileSize = MapCore::Tile::TILE_SIZE;
    // The Mercator pixel at the tile's zoom, minus the tile's pixel origin, times the scale
    // factor. Example: a point 100.5 pixels right of the tile's left edge at scale 2 gives x =
    // 201. Points off the tile give values below 0 or beyond the tile size.
    const double x = scale
        * (MapCore::MercatorProjection::longitudeToPixelX(geoPoint.longitude, zoom, tileSize)
           - static_cast<double>(currentTile->getPixelX(false)));
    const double y = scale
        * (MapCore::MercatorProjection::latitudeToPixelY(geoPoint.latitude, zoom, tileSize)
           - static_cast<double>(currentTile->getPixelY(false)));
    return MapCore::Point(static_cast<float>(x), static_cast<float>(y));
}

std::shared_ptr<MapCore::Point> DatabaseRenderer::scaleGeoPoint2(MapCore::GeoPoint& geoPoint)
{
    return std::make_shared<MapCore::Point>(scaleGeoPoint(geoPoint));
}

void DatabaseRenderer::getTilePixelCoordinates(std::vector<std::vector<MapCore::Point>>& coordinates)
{
    const double size = MapCore::MapSettings::getTileSizeScaled();
    // Five points, with the first repeated at the end, so the square counts as closed.
    coordinates.push_back({ MapCore::Point(0, 0), MapCore::Point(size, 0), MapCore::Point(size, size),
                            MapCore::Point(0, size), MapCore::Point(0, 0) });
}

void DatabaseRenderer::createWayLists()
{
    // A negative level count gives no levels; every layer gets the same number of empty level
    // lists.
    const size_t levels = renderTheme ? static_cast<size_t>(std::max(renderTheme->levels, 0)) : 0;
    ways.assign(LAYERS, LevelLists(levels));
}

void DatabaseRenderer::clearLists()
{
    // The layer and level structure stays, so levelList keeps working; only the storage of lists
    // that have any is freed.
    for (auto& layer : ways)
        for (auto& level : layer)
            if (level.capacity() != 0)
                releaseList(level);
    releaseList(areaLabels);
    releaseList(pointLabels);
    releaseList(pointSymbols);
    releaseList(wayNames);
    releaseList(waySymbols);
}

MapCore::GeoPoint DatabaseRenderer::getStartPoint()
{
    std::shared_ptr<MapReader::MapFileInfo> info = mapDatabase ? mapDatabase->getMapFileInfo() : nullptr;
    if (!info)
        return MapCore::GeoPoint();
    // A file without a start position opens in the middle of the area it covers, not at
    // (0, 0), which lies in the ocean for nearly every map.
    if (!info->hasStartPosition && info->boundingBox)
        return info->boundingBox->getCenterPoint();
    return info->startPosition;
}

uint8_t DatabaseRenderer::getStartZoomLevel()
{
    std::shared_ptr<MapReader::MapFileInfo> info = mapDatabase ? mapDatabase->getMapFileInfo() : nullptr;
    // A start zoom of 0 counts as none given.
    if (!info || info->startZoomLevel == 0)
        return 12;
    return info->startZoomLevel;
}

void DatabaseRenderer::destroy()
{
    if (renderTheme) {
        renderTheme->destroy();
        renderTheme.reset();
    }
    clearLists();
    // With no current layer, levelList returns null, so any later callback adds nothing. Once the
    // rasteriser and label placement are gone, executeJob returns false.
    currentLayer = nullptr;
    canvasRasterer.reset();
    currentTile.reset();
    labelPlacement.reset();
    mapDatabase.reset();
    currentPoint.reset();
    lastThemeIdentity.reset();
    currentWay.reset();
}

} // namespace MapGenerator
