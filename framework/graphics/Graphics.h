// The drawing context: translates, clips and picks colours, then hands each draw to the destination
// image or the current font. A state stack lets callers change the state for a while and restore it.
#pragma once

#include <string>
#include <vector>

#include "graphics/GraphicsState.h"

namespace Olvarn
{

class Image;
class Font;
class MemoryImage;
class Matrix3;
class Transform2D;
struct TriVertex;

// The state is the context's own: callers change it through the setters, or through a state pushed and popped.
class Graphics : private GraphicsState
{
public:
    using GraphicsState::DrawMode;
    using GraphicsState::DRAWMODE_ADDITIVE;
    using GraphicsState::DRAWMODE_NORMAL;
    enum Justification { JUSTIFY_LEFT = -1, JUSTIFY_CENTER = 0, JUSTIFY_RIGHT = 1 };

    explicit Graphics(Image* destImage = nullptr);
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics& other) = delete;
    virtual ~Graphics();

    Graphics* Clone() const;

    void PushState();
    void PopState();

    void SetFont(Font* font) { mFont = font; }
    Font* GetFont() const { return mFont; }
    void SetColor(const Color& color) { mColor = color; }
    const Color& GetColor() const { return mColor; }
    void SetDrawMode(int mode) { mDrawMode = static_cast<DrawMode>(mode); }
    int GetDrawMode() const { return mDrawMode; }
    void SetModulateImages(bool on) { mModulateImages = on; }
    bool GetModulateImages() const { return mModulateImages; }
    void SetFastScaling(bool on) { mFastScaling = on; }
    bool GetFastScaling() const { return mFastScaling; }
    void SetBilinear(bool on) { mBilinear = on; }
    bool GetBilinear() const { return mBilinear; }
    // "^RRGGBB" in a string changes the colour (on), or is drawn as it stands (off).
    void SetWriteColoredString(bool on) { mWriteColoredString = on; }
    bool GetWriteColoredString() const { return mWriteColoredString; }
    Image* GetDestImage() const { return mDestImage; }

    void Translate(int x, int y);
    void SetTranslation(float x, float y)
    {
        mTransX = x;
        mTransY = y;
    }
    float GetTranslateX() const { return mTransX; }
    float GetTranslateY() const { return mTransY; }
    void IntersectClip(int x, int y, int width, int height);
    const Rect& GetClipRect() const { return mClipRect; }

    void FillRect(int x, int y, int width, int height);
    void FillRect(const Rect& r) { FillRect(r.mX, r.mY, r.mWidth, r.mHeight); }
    void DrawRect(int x, int y, int width, int height);
    void DrawRect(const Rect& r) { DrawRect(r.mX, r.mY, r.mWidth, r.mHeight); }

    void DrawImage(Image* image, int x, int y);
    void DrawImageRegion(Image* image, int x, int y, const Rect& region);
    // DrawImageRegion of a picture in memory, with the same pixels; onto a destination that blends it in
    // one pass (a 32-bit software surface, with the colour white and the normal mode) without the
    // look-ups a blit makes for every draw: sprites drawn many times a frame.
    void DrawPictureRegion(MemoryImage* image, int x, int y, const Rect& region);
    void DrawImageAtFloat(Image* image, float x, float y, const Rect& region);
    void DrawImageScaled(Image* image, int x, int y, int width, int height);
    void DrawImageRegionScaled(Image* image, const Rect& dest, const Rect& region);
    void DrawImageMirrored(Image* image, const Rect& dest, const Rect& region, bool mirror);
    void DrawImageRotatedAround(Image* image, float x, float y, double angle, float centerX, float centerY,
                                const Rect* region = nullptr);
    void DrawImageRotated(Image* image, float x, float y, double angle, const Rect* region = nullptr);
    void DrawImageRotatedInt(Image* image, int x, int y, double angle, const Rect* region = nullptr);
    void DrawImageRotatedAroundInt(Image* image, int x, int y, double angle, int centerX, int centerY,
                                   const Rect* region = nullptr);
    void DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& region, float x, float y);
    void DrawTexturedTriangles(Image* texture, const TriVertex* vertices, int numTriangles);
    void DrawImageTransformed(Image* image, Transform2D& transform, const Rect& region, float x, float y,
                              bool subPixel);
    void DrawImageTransformedSnapped(Image* image, Transform2D& transform, const Rect& region, float x, float y)
    {
        DrawImageTransformed(image, transform, region, x, y, false);
    }
    void DrawImageCell(Image* image, int x, int y, int column, int row);
    void DrawImageCellByIndex(Image* image, int x, int y, int cell);
    void DrawNineGridRegion(const Rect& region, const Rect& dest, Image* image);
    void DrawNineGrid(const Rect& dest, Image* image);
    // The least inset from a box's edges within which DrawNineGrid of this image, at its plain colour, covers
    // every pixel with a texel of full alpha, for boxes at least two corner cells wide and high (smaller
    // ones lay corners over each other); -1 when there is none.
    static int NineGridOpaqueInset(MemoryImage& image);

    void DrawString(const std::string& text, int x, int y);
    void DrawStringUncolored(const std::string& text, int x, int y);
    int DrawTextJustified(const std::string& text, int x, int y, int width, int justification, bool draw = true,
                          int start = 0, int length = -1);
    int DrawTextWrapped(const Rect& rect, const std::string& text, int lineSpacing = -1,
                        int justification = JUSTIFY_LEFT, int* widest = nullptr);
    int MeasureWrappedHeight(int width, const std::string& text, int lineSpacing = -1, int* widest = nullptr);

    // Drawing into nothing: a context made on no image measures text safely.
    static Image* GetEmptyImage();

private:
    Color ImageColor() const { return mModulateImages ? mColor : Color::White; }
    // Translated and truncated toward zero.
    int TruncX(double x) const;
    int TruncY(double y) const;
    // Where a region of the image drawn at x, y lands inside the clip, and which part of the region
    // that is; false when none does, or when the region leaves the image.
    bool ClipRegion(const Image* image, int x, int y, const Rect& region, Rect& at, Rect& src) const;
    // Draws the pending piece of a coloured string in the current colour.
    void DrawTextPiece(const std::string& piece, int x, int y);
    void DrawNineGridEdges(const Rect& region, const Rect& dest, Image* image, int cw, int ch, int mw, int mh);

    // A vector keeps its room between pushes: a state is pushed around many single draws.
    std::vector<GraphicsState> mStateStack;
};

// Pops on leaving its scope, so a caller cannot forget to restore the state it pushed.
class GraphicsStateSaver
{
public:
    explicit GraphicsStateSaver(Graphics& g) : mGraphics(g) { mGraphics.PushState(); }
    ~GraphicsStateSaver() { mGraphics.PopState(); }
    GraphicsStateSaver(const GraphicsStateSaver&) = delete;
    GraphicsStateSaver& operator=(const GraphicsStateSaver&) = delete;

private:
    Graphics& mGraphics;
};

} // namespace Olvarn
