/*
 * Runs AGGMutex and AGGPaint from several threads at once. One test has workers bump a shared
 * counter under CoreMutexLocker while another thread creates and destroys mutexes. The other gives
 * each thread a paint of its own text size and checks that measurements taken between lockFont and
 * unlockFont stay steady and scale with that size.
 */
#include "core/MapSettings.h"
#include "graphics/AGGMutex.h"
#include "graphics/AGGPaint.h"
#include "graphics/StandardFontProvider.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Run under ThreadSanitizer: a counter guarded by the mutex is never raced.
TEST(AGGMutexThreads, SerialisesConcurrentWriters)
{
    MapGenerator::AGGMutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                MapCore::CoreMutexLocker guard(mutex);
                ++counter;
            }
        });
    }
    // Mutexes are created on other threads while the workers run.
    std::thread creator([] {
        for (int i = 0; i < 100; ++i)
            MapGenerator::AGGMutex local;
    });
    for (auto& thread : threads)
        thread.join();
    creator.join();
    // Any increment lost to a race would leave the total below 8000.
    EXPECT_EQ(counter, 4 * 2000);
}

// Paints on different threads measure text under the process-wide font mutex, with their
// own sizes, while the faces are shared.
TEST(AGGMutexThreads, PaintsMeasureTextUnderTheFontMutex)
{
    using MapGenerator::AGGPaint;
    using MapRenderTheme::RenderDefs;
    // Creates the settings singleton on this thread before any worker runs.
    MapCore::MapSettings::getInstance();
    const std::shared_ptr<FontProviderInterface> previous = AGGPaint::m_fontProvider;
    AGGPaint::m_fontProvider =
        std::make_shared<StandardFontProvider>((TestSupport::resourceDir() + "/fonts/").c_str());
    // Each thread writes only its own slot, so the array needs no lock.
    float widths[4] = {0, 0, 0, 0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &widths] {
            AGGPaint paint;
            paint.setTypeface(RenderDefs::FontFamily::DEFAULT, RenderDefs::FontStyle::NORMAL, true);
            paint.setTextSize(static_cast<float>(10 * (t + 1)));
            for (int i = 0; i < 20; ++i) {
                paint.lockFont();
                const float width = paint.getTextWidth("Schaan");
                paint.unlockFont();
                if (i == 0)
                    widths[t] = width;
                else
                    EXPECT_FLOAT_EQ(width, widths[t]);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    AGGPaint::m_fontProvider = previous;
    EXPECT_GT(widths[0], 0);
    for (int t = 1; t < 4; ++t)
        EXPECT_NEAR(widths[t] / widths[0], t + 1, 0.25 * (t + 1));
}

} // namespace
