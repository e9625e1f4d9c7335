// The animated water band along the bottom of a level or the main menu: two drawing passes around
// the board and the wavy surface height the floating pieces and the creatures follow.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardServices.h"
#include "data/CSaveObject.h"

namespace Olvarn
{
class Graphics;
class Image;
class MemoryImage;
} // namespace Olvarn

namespace tilvan
{

class CWater : public save::CSaveObject, public CWaterSurface
{
public:
    static constexpr int kClassId = 115;
    static constexpr const char* kElement = "water";
    static constexpr int kCels = 22;
    static constexpr int kCelMs = 50;

    static constexpr const char* kNightImageId = "IMAGE_WATER_ANIM_NIGHT";

    CWater();
    ~CWater() override;
    CWater(const CWater&) = delete;
    CWater& operator=(const CWater&) = delete;

    void Update(float ms) { time += ms; }
    void SetY(int value) { y = value; }
    int GetY() const { return y; }
    int GetAmplitude() const { return amplitude; }
    float GetTime() const { return time; }
    // Water by night takes the night wave picture, or the day one where there is no night picture.
    void SetNight(bool on) { mNight = on; }
    bool IsNight() const { return mNight; }
    // The wave picture drawn and measured now; null when there is none.
    Olvarn::Image* Picture() const;

    void DrawBack(Olvarn::Graphics& g) const;
    void DrawFront(Olvarn::Graphics& g) const;
    // The rows of the back pass: from above the water line down as far as the taller one reaches, across
    // every column; empty without a wave picture.
    int BackTop() const;
    int BackBottom() const;
    // -1 when the wave picture is missing.
    int GetSurfaceY(int x) const override;
    // Wave pictures by resource id; tests and benchmarks set their own, null restores the resources.
    static void SetPictureLookup(std::function<Olvarn::Image*(const std::string& id)> lookup);

    int Save() override;
    void Load(int row) override;
    int GetClassId() const override { return kClassId; }
    static void DeclareReaderSchema(CXmlDataReader& reader);
    static void DeclareWriterSchema(CXmlDataWriter& writer);

    // Starting cel of a row drawn with the time offset, for the drawing passes.
    int StartCel(float offsetMs) const;

    // Everything that decides what the two passes draw: between two changes of it the band's picture
    // is the same however much time passed (the cels step every kCelMs).
    struct Look {
        Olvarn::Image* picture = nullptr;
        int y = 0;
        int cels[3] = {};
        bool operator==(const Look& o) const
        {
            return picture == o.picture && y == o.y && cels[0] == o.cels[0] && cels[1] == o.cels[1] &&
                   cels[2] == o.cels[2];
        }
        bool operator!=(const Look& o) const { return !(*this == o); }
    };
    Look DrawnLook() const;

    // The strip of a row's cels, as ScaledRow below keeps it.
    const Olvarn::MemoryImage* ScaledStrip(Olvarn::Image* image, int destH, int alpha) const
    {
        return ScaledRow(image, destH, alpha).mStrip.get();
    }

private:
    // The 22 cels stretched once to a row's height (each from a source one pixel narrower than the
    // cel) with the row's opacity taken into their alpha, so a frame only blends them; rebuilt when the
    // picture, the height or the opacity changes. The rows from mTop to mBottom hold every pixel that
    // is not clear: the rest would leave the screen as it is.
    struct CScaledRow {
        Olvarn::Image* mSource = nullptr;
        int mCelW = 0;
        int mCelH = 0;
        int mDestH = 0;
        int mAlpha = 255;
        std::unique_ptr<Olvarn::MemoryImage> mStrip;
        int mTop = 0;
        int mBottom = 0;
    };
    const CScaledRow& ScaledRow(Olvarn::Image* image, int destH, int alpha) const;

    void DrawRow(Olvarn::Graphics& g, Olvarn::Image* image, int alpha, int startX, int destY, int destH, int cel) const;

    // The back pass's far and near rows: opacity, first column, top below the water line, height as a
    // share of the picture's and the time offset of their cels.
    struct CRowSpec {
        int alpha;
        int startX;
        int top;
        float height;
        float offsetMs;
    };
    static const CRowSpec kBackRows[2];

    int amplitude = 4;
    int y = 610;
    float time = 0;
    bool mNight = false;
    mutable std::vector<CScaledRow> mScaledRows;
};

} // namespace tilvan
