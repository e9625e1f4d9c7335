// A level's surroundings frame by frame: an aquarium of 50 creatures, 10 birds and the water, each
// frame stepped by 16 ms and drawn into a 1024 x 768 frame, against copying as many bytes as a frame
// draws (the floor no drawing of those pixels gets under) and a whole frame.
#include <benchmark/benchmark.h>

#include "RunTimes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Random.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "shell/CLayerObject.h"
#include "world/WorldHooks.h"
#include "world/creatures/AnimalComponents.h"
#include "world/creatures/AnimalConfig.h"
#include "world/creatures/CAquarium.h"
#include "world/creatures/CBirdController.h"
#include "world/creatures/CWalkPath.h"
#include "world/scenery/CWater.h"

using namespace tilvan;

namespace
{

// A measured run steps and draws this many frames, three times; given Google Benchmark's
// --benchmark_min_time (as the test script does), one short run instead.
constexpr int kFrames = 10000, kBriefFrames = 500;
constexpr int kRepetitions = 3;

// The level's script is not part of what is measured.
struct QuietHooks : CWorldHooks {
    // Both hooks do nothing; every Scene installs gQuiet through SetWorldHooks.
    void OnDropInWater(const std::string&) override {}
    void OnBirdCreated(int, float, float) override {}
} gQuiet;

// Builds cels frames of w x h side by side. In storage order, every 7th pixel has alpha 0x80 and
// the rest 0xFF, with colour in the low 24 bits. More than one cel gets a looping animation with a
// frame delay of 80.
std::unique_ptr<Olvarn::MemoryImage> Picture(int w, int h, int cels, uint32_t colour)
{
    auto image = std::make_unique<Olvarn::MemoryImage>();
    image->Create(w * cels, h);
    uint32_t* bits = image->GetBits();
    for (int i = 0; i < w * cels * h; ++i)
        bits[i] = (i % 7 == 0 ? 0x80000000u : 0xFF000000u) | colour;
    image->BitsChanged();
    image->mNumCols = cels;
    if (cels > 1) {
        auto* animation = new Olvarn::ImageAnimation();
        animation->mType = Olvarn::ImageAnimation::TYPE_LOOP;
        animation->mFrameDelay = 80;
        animation->Prepare(cels, 0, 0);
        image->mAnimation = animation;
    }
    return image;
}

struct Scene {
    // The images are declared before the world objects, so they are built before and destroyed
    // after the creatures, birds and water that are given pointers to them.
    std::unique_ptr<Olvarn::MemoryImage> creature = Picture(90, 70, 8, 0xff6030);
    std::unique_ptr<Olvarn::MemoryImage> bird = Picture(90, 60, 8, 0xf0f0f0);
    std::unique_ptr<Olvarn::MemoryImage> water = Picture(64, 160, 22, 0x2096bf);
    CAquarium aquarium;
    CBirdController birds;
    CWater surface;

    // Registers one animal prototype: a fish or creeper controller, turn and pause images from the
    // shared creature picture, pauses of 200 to 600 with up to 2 repeats, and the mover.
    template <typename Mover> void Prototype(const char* id, EAnimalKind kind, bool fish, Mover* mover)
    {
        std::unique_ptr<CController> controller;
        if (fish)
            controller = std::make_unique<CFishController>();
        else
            controller = std::make_unique<CCreeperController>();
        controller->SetWeights(6, 2, 2);
        auto rotater = std::make_unique<CRotater>();
        rotater->turn_image.mImage.SetImage(creature.get());
        auto thinker = std::make_unique<CThinker>();
        thinker->pause_image.mImage.SetImage(creature.get());
        thinker->min_pause = 200;
        thinker->max_pause = 600;
        thinker->max_reps = 2;
        // The raw mover is wrapped here and owned by the animal from then on, so callers hand over
        // a fresh allocation.
        auto animal = std::make_unique<CAnimal>(kind, std::move(controller), std::unique_ptr<CActivity>(mover),
                                                std::move(rotater), std::move(thinker));
        animal->id = id;
        animal->minscale = 0.7f;
        animal->maxscale = 1.0f;
        AddAnimalPrototype(std::move(animal));
    }

    Scene()
    {
        // A fixed seed, so every run steps the same world.
        Olvarn::SeedRand(1);
        SetWorldHooks(&gQuiet);
        AnimalLocation().path.SetPoints(CWalkPath::Parse("0 700 400 650 877 700 "));
        // Whatever picture name the water asks for, it gets the one water image; the destructor
        // unsets this lookup, which captures this.
        CWater::SetPictureLookup([this](const std::string&) { return water.get(); });
        auto* crab = new CCreeperMover();
        crab->walk_image.mImage.SetImage(creature.get());
        crab->speed = 40;
        crab->min_cycles = 2;
        crab->max_cycles = 5;
        Prototype("crab", EAnimalKind::Creeper, false, crab);
        auto* fish = new CFishMover();
        fish->swim_image.mImage.SetImage(creature.get());
        fish->speed = 60;
        fish->min_cycles = 2;
        fish->max_cycles = 6;
        Prototype("fish", EAnimalKind::Fish, true, fish);
        auto* octopus = new COctopusMover();
        octopus->swim_image.mImage.SetImage(creature.get());
        octopus->speed = 35;
        octopus->hop = -60;
        octopus->min_cycles = 2;
        octopus->max_cycles = 6;
        Prototype("octopus", EAnimalKind::Octopus, false, octopus);
        const char* ids[] = {"crab", "fish", "octopus"};
        // 50 animals cycle crab, fish, octopus, giving 17, 17 and 16 of each. They start 16 apart,
        // from x 20 to 804, at y 300.
        for (int i = 0; i < 50; ++i) {
            CAnimal* a = CreateAnimal(ids[i % 3]);
            a->pos = FPoint(float(20 + i * 16), 300);
        }
        CBirdKind kind;
        kind.mMiny = 40;
        kind.mMaxy = 220;
        kind.mDeltay = 60;
        kind.speed = 60;
        // A single bird kind, flying between y 40 and 220.
        CBirdController::Kinds() = {kind};
        KeepBirds();
    }
    // Birds that have left the screen are replaced, so that every frame draws ten.
    void KeepBirds()
    {
        // Spawns up to ten, then gives the bird picture to any bird without an image; const_cast
        // because Birds() hands out const birds.
        while (birds.Birds().size() < 10)
            birds.Spawn(0);
        for (const CBird& b : birds.Birds())
            if (!b.GetImage().GetImage())
                const_cast<CBird&>(b).GetImage().SetImage(bird.get());
    }
    void Step()
    {
        // Aquarium, birds and water each advance 16; birds are topped up after the step.
        aquarium.Update(16);
        birds.Update(16);
        surface.Update(16);
        KeepBirds();
    }
    // Pixels one frame writes: the water's three rows across the screen, every creature and bird.
    size_t DrawnPixels()
    {
        size_t pixels = 0;
        const int celW = water->GetCellWidth(), celH = water->GetCellHeight();
        const struct {
            int startX, h;
        } rows[] = {{-100, int(float(celH) * 0.7f)}, {-252, int(float(celH) * 0.85f)}, {0, celH}};
        // Whole cells from startX across 1024, plus one for the partial cell. With the 64 x 160
        // cells Picture made, the rows give 18*64*112 + 20*64*136 + 17*64*160 = 477,184 pixels.
        for (const auto& r : rows)
            pixels += size_t((1024 - r.startX) / celW + 1) * size_t(celW) * size_t(r.h);
        for (const auto& a : aquarium.Animals())
            pixels += size_t(a->PixelWidth()) * size_t(a->PixelHeight());
        for (const CBird& b : birds.Birds())
            pixels += size_t(b.GetImage().GetDimensions().x) * size_t(b.GetImage().GetDimensions().y);
        return pixels;
    }
    ~Scene()
    {
        // Unsets the lookup that refers to this scene and drops the prototypes, so a later Scene
        // registers its own.
        CWater::SetPictureLookup(nullptr);
        ClearAnimalPrototypes();
    }
};

void BM_WorldFrame(benchmark::State& state)
{
    Scene scene;
    // The screen the scenery is drawn onto is opaque, as a level's background leaves it.
    Olvarn::MemoryImage frame;
    frame.Create(1024, 768);
    // Every pixel starts with alpha 0xFF.
    std::fill(frame.GetBits(), frame.GetBits() + 1024 * 768, 0xFF18406Au);
    frame.BitsChanged();
    frame.SetAlphaFlags(false, false);
    Olvarn::Graphics g(&frame);
    for (auto _ : state) {
        // One iteration is one 16 ms step plus the draw: back water, layers, birds, front water,
        // in that order.
        scene.Step();
        scene.surface.DrawBack(g);
        CLayerRegistry::Instance().DrawAll(g);
        scene.birds.Draw(g);
        scene.surface.DrawFront(g);
        benchmark::DoNotOptimize(frame.GetBits()[0]);
    }
    // Set after the run, recording how many creatures and birds the scene held.
    state.counters["creatures"] = double(scene.aquarium.Animals().size());
    state.counters["birds"] = double(scene.birds.Birds().size());
}

// Stepping alone, without drawing: what the world costs a frame before any pixel.
void BM_WorldStepOnly(benchmark::State& state)
{
    // Same scene and step as BM_WorldFrame, so the difference between the two is the drawing.
    Scene scene;
    for (auto _ : state)
        scene.Step();
}

// As many bytes as one frame of the scene draws, copied: what blending those pixels cannot beat.
void BM_DrawnBytesMemcpy(benchmark::State& state)
{
    size_t pixels = 0;
    {
        Scene scene;
        // Counted after 100 steps; the scene is destroyed before timing, leaving only the two
        // buffers.
        for (int i = 0; i < 100; ++i)
            scene.Step();
        pixels = scene.DrawnPixels();
    }
    std::vector<uint32_t> from(pixels, 0x12345678), to(pixels);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to[0]);
    }
    state.counters["pixels"] = double(pixels);
}

void BM_FrameMemcpy(benchmark::State& state)
{
    // A whole 1024 x 768 frame of 32-bit pixels, 3 MiB per copy.
    std::vector<uint32_t> from(1024 * 768, 0x12345678), to(1024 * 768);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to[0]);
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool brief = false;
    // Any argument starting with --benchmark_min_time selects the brief run: 500 frames once
    // instead of 10000 three times.
    for (int i = 1; i < argc; ++i)
        brief = brief || std::strncmp(argv[i], "--benchmark_min_time", 20) == 0;
    const int frames = brief ? kBriefFrames : kFrames, repetitions = brief ? 1 : kRepetitions;
    // Google Benchmark names a run by its fixed counts: "BM_WorldFrame/iterations:10000/repeats:3".
    const std::string runs = "/repeats:" + std::to_string(repetitions);
    const std::string frameName = "BM_WorldFrame/iterations:" + std::to_string(frames) + runs;
    benchmark::RegisterBenchmark("BM_WorldFrame", BM_WorldFrame)
        ->Iterations(frames)
        ->Repetitions(repetitions)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WorldStepOnly", BM_WorldStepOnly)
        ->Iterations(frames)
        ->Repetitions(repetitions)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DrawnBytesMemcpy", BM_DrawnBytesMemcpy)
        ->Repetitions(repetitions)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FrameMemcpy", BM_FrameMemcpy)
        ->Repetitions(repetitions)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchsupport::RunTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A run not found prints nothing for its line.
    const auto* frame = reporter.Find(frameName);
    // No fixed iteration count, so this name carries only the repeats part.
    const auto* floor = reporter.Find("BM_DrawnBytesMemcpy" + runs);
    if (frame)
        std::printf("world frame: %.3f ms per frame, median of %d run%s of %d frames (goal under 0.5 ms)\n",
                    frame->cpuSeconds * 1000.0, repetitions, repetitions == 1 ? "" : "s", frames);
    if (floor)
        std::printf("copying the bytes a frame draws (%.0f pixels): %.3f ms\n", floor->counters.at("pixels"),
                    floor->cpuSeconds * 1000.0);
    reporter.PrintSpeedRatio("world frame against copying its bytes", frameName, "BM_DrawnBytesMemcpy" + runs);
    reporter.PrintSpeedRatio("world frame against a whole frame copy", frameName, "BM_FrameMemcpy" + runs);
    return 0;
}
