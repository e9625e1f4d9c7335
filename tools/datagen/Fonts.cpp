// Image fonts: glyphs rendered with FreeType into strips (outlines by its stroker), one picture per layer
// (body with its gradient, outline, shadow), and the descriptor that maps characters to them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "Assets.h"
#include "Raster.h"
#include "platform/TextEncoding.h"

namespace datagen
{

namespace
{

// Part of every font's cache key in MakeFont: raising it makes each font stale, so all of them are
// rendered again on the next run.
constexpr int kFontsVersion = 4;
// The program's characters are bytes of Windows-1252: printable ASCII and the letters and signs above
// it (the control bytes and the five bytes without a character are left out).
constexpr int kFirstChar = 32, kLastChar = 255;

// RenderFace skips bytes failing this test, so they get no glyph, a zero wide cell and no entry in
// the descriptor's tables.
bool IsCharacter(int byte)
{
    return byte != 127 && Olvarn::Cp1252CodePoint(static_cast<unsigned char>(byte)) != 0;
}
const char* const kFaceFolder = "/usr/share/fonts/truetype/dejavu/";
const char* const kFontsFolder = "/usr/share/fonts/truetype/";

// A face is a DejaVu file name, or a path under the system's TrueType folder for other families.
std::string FacePath(const std::string& face)
{
    // A face with no slash is taken from the DejaVu folder, so "DejaVuSans.ttf" names a DejaVu
    // file, while "comfortaa/Comfortaa-Bold.ttf" is taken under the TrueType folder itself.
    return (face.find('/') == std::string::npos ? kFaceFolder : kFontsFolder) + face;
}

// Opaque white by default.
struct Rgba {
    int r = 255, g = 255, b = 255, a = 255;
};

Rgba ParseColor(const std::string& text, const std::string& where)
{
    Rgba c;
    unsigned v = 0;
    // Only #rrggbb (7 characters) and #rrggbbaa (9 characters) are taken. For example, '#ff8000'
    // reads as v = 0xff8000, giving r 255, g 128, b 0 and an alpha of 255.
    if (text.size() == 7 && text[0] == '#' && std::sscanf(text.c_str() + 1, "%x", &v) == 1) {
        c = {int(v >> 16) & 255, int(v >> 8) & 255, int(v) & 255, 255};
    } else if (text.size() == 9 && text[0] == '#' && std::sscanf(text.c_str() + 1, "%x", &v) == 1) {
        // With alpha the value has eight digits, so each channel sits one byte higher: '#00000080'
        // gives black at alpha 128.
        c = {int(v >> 24) & 255, int(v >> 16) & 255, int(v >> 8) & 255, int(v) & 255};
    } else {
        Fail(where + ": colour '" + text + "' is not #rrggbb or #rrggbbaa");
    }
    return c;
}

// left and top are FreeType's bitmap bearings from the pen and the baseline, and advance is in
// whole pixels. coverage holds rows × width bytes packed without the bitmap's pitch. present is
// set for each character the face has, even one with an empty bitmap such as the blank.
struct Glyph {
    bool present = false;
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<unsigned char> coverage;
    // The glyph grown by the outline width, as FreeType's stroker draws its outer border.
    int strokeLeft = 0, strokeTop = 0, strokeWidth = 0, strokeRows = 0;
    std::vector<unsigned char> stroke;
};

// A character in the descriptor language: quoted so that blanks, commas and semicolons stay.
std::string Quoted(int ch)
{
    // A single quote is wrapped in double quotes, since inside single quotes it would end the
    // character.
    if (ch == '\'')
        return "\"'\"";
    // The backslash is written doubled inside its quotes.
    if (ch == '\\')
        return "'\\\\'";
    return std::string("'") + char(ch) + "'";
}

struct FontJob {
    // Besides the face and size, the line's values give the style, the colours and the manifest's
    // tags; Word(1), Word(2) and Word(3) give the group, the id and the output file name.
    RecipeLine recipe;
    // The recipe's "file:line", put before every failure this font raises.
    std::string where;
};

// FreeType's library object is not shared between threads.
std::mutex gFreeTypeLock;

// What a recipe line asks of a font beyond its face and size.
struct FontStyle {
    int size = 16;
    int outline = 0;
    int shadowX = 0, shadowY = 0;
    bool shadow = false;
    Rgba top, bottom, outlineColor, shadowColor;
};

// The glyphs of one face at one size, as the strips are laid out from them.
struct FaceGlyphs {
    // Indexed by byte value 0 to 255. Entries below kFirstChar, and characters the face lacks,
    // keep zero width and present false.
    std::vector<Glyph> glyphs = std::vector<Glyph>(kLastChar + 1);
    std::vector<std::pair<std::string, int>> kerning;
    // Whole pixels above and below the baseline, rounded up from the face's 26.6 metrics.
    int ascent = 0, descent = 0;
};

// The glyph's outer border as the stroker draws it, kept beside the glyph.
void LoadStrokedGlyph(FT_Face face, FT_Stroker stroker, int ch, Glyph& g, const std::string& where)
{
    const FT_ULong code = Olvarn::Cp1252CodePoint(static_cast<unsigned char>(ch));
    // NO_BITMAP keeps the slot an outline, which the stroker works on; an embedded bitmap strike
    // would give it none.
    if (FT_Load_Char(face, code, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT))
        Fail(where + ": no glyph for " + std::to_string(ch));
    FT_Glyph glyph = nullptr;
    // The slot's outline is copied and replaced by its outer border (0 asks for the outside, 1
    // frees what it replaces), then rendered to a bitmap in place. A non-zero result from any step
    // fails the font.
    if (FT_Get_Glyph(face->glyph, &glyph) || FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1) ||
        FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_LIGHT, nullptr, 1))
        Fail(where + ": cannot stroke the glyph for " + std::to_string(ch));
    const FT_BitmapGlyph bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
    g.strokeLeft = bitmap->left;
    g.strokeTop = bitmap->top;
    g.strokeWidth = int(bitmap->bitmap.width);
    g.strokeRows = int(bitmap->bitmap.rows);
    // Copying through the pitch packs stroke as strokeRows × strokeWidth bytes with no row
    // padding.
    for (int y = 0; y < g.strokeRows; ++y)
        for (int x = 0; x < g.strokeWidth; ++x)
            g.stroke.push_back(bitmap->bitmap.buffer[y * bitmap->bitmap.pitch + x]);
    FT_Done_Glyph(glyph);
}

void LoadGlyph(FT_Face face, int ch, Glyph& g, const std::string& where)
{
    const FT_ULong code = Olvarn::Cp1252CodePoint(static_cast<unsigned char>(ch));
    // The character is loaded again here, rendered this time, so the body coverage does not depend
    // on the stroked load above.
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT))
        Fail(where + ": no glyph for " + std::to_string(ch));
    FT_GlyphSlot slot = face->glyph;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = int(slot->bitmap.width);
    g.rows = int(slot->bitmap.rows);
    // advance.x is in 1/64 pixels: 640 gives an advance of 10.
    g.advance = int(std::lround(slot->advance.x / 64.0));
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            g.coverage.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
}

// Kerning is kept for pairs of ASCII letters and digits only.
std::vector<std::pair<std::string, int>> ReadKerning(FT_Face face)
{
    std::vector<std::pair<std::string, int>> kerning;
    if (!FT_HAS_KERNING(face))
        return kerning;
    // Both characters run over printable ASCII, 95 × 95 pairs. The codes are used directly as code
    // points, which holds below 128.
    for (int a = kFirstChar; a < 127; ++a)
        for (int b = kFirstChar; b < 127; ++b) {
            FT_Vector delta;
            FT_Get_Kerning(face, FT_Get_Char_Index(face, FT_ULong(a)), FT_Get_Char_Index(face, FT_ULong(b)),
                           FT_KERNING_DEFAULT, &delta);
            // The 26.6 kerning value is rounded to whole pixels, so −20/64 becomes 0 and the pair
            // is dropped.
            int k = int(std::lround(delta.x / 64.0));
            if (k != 0 && std::isalnum(a) && std::isalnum(b))
                kerning.push_back({std::string(1, char(a)) + char(b), k});
        }
    return kerning;
}

FaceGlyphs RenderFace(const std::string& facePath, int size, int outline, const std::string& where)
{
    FaceGlyphs out;
    // Held for the whole face, kerning included, because ParallelFor may run several MakeFont
    // calls at once; each call also makes and frees its own library.
    std::lock_guard<std::mutex> lock(gFreeTypeLock);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, facePath.c_str(), 0, &face))
        Fail(where + ": cannot open the face " + facePath);
    // A width of 0 makes FreeType follow the height, so size is the pixel height asked for.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    out.ascent = int(std::ceil(face->size->metrics.ascender / 64.0));
    out.descent = int(std::ceil(-face->size->metrics.descender / 64.0));
    FT_Stroker stroker = nullptr;
    if (outline > 0) {
        if (FT_Stroker_New(library, &stroker))
            Fail(where + ": no stroker");
        // The radius is in 26.6 units, so outline 2 strokes a 2 pixel border with round caps and
        // joins.
        FT_Stroker_Set(stroker, FT_Fixed(outline * 64), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    }
    for (int ch = kFirstChar; ch <= kLastChar; ++ch) {
        if (!IsCharacter(ch))
            continue;
        // A face without a letter leaves it out: the program then measures it as zero wide and
        // an edit box refuses it, rather than drawing another letter's box.
        if (FT_Get_Char_Index(face, Olvarn::Cp1252CodePoint(static_cast<unsigned char>(ch))) == 0) {
            // A missing ASCII glyph fails the font; a missing byte from 128 up is only left out.
            if (ch < 128)
                Fail(where + ": the face has no glyph for " + std::to_string(ch));
            continue;
        }
        Glyph& g = out.glyphs[size_t(ch)];
        g.present = true;
        if (stroker)
            LoadStrokedGlyph(face, stroker, ch, g, where);
        LoadGlyph(face, ch, g, where);
    }
    // Read while the face is still open, before it is freed below.
    out.kerning = ReadKerning(face);
    if (stroker)
        FT_Stroker_Done(stroker);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

// Where every glyph's cell lies in the strip: a cell of the full line height with a margin for the
// outline and shadow, in rows no wider than a texture every display takes.
struct StripLayout {
    // margin pads each cell on every side, and baseline is the baseline's row within a cell. width
    // starts at 1, so a strip of only empty cells is still one pixel wide.
    int margin = 0, cellHeight = 0, baseline = 0;
    int width = 1, height = 0;
    std::vector<int> cellX = std::vector<int>(kLastChar + 1, 0);
    std::vector<int> cellY = std::vector<int>(kLastChar + 1, 0);
    std::vector<int> cellW = std::vector<int>(kLastChar + 1, 0);
};

StripLayout LayOutStrip(const FaceGlyphs& face, const FontStyle& style)
{
    StripLayout s;
    // With outline 2 and shadow (3, −1) the margin is 2 + 3 + 1 = 6. With ascent 15 and descent 4,
    // cells are 31 high and the baseline sits at row 21.
    s.margin = style.outline + std::max(std::abs(style.shadowX), std::abs(style.shadowY)) + 1;
    s.cellHeight = face.ascent + face.descent + 2 * s.margin;
    s.baseline = s.margin + face.ascent;
    constexpr int kMaxStripWidth = 2048;
    int penX = 0, penY = 0;
    for (int ch = kFirstChar; ch <= kLastChar; ++ch) {
        // A glyph without pixels, such as the blank, gets a zero wide cell. A glyph 10 wide with
        // margin 6 takes 22.
        const int w = face.glyphs[size_t(ch)].width ? face.glyphs[size_t(ch)].width + 2 * s.margin : 0;
        // A cell that would pass 2048 starts the next row, one cellHeight lower, at x 0.
        if (penX + w > kMaxStripWidth) {
            penX = 0;
            penY += s.cellHeight;
        }
        s.cellX[size_t(ch)] = penX;
        s.cellY[size_t(ch)] = penY;
        s.cellW[size_t(ch)] = w;
        penX += w;
        s.width = std::max(s.width, penX);
    }
    s.height = penY + s.cellHeight;
    return s;
}

// Coverage of every glyph in its cell.
std::vector<float> GlyphCoverage(const FaceGlyphs& face, const StripLayout& s)
{
    std::vector<float> cover(size_t(s.width) * s.height, 0.0f);
    for (int ch = kFirstChar; ch <= kLastChar; ++ch) {
        const Glyph& g = face.glyphs[size_t(ch)];
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                // The bitmap's left column lies margin pixels into the cell, and its top row lies
                // g.top above the baseline. Rows outside the cell are dropped.
                int px = s.cellX[size_t(ch)] + s.margin + x, py = s.baseline - g.top + y;
                if (py >= 0 && py < s.cellHeight)
                    cover[size_t(s.cellY[size_t(ch)] + py) * s.width + px] =
                        g.coverage[size_t(y) * g.width + x] / 255.0f;
            }
    }
    return cover;
}

// The outline layer: each glyph's stroked border, placed at the glyph's pen position, over the coverage.
std::vector<float> OutlineCoverage(const FaceGlyphs& face, const StripLayout& s, std::vector<float> grown)
{
    for (int ch = kFirstChar; ch <= kLastChar; ++ch) {
        const Glyph& g = face.glyphs[size_t(ch)];
        if (!g.width)
            continue;
        // The pen's x in the strip, found from where the body was placed, so the border lines up
        // with the body whatever the two bearings are.
        const int pen = s.cellX[size_t(ch)] + s.margin - g.left;
        for (int y = 0; y < g.strokeRows; ++y)
            for (int x = 0; x < g.strokeWidth; ++x) {
                int px = pen + g.strokeLeft + x, py = s.baseline - g.strokeTop + y;
                // The border is clipped to the glyph's own cell, so a wide stroke never marks its
                // neighbour's cell.
                if (px < s.cellX[size_t(ch)] || px >= s.cellX[size_t(ch)] + s.cellW[size_t(ch)] || py < 0 ||
                    py >= s.cellHeight)
                    continue;
                float& v = grown[size_t(s.cellY[size_t(ch)] + py) * s.width + px];
                // The larger of body and border coverage is kept, so the outline layer covers the
                // letter's inside as well.
                v = std::max(v, g.stroke[size_t(y) * g.strokeWidth + x] / 255.0f);
            }
    }
    return grown;
}

// One layer's picture: the coverage in the colour that colorAt gives for a row of the cell.
template <typename ColorAt> Picture PaintLayer(const StripLayout& s, const std::vector<float>& cover, ColorAt colorAt)
{
    Picture p = NewPicture(s.width, s.height);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            float v = cover[size_t(y) * s.width + x];
            if (v <= 0)
                continue;
            // y % cellHeight is the row within its cell, so every row of cells gets the same
            // gradient.
            Rgba col = colorAt(y % s.cellHeight);
            // Coverage scales only the alpha; colour stays unpremultiplied. For example, coverage
            // 0.5 at alpha 128 stores alpha 64, packed as A, R, G, B from the high byte down.
            uint32_t a = uint32_t(std::lround(v * col.a));
            p->GetBits()[size_t(y) * s.width + x] =
                (a << 24) | (uint32_t(col.r) << 16) | (uint32_t(col.g) << 8) | uint32_t(col.b);
        }
    return p;
}

void SaveLayers(const std::string& outBase, const FaceGlyphs& face, const StripLayout& s, const FontStyle& style)
{
    const std::vector<float> cover = GlyphCoverage(face, s);
    // Without an outline the shadow is cast from the body's coverage alone.
    const std::vector<float> grown = style.outline > 0 ? OutlineCoverage(face, s, cover) : cover;
    const int lineHeight = std::max(1, face.ascent + face.descent);
    Picture body = PaintLayer(s, cover, [&](int y) {
        const Rgba& top = style.top;
        const Rgba& bottom = style.bottom;
        // t runs from 0 at the cell's first row inside the margin to 1 a line height lower. With
        // margin 6 and line height 19, row 15 gets t = 9/19 ≈ 0.47, nearly halfway from top to
        // bottom.
        float t = std::clamp(float(y - s.margin) / float(lineHeight), 0.0f, 1.0f);
        return Rgba{int(top.r + (bottom.r - top.r) * t), int(top.g + (bottom.g - top.g) * t),
                    int(top.b + (bottom.b - top.b) * t), int(top.a + (bottom.a - top.a) * t)};
    });
    SavePicturePng(outBase + "_body.png", *body);
    if (style.outline > 0)
        SavePicturePng(outBase + "_outline.png", *PaintLayer(s, grown, [&](int) { return style.outlineColor; }));
    if (style.shadow)
        SavePicturePng(outBase + "_shadow.png", *PaintLayer(s, grown, [&](int) { return style.shadowColor; }));
}

// The descriptor's character tables and its kerning line.
std::string CharacterTables(const FaceGlyphs& face, const StripLayout& s)
{
    std::string chars, rects, widths, offsets;
    for (int ch = kFirstChar; ch <= kLastChar; ++ch) {
        const Glyph& g = face.glyphs[size_t(ch)];
        if (!g.present)
            continue;
        // Separators start only once the first present character has been written, so absent
        // characters leave no gap in the four lists.
        std::string sep = chars.empty() ? "" : ", ";
        chars += sep + Quoted(ch);
        rects += sep + "(" + std::to_string(s.cellX[size_t(ch)]) + " " + std::to_string(s.cellY[size_t(ch)]) + " " +
                 std::to_string(s.cellW[size_t(ch)]) + " " + std::to_string(s.cellHeight) + ")";
        widths += sep + std::to_string(g.advance);
        // The cell begins margin pixels before the glyph's first column, so its offset from the
        // pen is the bearing minus the margin.
        offsets += sep + "(" + std::to_string(g.left - s.margin) + " 0)";
    }
    return "Define Chars (" + chars + ");\n" + "Define Rects (" + rects + ");\n" + "Define Widths (" + widths + ");\n" +
           "Define Offsets (" + offsets + ");\n";
}

std::string KerningLine(const std::vector<std::pair<std::string, int>>& kerning)
{
    // No kerning line is written when a face has no kerning or no letter and digit pairs.
    if (kerning.empty())
        return "";
    std::string pairs, values;
    for (size_t i = 0; i < kerning.size(); ++i) {
        std::string sep = i ? ", " : "";
        pairs += sep + "'" + kerning[i].first + "'";
        values += sep + std::to_string(kerning[i].second);
    }
    return "LayerSetKerningPairs Main (" + pairs + ") (" + values + ");\n";
}

std::string FontDescriptor(const RecipeLine& line, const std::string& file, const FaceGlyphs& face,
                           const StripLayout& s, const FontStyle& style)
{
    std::string d;
    d += "# " + line.Word(2) + ": " + line.Get("face", "DejaVuSans.ttf") + " at " + std::to_string(style.size) +
         " pixels. Made by the data generator.\n";
    d += CharacterTables(face, s);
    d += "SetDefaultPointSize " + std::to_string(style.size) + ";\n";
    d += "CreateLayer Main;\n";
    d += "LayerSetImage Main '" + file + "_body.png';\n";
    d += "LayerSetImageMap Main Chars Rects;\n";
    d += "LayerSetCharWidths Main Chars Widths;\n";
    d += "LayerSetCharOffsets Main Chars Offsets;\n";
    // The ascent is counted from the cell's top, the margin included, which the padding line below
    // gives separately.
    d += "LayerSetAscent Main " + std::to_string(s.baseline) + ";\n";
    d += "LayerSetAscentPadding Main " + std::to_string(s.margin) + ";\n";
    d += "LayerSetLineSpacingOffset Main " + std::to_string(line.Int("line_spacing", 0)) + ";\n";
    d += KerningLine(face.kerning);
    if (style.outline > 0) {
        d += "CreateLayerFrom Outline Main;\n";
        d += "LayerSetImage Outline '" + file + "_outline.png';\n";
        d += "LayerSetBaseOrder Outline -1;\n";
    }
    if (style.shadow) {
        d += "CreateLayerFrom Shadow Main;\n";
        d += "LayerSetImage Shadow '" + file + "_shadow.png';\n";
        d += "LayerSetOffset Shadow (" + std::to_string(style.shadowX) + " " + std::to_string(style.shadowY) + ");\n";
        d += "LayerSetBaseOrder Shadow -2;\n";
    }
    return d;
}

FontStyle ReadStyle(const RecipeLine& line, const std::string (&colours)[4], const std::string& where)
{
    FontStyle style;
    style.size = line.Int("size", 16);
    style.outline = line.Int("outline", 0);
    style.shadowX = line.Int("shadow_x", 0);
    style.shadowY = line.Int("shadow_y", 0);
    // Only a shadow_color turns the shadow on; offsets alone draw none.
    style.shadow = line.Has("shadow_color");
    style.top = ParseColor(colours[0].empty() ? "#ffffff" : colours[0], where);
    // With no bottom colour, bottom equals top and the body is flat.
    style.bottom = colours[1].empty() ? style.top : ParseColor(colours[1], where);
    style.outlineColor = ParseColor(colours[2].empty() ? "#000000" : colours[2], where);
    // The default shadow is black at alpha 0x80, about half opaque.
    style.shadowColor = ParseColor(colours[3].empty() ? "#00000080" : colours[3], where);
    return style;
}

void MakeFont(const Options& options, const FontJob& job, const Cache& cache)
{
    const RecipeLine& line = job.recipe;
    const std::string file = line.Word(3);
    const std::string facePath = FacePath(line.Get("face", "DejaVuSans.ttf"));
    const std::string outBase = options.out + "/fonts/" + file;
    std::string colours[4];
    const char* const kColourKeys[4] = {"top", "bottom", "outline_color", "shadow_color"};
    for (int i = 0; i < 4; ++i)
        colours[i] = line.Has(kColourKeys[i]) ? PaletteColour(options, line.Get(kColourKeys[i]), job.where) : "";
    // The key also holds the face file's bytes, so a changed face renders the font again.
    std::string key = HexOf(Hash64(std::to_string(kFontsVersion) + line.text + colours[0] + colours[1] + colours[2] +
                                   colours[3] + ReadFile(facePath)));
    // Freshness checks the descriptor and the body picture only.
    if (cache.Fresh("fonts/" + file, key, {outBase + ".txt", outBase + "_body.png"}))
        return;

    const FontStyle style = ReadStyle(line, colours, job.where);
    const FaceGlyphs face = RenderFace(facePath, style.size, style.outline, job.where);
    const StripLayout strip = LayOutStrip(face, style);
    SaveLayers(outBase, face, strip, style);
    WriteFile(outBase + ".txt", FontDescriptor(line, file, face, strip, style));
    // Recorded only after every output is written, so a font that fails part way stays stale.
    Made("fonts/" + file);
    cache.Store("fonts/" + file, key);
}

} // namespace

std::vector<ManifestEntry> MakeFonts(const Options& options, bool make)
{
    std::vector<FontJob> jobs;
    for (const RecipeLine& line : ReadRecipe(options.src + "/fonts/fonts.txt")) {
        // Every line of fonts.txt must be a font line; any other kind fails with its place.
        if (line.Word(0) != "font")
            Fail(line.file + ":" + std::to_string(line.line) + ": unknown kind " + line.Word(0));
        jobs.push_back({line, line.file + ":" + std::to_string(line.line)});
    }
    // Entries are listed whether or not the fonts are made.
    if (make) {
        Cache cache(options.cache);
        ParallelFor(int(jobs.size()), options.jobs, [&](int i) { MakeFont(options, jobs[size_t(i)], cache); });
    }
    std::vector<ManifestEntry> entries;
    for (const FontJob& job : jobs) {
        ManifestEntry e;
        e.group = job.recipe.Word(1);
        e.kind = "Font";
        e.id = job.recipe.Word(2);
        // The manifest path uses a backslash, while file below is the same path with a forward
        // slash, relative to the data set.
        e.attributes = "path=\"fonts\\" + job.recipe.Word(3) + ".txt\"";
        if (job.recipe.Has("tags"))
            e.attributes += " tags=\"" + job.recipe.Get("tags") + "\"";
        e.file = "fonts/" + job.recipe.Word(3) + ".txt";
        entries.push_back(e);
    }
    return entries;
}

} // namespace datagen
