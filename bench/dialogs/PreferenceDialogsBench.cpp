// Opening the online-map chooser (with 200 templates of the user's), the settings dialog
// and the about box, from creating the dialog to its first paint and back.
#include "core/GlobalSettings.h"
#include "dialogs/InfoDialog.h"
#include "dialogs/OpenOnlineMapDialog.h"
#include "dialogs/SettingsDialog.h"

#include <QDoubleSpinBox>
#include <QListWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

// Each user template adds one row after the chooser's fixed rows, so the check below expects
// FIRST_USER_ROW plus this count.
constexpr int USER_TEMPLATES = 200;

// Creates, shows and paints the dialog; what the check reads from it.
template <class D, class Check> auto openDialog(Check check)
{
    // The dialog is a local, so each call times construction, show, first paint and destruction.
    D dialog;
    dialog.show();
    dialog.repaint();
    // The check reads the dialog before it is destroyed at the end of this function.
    return check(dialog);
}

template <class D, class Check, class Result>
void run(benchmark::State& state, Check check, const Result& expected, const char* failure)
{
    // One untimed opening first: if the dialog does not show what is expected, the benchmark is
    // skipped rather than timing a broken dialog.
    if (openDialog<D>(check) != expected) {
        state.SkipWithError(failure);
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(openDialog<D>(check));
}

void BM_OpenOnlineMapChooser(benchmark::State& state)
{
    CGlobalSettings* settings = CGlobalSettings::getInstance();
    // Cleared first so that the row count is exact whatever the settings singleton held before;
    // this changes the process-wide settings object.
    settings->onlineMaps.clear();
    for (int i = 0; i < USER_TEMPLATES; ++i)
        settings->onlineMaps.append(
            QStringLiteral("https://tiles%1.invalid/%z/%x/%y.png").arg(i, 3, 10, QLatin1Char('0')));
    const auto rows = [](OpenOnlineMapDialog& dialog) {
        return dialog.findChild<QListWidget*>(QStringLiteral("listWidget"))->count();
    };
    run<OpenOnlineMapDialog>(state, rows, OpenOnlineMapDialog::FIRST_USER_ROW + USER_TEMPLATES,
        "the chooser does not list every source");
}
BENCHMARK(BM_OpenOnlineMapChooser)->Unit(benchmark::kMillisecond);

void BM_OpenSettingsDialog(benchmark::State& state)
{
    const auto width = [](SettingsDialog& dialog) {
        // Compared with == against the stored width, so the spin box must show that exact double.
        return dialog.findChild<QDoubleSpinBox*>(QStringLiteral("spnTrackWidth"))->value();
    };
    run<SettingsDialog>(
        state, width, CGlobalSettings::getInstance()->trackWidth, "the settings dialog shows another width");
}
BENCHMARK(BM_OpenSettingsDialog)->Unit(benchmark::kMillisecond);

void BM_OpenInfoDialog(benchmark::State& state)
{
    const auto firstLine = [](InfoDialog& dialog) {
        return dialog.findChild<QTextBrowser*>(QStringLiteral("edtInfo"))->document()->firstBlock().text();
    };
    // The version macro is a string literal joined to the text at compile time; the about box's
    // first paragraph must match it exactly.
    run<InfoDialog>(state, firstLine, QStringLiteral("Tessaline Map " TESSALINE_VERSION),
        "the about box shows no version");
}
BENCHMARK(BM_OpenInfoDialog)->Unit(benchmark::kMillisecond);

} // namespace
