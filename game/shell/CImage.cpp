// The animated image object.
#include "shell/CImage.h"

#include <algorithm>
#include <cmath>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "core/Random.h"
#include "data/CXmlDataReader.h"
#include "data/CXmlDataWriter.h"
#include "data/DataValues.h"
#include "data/SaveRanges.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/Transform2D.h"
#include "shell/GameServices.h"

namespace tilvan
{

namespace
{

// The id given to images set by pointer, and saved as such.
constexpr const char* kUnknownId = "UNKNOWN ID";

using services::FindImage;

} // namespace

namespace
{

// One attribute list serves both reader and writer, in the order Save and Load pass the fields.
constexpr const char* kSavedAttributes[] = {"pos", "time", "flags", "dimensions", "scale", "size", "id"};

} // namespace

void CImage::DeclareReaderSchema(CXmlDataReader& reader)
{
    reader.DeclareRow(kElement, kSavedAttributes);
}

void CImage::DeclareWriterSchema(CXmlDataWriter& writer)
{
    writer.DeclareRow(kElement, kSavedAttributes);
}

int CImage::Save()
{
    return save::SaveWriter().WriteRow(kElement, position, time, flags, mDimensions, scale, mSize, id);
}

void CImage::Load(int row)
{
    save::SaveReader().GetRow(kElement, row, position, time, flags, mDimensions, scale, mSize, id);
    save::RequirePlace(position, "picture position");
    save::RequireSize(mDimensions, "picture size");
    save::RequireSize(mSize, "picture size");
    save::RequireNumbers("picture clock", time, scale);
    // The clock picks the frame and only runs forward; the scale multiplies the picture's size.
    time = save::ClampClock(time);
    // Limits the scale to between 0.01 and 100.
    scale = std::clamp(scale, 0.01f, 100.0f);
    // An id that no longer resolves keeps the current image; the saved dimensions are kept rather
    // than recomputed.
    if (Olvarn::Image* loaded = FindImage(id))
        image = loaded;
}

CImage::CImage(const std::string& resourceId, int x, int y)
    : image(FindImage(resourceId)), position(float(x), float(y)), id(resourceId)
{
    // Dimensions start from the cell size at the default scale.
    ComputeDimensions();
}

CImage::CImage(Olvarn::Image* image_, int x, int y) : image(image_), position(float(x), float(y)), id(kUnknownId)
{
    ComputeDimensions();
}

void CImage::SetImage(const std::string& resourceId)
{
    image = FindImage(resourceId);
    // Keeps the clock, unlike the assignments below, which restart it.
    id = resourceId;
    ComputeDimensions();
}

void CImage::SetImage(Olvarn::Image* image_)
{
    image = image_;
    id = kUnknownId;
    ComputeDimensions();
}

CImage& CImage::operator=(const std::string& resourceId)
{
    SetImage(resourceId);
    // Assignment restarts the clock and ends a play-once run.
    time = 0;
    mPlayOnce = false;
    return *this;
}

CImage& CImage::operator=(Olvarn::Image* image_)
{
    SetImage(image_);
    time = 0;
    mPlayOnce = false;
    return *this;
}

void CImage::SetPosition(int x, int y)
{
    position = Olvarn::OlvarnVector2(float(x), float(y));
}

void CImage::SetScale(float value)
{
    // Only a changed scale recomputes the dimensions.
    if (value != scale) {
        scale = value;
        ComputeDimensions();
    }
}

void CImage::SetAlpha(int value)
{
    alpha = std::clamp(value, 0, 255);
}

void CImage::ComputeDimensions()
{
    if (!image) {
        // With no image the dimensions are 1 by 1.
        mDimensions = Olvarn::OlvarnVector2(1, 1);
        return;
    }
    // Floored, so a 33-pixel cell at scale 1.5 gives 49.
    mDimensions = Olvarn::OlvarnVector2(std::floor(float(image->GetCellWidth()) * scale),
                                        std::floor(float(image->GetCellHeight()) * scale));
}

void CImage::Update(float ms)
{
    time += ms;
    // A play-once run ends when the clock reaches the total time, for example 600 ms: the
    // animation stops and the clock goes back to 0.
    if (image && image->mAnimation && mPlayOnce && time >= float(image->mAnimation->mTotalAnimTime)) {
        flags |= STOP_ANIMATION;
        time = 0;
        mPlayOnce = false;
    }
}

int CImage::FrameCount() const
{
    if (!image || !image->mAnimation)
        return 0;
    const Olvarn::ImageAnimation& a = *image->mAnimation;
    // A frame map, when present, lists the frames and so sets the count.
    return a.mFrameMap.empty() ? a.mNumFrames : int(a.mFrameMap.size());
}

int CImage::CurrentFrame() const
{
    if (!image)
        return -1;
    if (!image->mAnimation)
        return 0;
    const Olvarn::ImageAnimation& a = *image->mAnimation;
    // A once-type animation past its end holds its last frame.
    if (a.mType == Olvarn::ImageAnimation::TYPE_ONCE && time >= float(a.mTotalAnimTime))
        return a.mFrameMap.empty() ? a.mNumFrames - 1 : int(a.mFrameMap.size()) - 1;
    // With delay 100, four frames, total 400 and a clock of 1370, t is 170, which gives frame 1.
    int t = a.mTotalAnimTime > 0 ? int(time) % a.mTotalAnimTime : 0;
    if (!a.mPerFrameDelay.empty())
        return a.FindFrameByDelays(t);
    int count = std::max(1, FrameCount());
    return (t / std::max(1, a.mFrameDelay)) % count;
}

int CImage::MapFrame(int frame) const
{
    // Needs an image with an animation; it is reached only from SmoothBlend, which has the same
    // need.
    const Olvarn::ImageAnimation& a = *image->mAnimation;
    if (!a.mFrameMap.empty() && frame >= 0 && frame < int(a.mFrameMap.size()))
        return a.mFrameMap[size_t(frame)];
    return frame;
}

int CImage::CellForTime() const
{
    int cell = 0;
    // A stopped animation shows cell 0.
    if (image->mAnimation && !(flags & STOP_ANIMATION))
        cell = image->GetAnimationCell(int(time));
    // Backward counts columns from the right, so 8 columns and cell 2 give 5.
    if (flags & BACKWARD_ANIMATION)
        cell = image->mNumCols - 1 - cell;
    return cell;
}

void CImage::Draw(Olvarn::Graphics& g)
{
    DrawAt(g, int(position.x), int(position.y));
}

CImage::Blend CImage::SmoothBlend() const
{
    Blend blend;
    const Olvarn::ImageAnimation& a = *image->mAnimation;
    int frame = CurrentFrame();
    int count = std::max(1, FrameCount());
    int length = a.mFrameDelay;
    float elapsed = time;
    if (!a.mPerFrameDelay.empty()) {
        // With per-frame delays, it uses the current frame's own delay and the clock minus the
        // delays of all earlier frames.
        length = frame >= 0 && frame < int(a.mPerFrameDelay.size()) ? a.mPerFrameDelay[size_t(frame)] : 1;
        for (int i = 0; i < frame && i < int(a.mPerFrameDelay.size()); ++i)
            elapsed -= float(a.mPerFrameDelay[size_t(i)]);
    }
    length = std::max(1, length);
    // With delay 100 and a clock of 1370, the frame is 70 ms in, so part is 178 and the previous
    // frame's weight is 77.
    int part = int(float(int(elapsed) % length) / float(length) * 255.0f);
    blend.mWeight = std::clamp(255 - part, 0, 255);
    // Neighbours wrap: frame 0's previous is the last frame, the last frame's next is frame 0, and
    // both pass through the frame map.
    blend.mPrevious = MapFrame(frame > 0 ? frame - 1 : count - 1);
    blend.mNext = MapFrame(frame + 1 < count ? frame + 1 : 0);
    return blend;
}

uint64_t CImage::Appearance() const
{
    if (!image)
        return 0;
    // Cells and frames are far fewer than 4096.
    auto field = [](int value, int bits, int shift) {
        // Each value is cut to its bit width before it is shifted into place.
        return (uint64_t(uint32_t(value)) & ((1u << bits) - 1)) << shift;
    };
    // The cell goes in bits 0-11 and alpha in 12-19; bit 63 marks every key that has an image,
    // keeping it apart from the 0 returned without one.
    uint64_t key = uint64_t(1) << 63 | field(CellForTime(), 12, 0) | field(alpha, 8, 12);
    if (image->mAnimation && (flags & SMOOTH_ANIMATION)) {
        Blend blend = SmoothBlend();
        // The weight is stored plus one in bits 20-28, so a smooth key with weight 0 still differs
        // from a non-smooth one; the neighbours go in 29-40 and 41-52.
        key |= field(blend.mWeight + 1, 9, 20) | field(blend.mPrevious, 12, 29) | field(blend.mNext, 12, 41);
    }
    return key;
}

void CImage::DrawAt(Olvarn::Graphics& g, int x, int y)
{
    if (!image)
        return;
    int cell = CellForTime();
    bool smooth = image->mAnimation && (flags & SMOOTH_ANIMATION);
    Blend blend;
    // Smooth drawing lays the previous frame at the weight's alpha, the current cell over it, then
    // the next frame at the remaining alpha.
    if (smooth) {
        blend = SmoothBlend();
        g.SetModulateImages(true);
        g.SetColor(Olvarn::Color(255, 255, 255, blend.mWeight));
        DrawFrame(g, x, y, blend.mPrevious);
        g.SetModulateImages(false);
    }
    DrawFrame(g, x, y, cell);
    if (smooth) {
        g.SetModulateImages(true);
        g.SetColor(Olvarn::Color(255, 255, 255, 255 - blend.mWeight));
        // When nothing remains, the next frame is skipped.
        if (255 - blend.mWeight != 0)
            DrawFrame(g, x, y, blend.mNext);
        g.SetModulateImages(false);
    }
}

void CImage::DrawFrame(Olvarn::Graphics& g, int x, int y, int cell)
{
    if (!image)
        return;
    Olvarn::GraphicsStateSaver saver(g);
    if (alpha != 255) {
        g.SetModulateImages(true);
        g.SetColor(Olvarn::Color(255, 255, 255, alpha));
    }
    Olvarn::Rect source = image->GetCellRect(cell);
    int w = source.mWidth, h = source.mHeight;
    // A set size replaces the cell size, then the scale multiplies either one, floored.
    if (mSize.x != 0 && mSize.y != 0) {
        w = int(mSize.x);
        h = int(mSize.y);
    }
    if (scale != 1.0f) {
        w = int(std::floor(float(w) * scale));
        h = int(std::floor(float(h) * scale));
    }
    // CENTER_POS takes x and y as the centre of the picture.
    if (flags & CENTER_POS) {
        x -= w / 2;
        y -= h / 2;
    }
    Olvarn::Rect dest(x, y, w, h);
    // BOX_IMAGE wins over MIRRORED; a plain draw is used only when the size is unchanged, and any
    // other size is scaled.
    if (flags & BOX_IMAGE)
        g.DrawNineGridRegion(source, dest, image);
    else if (flags & MIRRORED)
        g.DrawImageMirrored(image, dest, source, true);
    else if (w == source.mWidth && h == source.mHeight)
        g.DrawImageRegion(image, x, y, source); // a stretch to its own size would only cost a scratch copy
    else
        g.DrawImageRegionScaled(image, dest, source);
}

void CImage::DrawRotated(Olvarn::Graphics& g, int x, int y, double angle, int cx, int cy)
{
    if (!image)
        return;
    // A zero angle goes through DrawAt, smooth blending included.
    if (angle == 0) {
        DrawAt(g, x, y);
        return;
    }
    Olvarn::GraphicsStateSaver saver(g);
    if (alpha != 255) {
        g.SetModulateImages(true);
        g.SetColor(Olvarn::Color(255, 255, 255, alpha));
    }
    int cell = CellForTime();
    Olvarn::Rect source = image->GetCellRect(cell);
    int cw = source.mWidth, ch = source.mHeight;
    // At scale 1 the set size is not applied, and a centred image turns about its middle unless a
    // centre is given.
    if (scale == 1.0f) {
        if (flags & CENTER_POS) {
            x -= cw / 2;
            y -= ch / 2;
            if (cx == -1 && cy == -1) {
                cx = cw / 2;
                cy = ch / 2;
            }
        }
        if (cx != -1 && cy != -1)
            g.DrawImageRotatedAroundInt(image, x, y, angle, cx, cy, &source);
        else
            g.DrawImageRotatedInt(image, x, y, angle, &source);
        return;
    }
    // This path takes x and y as the centre, so an uncentred image is shifted by half its cell.
    if (!(flags & CENTER_POS)) {
        x += cw / 2;
        y += ch / 2;
    }
    Olvarn::Transform2D transform;
    transform.Rotate(float(angle));
    float sx = 1, sy = 1;
    // A set size becomes a ratio to the cell size, which is then multiplied by the scale.
    if (mSize.x != 0 && mSize.y != 0 && cw != 0 && ch != 0) {
        sx = mSize.x / float(cw);
        sy = mSize.y / float(ch);
    }
    sx *= scale;
    sy *= scale;
    if (sx != 1.0f && sy != 1.0f)
        transform.Scale(sx, sy);
    transform.Translate(float(x), float(y));
    g.DrawImageTransformedSnapped(image, transform, source, 0, 0);
}

void CImage::RandomizeTime()
{
    // Picks a random start within one loop; a total of 0 is skipped, which avoids a modulo by
    // zero.
    if (image && image->mAnimation && image->mAnimation->mTotalAnimTime > 0)
        time = float(Olvarn::Rand() % image->mAnimation->mTotalAnimTime);
}

void CImage::PlayAnimationOnce()
{
    mPlayOnce = true;
    time = 0;
    // Clears the stop flag, so a finished once-run can play again.
    flags &= ~STOP_ANIMATION;
}

void CImage::RegisterLuaClass(lua_State* L)
{
    using namespace luabind;
    // Lua reaches scale and alpha through their setters, so dimensions are recomputed and alpha is
    // clamped there too.
    module(L)[class_<CImage>("image_class")
                  .def(constructor<const std::string&>())
                  .enum_("flags")[value("backward_animation", BACKWARD_ANIMATION), value("mirrored", MIRRORED),
                                  value("stop_animation", STOP_ANIMATION), value("box_image", BOX_IMAGE),
                                  value("center_pos", CENTER_POS), value("smooth_animation", SMOOTH_ANIMATION)]
                  .def("get_dimensions", static_cast<Olvarn::OlvarnVector2& (CImage::*)()>(&CImage::GetDimensions))
                  .def("set_flags", &CImage::SetFlags)
                  .def("get_flags", &CImage::GetFlags)
                  .def("add_flags", &CImage::AddFlags)
                  .def("rem_flags", &CImage::RemoveFlags)
                  .def("set_size", &CImage::SetSize)
                  .def("get_size", &CImage::GetSize)
                  .def("randomize_time", &CImage::RandomizeTime)
                  .def("set_time", &CImage::SetTime)
                  .def("play_animation_once", &CImage::PlayAnimationOnce)
                  .def("is_animating_once", &CImage::IsAnimatingOnce)
                  .property("scale", &CImage::GetScale, &CImage::SetScale)
                  .property("alpha", &CImage::GetAlpha, &CImage::SetAlpha)];
}

} // namespace tilvan
