// Our software triangle rasteriser against SDL2's software renderer, drawing the same vertices, UVs
// and colours into a 1024x768 ARGB8888 surface; bilinear rows have no SDL counterpart. Then the main
// menu's sun on a 16-bit and on an X8R8G8B8 screen: its span loops against the scan converter's own
// per-pixel loop (the reference they replace), with memcpy of the bytes drawn as the floor, and each
// frame drawn again out of emptied caches, as the game draws it after its pause between two frames.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "RunTimes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/RasterizePolygon.h"
#include "graphics/Transform2D.h"
#include "platform/display/DisplayFake.h"
#include "resources/ImageLib.h"
#include "swtri/RasterTypes.h"
#include "swtri/TexelSpan16.h"

namespace
{

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr float kPi = 3.14159265f;

// One draw call's vertices: a strip of two triangles for sprites, a list of triangles for the fan.
struct Shape {
    std::vector<Olvarn::TriVertex> vertices;
    bool strip = true;
};

struct Scene {
    const char* name;
    int textureSize;
    std::vector<Shape> shapes;
    double pixels = 0; // covered pixels per frame, clipped to the screen
};

Shape Sprite(float cx, float cy, float size, float scale, float degrees)
{
    // Turns each corner of a size x size square by degrees, scales it, centres it on (cx, cy) and
    // shifts it left and up by half a pixel. For 90 degrees at scale 1, c is 0 and s is 1, so the
    // corner (-size/2, -size/2) lands at (cx + size/2 - 0.5, cy - size/2 - 0.5).
    float c = std::cos(degrees * kPi / 180) * scale, s = std::sin(degrees * kPi / 180) * scale;
    const float corners[4][2] = {
        {-size / 2, -size / 2}, {size / 2, -size / 2}, {-size / 2, size / 2}, {size / 2, size / 2}};
    Shape shape;
    for (int k = 0; k < 4; ++k) {
        float x = corners[k][0] * c - corners[k][1] * s + cx - 0.5f;
        float y = corners[k][0] * s + corners[k][1] * c + cy - 0.5f;
        // UVs come from the corner index bits: k = 1 gives u 1, v 0; k = 2 gives u 0, v 1. The
        // order top-left, top-right, bottom-left, bottom-right makes triangles 0-1-2 and 1-3-2
        // cover the square.
        shape.vertices.push_back(Olvarn::TriVertex{x, y, float(k & 1), float(k >> 1), 0xFFFFFFFF});
    }
    return shape;
}

// Each wedge repeats the centre, so 8 triangles give 24 vertices. The centre maps to UV (0.5, 0.5)
// and rim points map to the circle inscribed in the texture.
Shape Fan(float cx, float cy, float radius, int triangles)
{
    Shape shape;
    shape.strip = false;
    for (int i = 0; i < triangles; ++i) {
        float a0 = 2 * kPi * i / triangles, a1 = 2 * kPi * (i + 1) / triangles;
        shape.vertices.push_back({cx, cy, 0.5f, 0.5f, 0xFFFFFFFF});
        shape.vertices.push_back({cx + radius * std::cos(a0), cy + radius * std::sin(a0), 0.5f + 0.5f * std::cos(a0),
                                  0.5f + 0.5f * std::sin(a0), 0xFFFFFFFF});
        shape.vertices.push_back({cx + radius * std::cos(a1), cy + radius * std::sin(a1), 0.5f + 0.5f * std::cos(a1),
                                  0.5f + 0.5f * std::sin(a1), 0xFFFFFFFF});
    }
    return shape;
}

// Pixels a set of shapes covers, counted by drawing them opaque once.
double CoveredPixels(const std::vector<Shape>& shapes)
{
    // Cleared for each shape, so a pixel covered by two shapes counts twice, once for each shape
    // that writes it when benchmarked.
    std::vector<uint32_t> canvas(size_t(kWidth) * kHeight, 0);
    uint32_t texel = 0xFFFFFFFF;
    Olvarn::MemoryImage white;
    white.SetBits(&texel, 1, 1);
    double total = 0;
    for (const Shape& shape : shapes) {
        std::fill(canvas.begin(), canvas.end(), 0);
        const int count = int(shape.vertices.size());
        // Strips go to RasterizePolygon in one call and triangle lists in calls of three vertices,
        // split as OursBenchmark splits them. Trailing vertices fewer than three are skipped by i
        // + 3 <= count.
        if (shape.strip)
            Olvarn::RasterizePolygon(shape.vertices.data(), count, &white, Olvarn::Color::White, 0,
                                     Olvarn::Rect(0, 0, kWidth, kHeight), canvas.data(), kWidth * 4, 0x888, false);
        else
            for (int i = 0; i + 3 <= count; i += 3)
                Olvarn::RasterizePolygon(&shape.vertices[size_t(i)], 3, &white, Olvarn::Color::White, 0,
                                         Olvarn::Rect(0, 0, kWidth, kHeight), canvas.data(), kWidth * 4, 0x888, false);
        // A pixel counts as covered when it no longer holds the cleared 0.
        for (uint32_t p : canvas)
            total += p != 0;
    }
    return total;
}

std::vector<Scene>& Scenes()
{
    // Built once, on the first call, by an immediately invoked lambda. Later calls share the same
    // vectors, including the pixel counts filled in below.
    static std::vector<Scene> scenes = [] {
        std::vector<Scene> s;
        s.push_back({"rotated256", 256, {Sprite(512, 384, 256, 1, 30)}});
        // Scaled 5 times to a 1280-pixel square whose inscribed circle has radius 640. That equals
        // the distance from (512, 384) to a screen corner, so the square covers every screen pixel
        // at any angle.
        s.push_back({"cover1024x768", 256, {Sprite(512, 384, 256, 5, 30)}});
        Scene many{"sprites1000x32", 32, {}};
        uint32_t seed = 12345;
        for (int i = 0; i < 1000; ++i) {
            // Linear congruential step from a fixed seed, so the 1000 sprites land in the same
            // places on every run. Bits 16 and up give x in 12..1011 and y in 14..753, and the
            // angles wrap at 360.
            seed = seed * 214013u + 2531011u;
            float x = float((seed >> 16) % 1000) + 12;
            seed = seed * 214013u + 2531011u;
            float y = float((seed >> 16) % 740) + 14;
            many.shapes.push_back(Sprite(x, y, 32, 1, float(i % 360)));
        }
        s.push_back(many);
        s.push_back({"fan8", 64, {Fan(300.3f, 200.7f, 40, 8)}});
        for (Scene& scene : s)
            scene.pixels = CoveredPixels(scene.shapes);
        return s;
    }();
    return scenes;
}

// An opaque texture with a pattern, so neither side can take a shortcut for a flat colour.
std::vector<uint32_t> TexturePixels(int size)
{
    // Alpha byte 0xFF, then bytes that ramp with x and with y, and a low byte of x XOR y. For size
    // 32 at x 16, y 8: 16 * 255 / 32 = 127, 8 * 255 / 32 = 63, 16 ^ 8 = 24, giving 0xFF7F3F18.
    std::vector<uint32_t> pixels(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[size_t(y) * size + x] =
                0xFF000000u | uint32_t(x * 255 / size) << 16 | uint32_t(y * 255 / size) << 8 | uint32_t((x ^ y) & 0xFF);
    return pixels;
}

const Olvarn::Color kTint(255, 200, 150, 255);

// One timed iteration draws the whole scene once. format and bilinear go to RasterizePolygon
// unchanged, and tint swaps white for kTint as the colour passed with the texture.
void OursBenchmark(benchmark::State& state, int sceneIndex, uint32_t format, bool tint, bool bilinear)
{
    const Scene& scene = Scenes()[size_t(sceneIndex)];
    std::vector<uint32_t> texels = TexturePixels(scene.textureSize);
    Olvarn::MemoryImage texture;
    texture.SetBits(texels.data(), scene.textureSize, scene.textureSize);
    // Filled with 0xFF000000 once and never cleared, so each iteration draws over the last one.
    std::vector<uint32_t> screen(size_t(kWidth) * kHeight, 0xFF000000);
    const Olvarn::Color colour = tint ? kTint : Olvarn::Color::White;
    const Olvarn::Rect clip(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        for (const Shape& shape : scene.shapes) {
            const int count = int(shape.vertices.size());
            if (shape.strip) {
                Olvarn::RasterizePolygon(shape.vertices.data(), count, &texture, colour, 0, clip, screen.data(),
                                         kWidth * 4, format, bilinear);
            } else {
                for (int i = 0; i + 3 <= count; i += 3)
                    Olvarn::RasterizePolygon(&shape.vertices[size_t(i)], 3, &texture, colour, 0, clip, screen.data(),
                                             kWidth * 4, format, bilinear);
            }
        }
        // Keeps the compiler from dropping the writes into screen, which nothing reads.
        benchmark::ClobberMemory();
    }
    // Items are covered pixels, so items per second is a pixel rate comparable with SdlBenchmark
    // on the same scene.
    state.SetItemsProcessed(int64_t(state.iterations() * scene.pixels));
}

void SdlBenchmark(benchmark::State& state, int sceneIndex, bool tint)
{
    const Scene& scene = Scenes()[size_t(sceneIndex)];
    // A software renderer drawing into a 1024x768 32-bit surface, so no window is needed. If
    // either creation fails, the benchmark is skipped with SDL's message.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    std::vector<uint32_t> texels = TexturePixels(scene.textureSize);
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                             scene.textureSize, scene.textureSize);
    SDL_UpdateTexture(texture, nullptr, texels.data(), scene.textureSize * 4);
    // No blending and nearest sampling, matching the unfiltered draws of OursBenchmark.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    // SDL takes its colour per vertex, so the tint is baked into every vertex, with its alpha set
    // to 255.
    const SDL_Color colour = tint ? SDL_Color{Uint8(kTint.mRed), Uint8(kTint.mGreen), Uint8(kTint.mBlue), 255}
                                  : SDL_Color{255, 255, 255, 255};
    // Vertices are converted once, outside the timed loop. A strip becomes six vertices through
    // indices 0,1,2 and 1,3,2, the same two triangles as the strip order.
    std::vector<std::vector<SDL_Vertex>> calls;
    for (const Shape& shape : scene.shapes) {
        std::vector<SDL_Vertex> v;
        auto add = [&](const Olvarn::TriVertex& t) { v.push_back({{t.x, t.y}, colour, {t.u, t.v}}); };
        if (shape.strip) {
            const auto& s = shape.vertices;
            for (int k : {0, 1, 2, 1, 3, 2})
                add(s[size_t(k)]);
        } else {
            for (const auto& t : shape.vertices)
                add(t);
        }
        calls.push_back(std::move(v));
    }
    for (auto _ : state) {
        for (const auto& v : calls)
            SDL_RenderGeometry(renderer, texture, v.data(), int(v.size()), nullptr, 0);
        // Flushing makes the queued geometry draw inside the iteration that submitted it.
        SDL_RenderFlush(renderer);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * scene.pixels));
    SDL_DestroyTexture(texture);
    // The texture goes first, then the renderer, then the surface it drew into.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

// Name("ours", 0, "nearest_0x888") gives "ours/rotated256/nearest_0x888", in which PixelsOf finds
// "/rotated256/".
std::string Name(const char* side, int scene, const char* variant)
{
    return std::string(side) + "/" + Scenes()[size_t(scene)].name + "/" + variant;
}

// One line of the summary table: its label, the registered name of our run and, if any, the SDL
// run it is compared with.
struct Row {
    std::string label, ours, sdl;
};

std::vector<Row>& Rows()
{
    // Filled by RegisterAll before the runs and read by PrintTable after them.
    static std::vector<Row> rows;
    return rows;
}

void RegisterAll()
{
    // For each scene and tint, one SDL benchmark is shared by two of ours, one per format. Then
    // come two untinted bilinear ones with an empty SDL name, which PrintTable shows with dashes.
    for (int scene = 0; scene < int(Scenes().size()); ++scene) {
        for (bool tint : {false, true}) {
            const char* variant = tint ? "nearest_tint" : "nearest";
            std::string sdl = Name("sdl", scene, variant);
            benchmark::RegisterBenchmark(sdl.c_str(), SdlBenchmark, scene, tint)->Unit(benchmark::kMicrosecond);
            for (uint32_t format : {0x888u, 0x8888u}) {
                std::string v = std::string(variant) + (format == 0x888 ? "_0x888" : "_0x8888");
                std::string ours = Name("ours", scene, v.c_str());
                benchmark::RegisterBenchmark(ours.c_str(), OursBenchmark, scene, format, tint, false)
                    ->Unit(benchmark::kMicrosecond);
                Rows().push_back({Scenes()[size_t(scene)].name + std::string(" ") + v, ours, sdl});
            }
        }
        for (uint32_t format : {0x888u, 0x8888u}) {
            std::string ours = Name("ours", scene, format == 0x888 ? "bilinear_0x888" : "bilinear_0x8888");
            benchmark::RegisterBenchmark(ours.c_str(), OursBenchmark, scene, format, false, true)
                ->Unit(benchmark::kMicrosecond);
            Rows().push_back(
                {Scenes()[size_t(scene)].name + std::string(" bilinear ") + (format == 0x888 ? "0x888" : "0x8888"),
                 ours, ""});
        }
    }
}

// Pixels drawn by one iteration of the scene a benchmark name names.
double PixelsOf(const std::string& name)
{
    // Searching for "/name/" keeps a scene whose name begins another scene's name from matching
    // it. An unknown name gives 0, which shows as a rate of 0.
    for (const Scene& scene : Scenes())
        if (name.find(std::string("/") + scene.name + "/") != std::string::npos)
            return scene.pixels;
    return 0;
}

void PrintTable(const benchsupport::RunTimes& times)
{
    std::printf("\n%-38s %14s %14s %8s\n", "scene and mode", "ours Mpix/s", "SDL Mpix/s", "ratio");
    for (const Row& row : Rows()) {
        const auto* ours = times.Find(row.ours);
        // Rows whose own run has no time are left out.
        if (!ours || ours->realSeconds <= 0)
            continue;
        double pixels = PixelsOf(row.ours);
        // Millions of pixels per second. The ratio is SDL time over ours: 2 ms for SDL and 1 ms
        // for ours prints 2.00x, and above 1 means ours is faster.
        double oursRate = pixels / ours->realSeconds / 1e6;
        const auto* sdl = row.sdl.empty() ? nullptr : times.Find(row.sdl);
        if (sdl && sdl->realSeconds > 0)
            std::printf("%-38s %14.1f %14.1f %7.2fx\n", row.label.c_str(), oursRate, pixels / sdl->realSeconds / 1e6,
                        sdl->realSeconds / ours->realSeconds);
        else
            std::printf("%-38s %14.1f %14s %8s\n", row.label.c_str(), oursRate, "-", "-");
    }
}

// --- The main menu's sun on a 16-bit and a 32-bit screen -------------------------------------------

// The halo and the disc as the menu shows them: the sun's waves and turning from the game's
// configuration, sampled every quarter second over the 30 s after which all of them repeat.
struct SunWave {
    float a, b;
    int cycle;
    // Triangle wave from a to b over the first half cycle and back to a over the second. For
    // discScale {1, 1.08, 4000}, 125 ms gives 1 + 125 * 0.08 / 2000 = 1.005, and 2125 ms gives
    // 1.08 - 0.005 = 1.075.
    float At(float ms) const
    {
        const float t = std::fmod(ms, float(cycle)), h = float(cycle) / 2.0f;
        return t >= float(cycle / 2) ? b + (t - h) * (a - b) / h : a + t * (b - a) / h;
    }
};

struct SunLayer {
    // Cell index into the image's row of cells; scale, where exactly 1 takes the untransformed
    // path; alpha 0..255, used as the modulating colour's alpha; angle in radians.
    int cell;
    float scale;
    int alpha;
    double angle;
};

struct SunFrame {
    SunLayer halo, disc;
};

constexpr int kSunX = 100, kSunY = 90;
// 120 samples 250 ms apart span 30 s.
constexpr int kSunFrames = 120;

std::vector<SunFrame> SunFrames()
{
    constexpr float kRadiansPerDegree = 0.017452778f;
    const SunWave discScale{1, 1.08f, 4000}, haloScale{1, 1.2f, 6000}, discAlpha{255, 230, 3000},
        haloAlpha{150, 220, 5000};
    std::vector<SunFrame> frames;
    for (int i = 0; i < kSunFrames; ++i) {
        // Each sample sits in the middle of its quarter second: 125, 375, up to 29875 ms.
        const float ms = 125.0f + 250.0f * float(i);
        SunFrame f;
        // The halo cell advances every 150 ms and wraps at 8, turning -3 degrees per second. The
        // disc cell advances every 100 ms and wraps at 16, turning +6 per second. At 625 ms the
        // halo shows cell 4 and the disc cell 6.
        f.halo = {int(ms / 150) % 8, haloScale.At(ms), int(haloAlpha.At(ms)), ms * -3 * kRadiansPerDegree / 1000};
        f.disc = {int(ms / 100) % 16, discScale.At(ms), int(discAlpha.At(ms)), ms * 6 * kRadiansPerDegree / 1000};
        frames.push_back(f);
    }
    return frames;
}

// The generated art beside the program's build (bin/images), else a stand-in of the same sizes: a
// glow over the whole cell and a disc with rays, mostly clear around it. opaque gives the same cells
// all white, to count the pixels a draw covers.
std::unique_ptr<Olvarn::MemoryImage> SunImage(const char* file, int cellSize, int cells, bool glow, bool opaque,
                                              bool& generated)
{
    // Cells sit side by side in one row, so the image is cellSize * cells wide and cellSize high.
    const int width = cellSize * cells;
    std::vector<uint32_t> px(size_t(width) * cellSize, 0xFFFFFFFFu);
    std::error_code error;
    // Art is looked up two directories above the running program, under bin/images. If the link
    // cannot be read, error is set and no file is read.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    std::unique_ptr<ImageLib::Image> art =
        error ? nullptr : ImageLib::ReadPng((exe.parent_path().parent_path() / "bin/images" / file).string());
    // Art is used only when it has exactly the expected size; the memcpy takes four bytes per
    // pixel from it. With opaque set, the all-white buffer from above is kept.
    if (art && !opaque && art->GetWidth() == width && art->GetHeight() == cellSize) {
        std::memcpy(px.data(), art->GetBits(), px.size() * 4);
    } else if (!opaque) {
        // Only ever set to true here, so the caller's flag keeps a true from either image.
        generated = true;
        const double c = (cellSize - 1) / 2.0;
        for (int y = 0; y < cellSize; ++y)
            for (int x = 0; x < width; ++x) {
                // d is the distance from the cell centre over half the cell, so 1 at the middle of
                // an edge; for cellSize 96, c is 47.5. The ray term depends on the angle and on
                // the cell index, so each cell's rays sit at a slightly different angle.
                const double dx = x % cellSize - c, dy = y - c, d = std::hypot(dx, dy) / c;
                const double ray = std::fabs(std::sin(4 * std::atan2(dy, dx) + (x / cellSize) * 0.1));
                // The glow fades from 0.8 at the centre to 0 at d = 1. The disc is solid within
                // 0.45, 0.9 on rays out to 0.9, and clear elsewhere. Alpha is clamped to 0..1 and
                // scaled into the top byte.
                const double a = glow ? 0.8 * (1 - d) : (d < 0.45 ? 1 : (d < 0.9 && ray > 0.85 ? 0.9 : 0));
                px[size_t(y) * width + x] = uint32_t(std::min(std::max(a, 0.0), 1.0) * 255) << 24 | 0xFFD040u;
            }
    }
    auto image = std::make_unique<Olvarn::MemoryImage>();
    image->SetBits(px.data(), width, cellSize);
    // With mNumCols set, DrawLayer's GetCellRect(cell) can pick one cell from the row.
    image->mNumCols = cells;
    return image;
}

// The screens the sun is measured on: the 16-bit one, and the X8R8G8B8 one of the game's window.
struct SunScreen {
    // name prefixes the registered benchmarks; layout is only printed.
    const char* name;
    const char* layout;
    Olvarn::SurfaceFormat format;
};

const SunScreen kSunScreens[] = {{"sun565", "R5G6B5", Olvarn::SurfaceFormat::Rgb565()},
                                 {"sun8888", "X8R8G8B8", Olvarn::SurfaceFormat::Xrgb8888()}};

class SunScene
{
public:
    // Builds a fake display of the given format at 1024x768 and draws onto its screen image. The
    // program aborts if Init fails. Both images report into the same mGenerated.
    explicit SunScene(const Olvarn::SurfaceFormat& format) : mWide(format.BytesPerPixel() == 4)
    {
        auto display = std::make_unique<Olvarn::DisplayFake>(format);
        mDevice = std::make_unique<Olvarn::DDInterface>(nullptr, Olvarn::DisplayOptions(), std::move(display));
        mDevice->mOptions.mWidth = kWidth;
        mDevice->mOptions.mHeight = kHeight;
        if (mDevice->Init(nullptr, true) != Olvarn::DDInterface::RESULT_OK)
            std::abort();
        mScreen = mDevice->GetScreenImage();
        mHalo = SunImage("sun_back.png", 256, 8, true, false, mGenerated);
        mDisc = SunImage("sun.png", 96, 16, false, false, mGenerated);
        mFrames = SunFrames();
    }

    // One frame's halo and disc, as the menu draws them.
    void Draw(const SunFrame& f)
    {
        // Draws over whatever the screen holds, halo first so the disc lies on top.
        Olvarn::Graphics g(mScreen);
        DrawLayer(g, mHalo.get(), f.halo, false);
        DrawLayer(g, mDisc.get(), f.disc, false);
    }
    void DrawAll()
    {
        for (const SunFrame& f : mFrames)
            Draw(f);
    }

    // Pixels the frames' quads cover, halo and disc counted apart: opaque white cells on a cleared screen.
    double CoveredPixels()
    {
        // With opaque set, every cell is all white and any art is ignored.
        bool unused = false;
        auto halo = SunImage("", 256, 8, true, true, unused);
        auto disc = SunImage("", 96, 16, false, true, unused);
        double total = 0;
        for (const SunFrame& f : mFrames) {
            for (int layer = 0; layer < 2; ++layer) {
                // Cleared per layer, so pixels where halo and disc overlap count twice, once for
                // each draw. plain skips the alpha modulation, so each covered pixel gets full
                // white.
                Fill(false);
                Olvarn::Graphics g(mScreen);
                DrawLayer(g, layer == 0 ? halo.get() : disc.get(), layer == 0 ? f.halo : f.disc, true);
                for (uint32_t p : Pixels())
                    total += p != 0;
            }
        }
        // Leaves the screen holding the last layer drawn; the drawing benchmarks fill it again
        // before timing.
        return total;
    }

    // A pattern, or all 0.
    void Fill(bool pattern)
    {
        Olvarn::SurfaceLock lock = Lock();
        for (int y = 0; y < lock.mHeight; ++y) {
            uint8_t* row = lock.mBits + ptrdiff_t(y) * lock.mPitch;
            for (int x = 0; x < lock.mWidth; ++x) {
                // One value serves both depths, and the 16-bit screen keeps its low half. At x 1,
                // y 1: 7 ^ 13 = 10, stored as 0x000A000A or 0x000A.
                const uint32_t p = pattern ? uint32_t((x * 7) ^ (y * 13)) * 0x10001u : 0;
                if (mWide)
                    reinterpret_cast<uint32_t*>(row)[x] = p;
                else
                    reinterpret_cast<uint16_t*>(row)[x] = uint16_t(p);
            }
        }
        // Each Lock in this class is paired with this Unlock.
        mScreen->GetSurface()->Unlock();
    }

    // The screen's pixels, 16-bit ones widened.
    std::vector<uint32_t> Pixels()
    {
        // Walks rows through mPitch, so any row padding is skipped. The result has mWidth *
        // mHeight entries, with 16-bit values zero-extended, and SunLevelsAgree compares these
        // vectors whole.
        std::vector<uint32_t> out;
        Olvarn::SurfaceLock lock = Lock();
        for (int y = 0; y < lock.mHeight; ++y) {
            const uint8_t* row = lock.mBits + ptrdiff_t(y) * lock.mPitch;
            for (int x = 0; x < lock.mWidth; ++x)
                out.push_back(mWide ? reinterpret_cast<const uint32_t*>(row)[x]
                                    : reinterpret_cast<const uint16_t*>(row)[x]);
        }
        mScreen->GetSurface()->Unlock();
        return out;
    }

    const std::vector<SunFrame>& Frames() const { return mFrames; }
    bool Generated() const { return mGenerated; }
    int BytesPerPixel() const { return mWide ? 4 : 2; }

private:
    // As CImage::DrawRotated draws a centred picture turned around its middle; plain leaves out the alpha.
    static void DrawLayer(Olvarn::Graphics& g, Olvarn::MemoryImage* image, const SunLayer& layer, bool plain)
    {
        Olvarn::GraphicsStateSaver saver(g);
        // Opacity comes from modulating with white whose alpha is the layer's. Alpha 255 and plain
        // draws leave modulation off.
        if (layer.alpha != 255 && !plain) {
            g.SetModulateImages(true);
            g.SetColor(Olvarn::Color(255, 255, 255, layer.alpha));
        }
        const Olvarn::Rect source = image->GetCellRect(layer.cell);
        // At scale 1 the cell's top-left sits half a cell up and left of the sun point, and the
        // cell turns around its middle; a 96-pixel disc cell starts at (52, 42).
        if (layer.scale == 1.0f) {
            g.DrawImageRotatedAroundInt(image, kSunX - source.mWidth / 2, kSunY - source.mHeight / 2, layer.angle,
                                        source.mWidth / 2, source.mHeight / 2, &source);
            return;
        }
        // Otherwise a transform of rotation, scale and translation to (100, 90) carries the cell.
        Olvarn::Transform2D transform;
        transform.Rotate(float(layer.angle));
        transform.Scale(layer.scale, layer.scale);
        transform.Translate(float(kSunX), float(kSunY));
        g.DrawImageTransformedSnapped(image, transform, source, 0, 0);
    }

    Olvarn::SurfaceLock Lock()
    {
        Olvarn::SurfaceLock lock;
        // A failed lock aborts the program instead of returning an unusable lock.
        if (Olvarn::DisplayFailed(mScreen->GetSurface()->Lock(lock)))
            std::abort();
        return lock;
    }

    std::unique_ptr<Olvarn::DDInterface> mDevice;
    Olvarn::DDImage* mScreen = nullptr;
    std::unique_ptr<Olvarn::MemoryImage> mHalo, mDisc;
    std::vector<SunFrame> mFrames;
    bool mGenerated = false;
    // 4 bytes per pixel means uint32_t pixels; any other size is handled as 16-bit.
    bool mWide;
};

SunScene& Sun(int screen)
{
    // Both screens are built together on the first call and live to the program's end, so screen
    // must be 0 or 1.
    static SunScene scenes[] = {SunScene(kSunScreens[0].format), SunScene(kSunScreens[1].format)};
    return scenes[screen];
}

// Covered pixels of all the frames, counted once.
double SunPixels(int screen)
{
    // Counted on the first call for both screens. CoveredPixels clears and draws on the screens,
    // so the drawing benchmarks fill their screen before they time.
    static const double pixels[] = {Sun(0).CoveredPixels(), Sun(1).CoveredPixels()};
    return pixels[screen];
}

// Draws every frame at one span level: the reference loop or a vector form.
void SunBenchmark(benchmark::State& state, int screen, Olvarn::texelspan::Level level)
{
    // The active level is saved and restored after the run, so later benchmarks and tables see it
    // again. If UseLevel refuses the level, the benchmark is skipped.
    const Olvarn::texelspan::Level best = Olvarn::texelspan::Active().level;
    if (!Olvarn::texelspan::UseLevel(level)) {
        state.SkipWithError("this processor cannot run the level");
        return;
    }
    Sun(screen).Fill(true);
    for (auto _ : state) {
        Sun(screen).DrawAll();
        benchmark::ClobberMemory();
    }
    Olvarn::texelspan::UseLevel(best);
    // Items are the covered pixels of all 120 frames, so items per second reads as pixels per
    // second.
    state.SetItemsProcessed(int64_t(double(state.iterations()) * SunPixels(screen)));
}

// Writes a buffer larger than a processor's caches: the frame's texels and pixels then come from memory.
void EmptyCaches()
{
    // 64 MiB, allocated once. One byte in every 64 is read and written, so on processors with
    // smaller caches its lines push out the screen and images.
    static std::vector<unsigned char> buffer(size_t(64) << 20);
    for (size_t i = 0; i < buffer.size(); i += 64)
        buffer[i] = static_cast<unsigned char>(buffer[i] + 1);
}

// As SunBenchmark, each frame out of emptied caches; only the draws are timed.
void SunColdBenchmark(benchmark::State& state, int screen, Olvarn::texelspan::Level level)
{
    const Olvarn::texelspan::Level best = Olvarn::texelspan::Active().level;
    if (!Olvarn::texelspan::UseLevel(level)) {
        state.SkipWithError("this processor cannot run the level");
        return;
    }
    SunScene& sun = Sun(screen);
    sun.Fill(true);
    for (auto _ : state) {
        // Only the draw and its ClobberMemory sit inside the clock; EmptyCaches runs outside it.
        // The summed seconds go to SetIterationTime, which UseManualTime makes the benchmark's
        // time.
        std::chrono::duration<double> drawing{0};
        for (const SunFrame& f : sun.Frames()) {
            EmptyCaches();
            const auto start = std::chrono::steady_clock::now();
            sun.Draw(f);
            benchmark::ClobberMemory();
            drawing += std::chrono::steady_clock::now() - start;
        }
        state.SetIterationTime(drawing.count());
    }
    Olvarn::texelspan::UseLevel(best);
    state.SetItemsProcessed(int64_t(double(state.iterations()) * SunPixels(screen)));
}

// The floor: the bytes of as many pixels as the frames' quads cover, copied.
void SunMemcpy(benchmark::State& state, int screen)
{
    // The covered pixels of all frames at the screen's pixel size are copied in screen-sized
    // chunks, the last one shorter. 16-bit chunks are 1,572,864 bytes, so 4,000,000 bytes would go
    // as two full chunks and 854,272.
    const size_t pixelBytes = size_t(Sun(screen).BytesPerPixel());
    const size_t bytes = size_t(SunPixels(screen)) * pixelBytes;
    const size_t chunk = size_t(kWidth) * kHeight * pixelBytes;
    std::vector<uint8_t> from(chunk, 1), to(chunk);
    for (auto _ : state) {
        for (size_t done = 0; done < bytes; done += chunk) {
            std::memcpy(to.data(), from.data(), std::min(chunk, bytes - done));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(int64_t(double(state.iterations()) * SunPixels(screen)));
}

const char* LevelName(Olvarn::texelspan::Level level)
{
    // Used in benchmark names and messages; any other value gives "".
    switch (level) {
    case Olvarn::texelspan::Level::Reference:
        return "reference";
    case Olvarn::texelspan::Level::Sse2:
        return "sse2";
    case Olvarn::texelspan::Level::Avx2:
        return "avx2";
    }
    return "";
}

// Each vector level draws every frame onto the same screen as the reference does, or the program stops.
bool SunLevelsAgree(int screen)
{
    using Olvarn::texelspan::Level;
    // Called from main before any run. Levels that ForLevel reports unavailable are skipped.
    const Level best = Olvarn::texelspan::Active().level;
    SunScene& sun = Sun(screen);
    bool agree = true;
    for (Level level : {Level::Sse2, Level::Avx2}) {
        if (!Olvarn::texelspan::ForLevel(level))
            continue;
        // For each frame both sides start from the same filled screen, so any difference comes
        // from the draw. Once a frame differs, && agree ends this loop and stops every later
        // level's loop at once.
        for (size_t i = 0; i < sun.Frames().size() && agree; ++i) {
            std::vector<uint32_t> pictures[2];
            for (int side = 0; side < 2; ++side) {
                Olvarn::texelspan::UseLevel(side == 0 ? Level::Reference : level);
                sun.Fill(true);
                sun.Draw(sun.Frames()[i]);
                pictures[side] = sun.Pixels();
            }
            if (pictures[0] != pictures[1]) {
                std::fprintf(stderr, "%s frame %zu: %s differs from the reference\n", kSunScreens[screen].name, i,
                             LevelName(level));
                agree = false;
            }
        }
    }
    // Restores the level active on entry.
    Olvarn::texelspan::UseLevel(best);
    return agree;
}

void RegisterSun()
{
    using Olvarn::texelspan::Level;
    // Per screen: one benchmark per supported level, one cold run at the active level and a memcpy
    // floor, named such as "sun565/sse2", "sun565/avx2_cold", "sun565/memcpy".
    for (int screen = 0; screen < 2; ++screen) {
        const std::string prefix = std::string(kSunScreens[screen].name) + "/";
        for (Level level : {Level::Reference, Level::Sse2, Level::Avx2}) {
            if (!Olvarn::texelspan::ForLevel(level))
                continue;
            benchmark::RegisterBenchmark((prefix + LevelName(level)).c_str(), SunBenchmark, screen, level)
                ->Unit(benchmark::kMicrosecond);
        }
        const Level best = Olvarn::texelspan::Active().level;
        // With manual time, Google Benchmark reports what SetIterationTime set and adds
        // "/manual_time" to the run's name; PrintSunTable appends it when looking the run up.
        benchmark::RegisterBenchmark((prefix + LevelName(best) + "_cold").c_str(), SunColdBenchmark, screen, best)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((prefix + "memcpy").c_str(), SunMemcpy, screen)->Unit(benchmark::kMicrosecond);
    }
}

void PrintSunTable(const benchsupport::RunTimes& times, int screen)
{
    const std::string prefix = std::string(kSunScreens[screen].name) + "/";
    const auto* reference = times.Find(prefix + "reference");
    const auto* floor = times.Find(prefix + "memcpy");
    // Without the reference and memcpy runs the ratios have no base, so the table is left out.
    if (!reference || !floor)
        return;
    std::printf("\nmain menu sun, %d frames of halo and disc on %s (%s art), %.0f covered pixels per frame\n",
                kSunFrames, kSunScreens[screen].layout, Sun(screen).Generated() ? "stand-in" : "generated",
                SunPixels(screen) / kSunFrames);
    std::printf("%-12s %12s %14s %14s %12s\n", "span loop", "us/frame", "Mpix/s", "vs reference", "vs memcpy");
    // Built from the level active now, which the sun benchmarks restore, so it matches the name
    // RegisterSun gave the cold run.
    const std::string cold = std::string(LevelName(Olvarn::texelspan::Active().level)) + "_cold";
    for (const std::string& name :
         {std::string("reference"), std::string("sse2"), std::string("avx2"), cold, std::string("memcpy")}) {
        const auto* t = times.Find(prefix + name + (name == cold ? "/manual_time" : ""));
        // The cold row times its draws by the clock: the emptying of the caches is no part of them.
        const double seconds = !t ? 0 : (name == cold ? t->realSeconds : t->cpuSeconds);
        if (seconds <= 0)
            continue;
        // Microseconds per frame are seconds over 120 frames. "vs reference" is how many times
        // faster than the reference, "vs memcpy" how many times slower than the copy. A reference
        // of 12 ms and a level at 3 ms print 25.0 us and 4.00x.
        std::printf("%-12s %12.1f %14.1f %13.2fx %11.2fx\n", name.c_str(), seconds / kSunFrames * 1e6,
                    SunPixels(screen) / seconds / 1e6, reference->cpuSeconds / seconds, seconds / floor->cpuSeconds);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The dummy driver lets SDL_Init succeed without a display; only the software renderer is
    // used.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    RegisterAll();
    RegisterSun();
    // After registration, the span levels are checked against the reference on both screens. A
    // mismatch exits with status 1 before anything is timed.
    if (!SunLevelsAgree(0) || !SunLevelsAgree(1))
        return 1;
    benchsupport::Initialize(&argc, &argv);
    benchsupport::RunTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The tables are printed from the times the reporter collected after all runs.
    PrintTable(reporter);
    PrintSunTable(reporter, 0);
    PrintSunTable(reporter, 1);
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
