// Reading a place-search reply of 1,000 places, the shape the geocoding service sends
// (about 330 KB). Aim: under 20 ms.

#include "gui/LocationQueryProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

std::string replyOfPlaces(int count)
{
    std::string reply = "[";
    char entry[512];
    for (int i = 0; i < count; ++i) {
        // The leading %s puts a comma before each entry but the first, and i*37 and i*53 give each
        // place its own coordinates.
        std::snprintf(entry, sizeof entry,
            "%s{\"place_id\":%d,\"licence\":\"Data (c) OpenStreetMap contributors, ODbL 1.0\","
            "\"osm_type\":\"node\",\"osm_id\":%d,\"lat\":\"47.%07d\",\"lon\":\"9.%07d\","
            "\"class\":\"place\",\"type\":\"village\",\"place_rank\":19,\"importance\":0.41,"
            "\"addresstype\":\"village\",\"name\":\"Place %d\",\"display_name\":\"Place %d, Oberland, "
            "Liechtenstein\","
            "\"boundingbox\":[\"47.1\",\"47.2\",\"9.5\",\"9.6\"]}",
            i ? "," : "", 1000000 + i, 2000000 + i, i * 37 % 10000000, i * 53 % 10000000, i, i);
        reply += entry;
    }
    reply += "]";
    return reply;
}

void BM_ReadSearchReplyOf1000Places(benchmark::State& state)
{
    const std::string reply = replyOfPlaces(1000);
    {
        MapAddons::LocationQueryItems items;
        // Checked once before timing: 1,000 items, the name read from display_name, and the
        // latitude read as a number (item 1's "47.0000037" is above 47.0).
        if (!MapAddons::LocationQueryProcessor().parseNominatimSearchQueryJSON(reply.c_str(), items)
            || items.size() != 1000 || items[999]->name != "Place 999, Oberland, Liechtenstein"
            || items[1]->position.latitude <= 47.0) {
            state.SkipWithError("the reply was not read as 1,000 places");
            return;
        }
    }
    for (auto _ : state) {
        // A fresh container for each pass, so every parse starts empty.
        MapAddons::LocationQueryItems items;
        MapAddons::LocationQueryProcessor().parseNominatimSearchQueryJSON(reply.c_str(), items);
        // Keeps the parsed items from being optimised away.
        benchmark::DoNotOptimize(items.data());
    }
    // Reports throughput as the reply's bytes times the passes made.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
}

} // namespace

BENCHMARK(BM_ReadSearchReplyOf1000Places)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
