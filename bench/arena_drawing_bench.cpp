// The cost of drawing the arena against its floor, a plain clear of the bitmap, and of a
// whole frame at the top speed: 400 steps and the drawing.
#include "render/arena.h"
#include "render/bitmap.h"
#include "sim/world.h"

#include <benchmark/benchmark.h>

#ifdef FRAYMIND_BENCH_QT
#include "ui/QtText.h"

#include <QGuiApplication>
#endif

namespace {

constexpr std::uint32_t Seed = 11;
constexpr int ArenaWidth = 796; // the arena view's designed size
constexpr int ArenaHeight = 695;
constexpr int TopSpeed = 20;
constexpr int Bullets = 20;

/// Labels are drawn with Qt where the benchmark has it, as in the program; without it the
/// bitmap's text hook does nothing.
void AttachText(TBitmap32& bitmap) {
#ifdef FRAYMIND_BENCH_QT
    // Qt's fonts need a GUI application; it lives until the process ends.
    static int argc = 3;
    static char arg0[] = "fraymind-bench";
    static char arg1[] = "-platform";
    static char arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    static TQtTextRenderer text;
    (void)app;
    bitmap.SetTextRenderer(&text);
#else
    (void)bitmap;
#endif
}

/// A world in the middle of its first generation, with 20 bots and exactly 20 bullets.
void FillArena(TWorld& world) {
    world.SetArenaSize(ArenaWidth, ArenaHeight);
    world.StartRun();
    for (int i = 0; i < 400; ++i)
        world.AdvanceFrame(1);
    while (static_cast<int>(world.Bullets.size()) > Bullets)
        world.Bullets.pop_back();
    for (int i = static_cast<int>(world.Bullets.size()); i < Bullets; ++i) {
        TBullet bullet;
        bullet.Pos = Vec(static_cast<float>(40 + 35 * i), static_cast<float>(30 + 31 * i));
        bullet.Dir = VecNormalize(Vec(1, static_cast<float>(i % 5) - 2));
        world.Bullets.push_back(bullet);
    }
}

void BM_ClearBitmap(benchmark::State& state) {
    TBitmap32 bitmap(ArenaWidth, ArenaHeight);
    for (auto _ : state) {
        bitmap.Clear(arena_colors::Background);
        benchmark::DoNotOptimize(bitmap.Bits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearBitmap);

/// One DrawArena of 20 bots and 20 bullets; arg 1 with the labels, 0 without text.
void BM_DrawArena(benchmark::State& state) {
    TWorld world(Seed);
    FillArena(world);
    TBitmap32 bitmap(ArenaWidth, ArenaHeight);
    if (state.range(0) != 0) AttachText(bitmap);
    for (auto _ : state) {
        DrawArena(world, bitmap, -1);
        benchmark::DoNotOptimize(bitmap.Bits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawArena)->Arg(0)->Arg(1);

/// Draws the arena at the end of each frame, as the main window does.
class TDrawingObserver final : public IWorldObserver {
  public:
    explicit TDrawingObserver(TBitmap32& bitmap) : Bitmap(bitmap) {}
    void DrawArena(const TWorld& world) override { ::DrawArena(world, Bitmap, -1); }

  private:
    TBitmap32& Bitmap;
};

/// One timer tick at slider position 20: 400 steps and the drawing, generation changes
/// included when they fall due.
void BM_FrameAtTopSpeed(benchmark::State& state) {
    TWorld world(Seed);
    TBitmap32 bitmap(ArenaWidth, ArenaHeight);
    AttachText(bitmap);
    TDrawingObserver observer(bitmap);
    world.SetObserver(&observer);
    FillArena(world);
    for (auto _ : state) {
        world.AdvanceFrame(TopSpeed);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
    world.SetObserver(nullptr);
}
BENCHMARK(BM_FrameAtTopSpeed)->Unit(benchmark::kMillisecond);

} // namespace
