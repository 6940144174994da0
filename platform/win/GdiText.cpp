// Fonts and text: the built-in bitmap faces, metrics, text output and
// DrawText's layout (alignment, tabs, prefixes, word breaks, ellipses).
#include "win/Gdi.h"

#include "win/GdiInternal.h"

#include <cstring>
#include <strings.h>
#include <optional>
#include <string>
#include <string_view>

using namespace mirvane;
using namespace mirvane::gdi;

// ---------------------------------------------------------------------------
// Faces

namespace {

// Whether a font asks for a fixed-pitch face: by the name of one of the
// system's fixed-pitch faces, or by its pitch or family when the name is
// none of those. Every other font gets the proportional face.
bool WantsFixedPitch(const LOGFONTA& log) {
    static const char* const fixedFaces[] = {"Courier New", "Courier", "Fixedsys", "Terminal", "Lucida Console"};
    for (const char* name : fixedFaces)
        if (strncasecmp(log.lfFaceName, name, LF_FACESIZE) == 0) return true;
    // The low two bits hold the pitch and the high four the family, so each is masked out before
    // it is compared.
    return (log.lfPitchAndFamily & 0x03) == FIXED_PITCH || (log.lfPitchAndFamily & 0xF0) == FF_MODERN;
}

}  // namespace

// Scores every built-in face and returns the best. Some face is returned however poor the match,
// and null only if the table is empty.
const fontdata::Face* mirvane::gdi::MatchFace(const LOGFONTA& log) {
    bool fixed = WantsFixedPitch(log);
    // Faces are either bold or not, so weights from 600 up count as bold.
    bool bold = log.lfWeight >= FW_SEMIBOLD;
    bool italic = log.lfItalic != 0;
    // A negative height asks for the em size, a positive one for the cell.
    bool byCell = log.lfHeight > 0;
    // A height of zero asks for the default of 11, compared with the em size because byCell is
    // false.
    int want = log.lfHeight < 0 ? -log.lfHeight : log.lfHeight > 0 ? log.lfHeight : 11;
    const fontdata::Face* best = nullptr;
    // The lowest score wins. Wrong pitch costs 200000, more than wrong weight and slant together
    // (150000). Among equal styles, wanting 11, a size of 10 scores 2 and one of 12 scores 3.
    int bestScore = 0;
    for (size_t i = 0; i < fontdata::FaceCount; ++i) {
        const fontdata::Face& f = fontdata::Faces[i];
        int size = byCell ? f.Ascent + f.Descent : f.PixelSize;
        // Style first, then the nearest size, the smaller on a tie.
        int score = (f.Fixed != fixed) * 200000 + (f.Bold != bold) * 100000 + (f.Italic != italic) * 50000 + std::abs(size - want) * 2 +
                    (size > want ? 1 : 0);
        if (!best || score < bestScore) {
            best = &f;
            bestScore = score;
        }
    }
    return best;
}

HFONT CreateFontIndirectA(const LOGFONTA* log) {
    if (!log) return nullptr;
    std::lock_guard lock(Lock());
    auto* f = new Font;
    f->log = *log;
    // The caller's name may fill the whole array. GetTextFaceA runs strlen on it later, so it is
    // terminated here.
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    // Matched once and kept, so measuring and drawing with this font use the same face.
    f->face = MatchFace(f->log);
    return static_cast<HFONT>(Register(f));
}

namespace {

struct Metrics {
    const fontdata::Face* face;
    int height, ascent, descent, internalLeading, aveWidth, maxWidth;
};

Metrics MetricsOf(const Font* font) {
    const fontdata::Face* f = font->face;
    Metrics m{f, f->Ascent + f->Descent, f->Ascent, f->Descent, 0, 0, 0};
    m.internalLeading = std::max(0, m.height - f->PixelSize);
    // The advance of 'x' serves as the average width; DrawTextA derives its tab stops from it.
    m.aveWidth = f->Glyphs[static_cast<unsigned char>('x')].Advance;
    for (int c = 0x20; c < 256; ++c) m.maxWidth = std::max<int>(m.maxWidth, f->Glyphs[c].Advance);
    return m;
}

// The cast matters for bytes from 0x80 up, which would be negative indexes where char is signed.
int Advance(const fontdata::Face* f, char c) { return f->Glyphs[static_cast<unsigned char>(c)].Advance; }

int Width(const fontdata::Face* f, std::string_view text) {
    int w = 0;
    for (char c : text) w += Advance(f, c);
    return w;
}

// One character to draw: its byte, its pen position along the baseline
// (from the text's start) and whether it is underlined on its own (a
// prefix character).
struct Placed {
    char c;
    int u;
    bool underline;
};

// Where text space (u along the text, v down from the cell's top) lands
// on the surface for a rotation of q quarter turns counter-clockwise.
struct Frame {
    int x, y, q;
    // For q = 1 and an origin of 100,100, the point u = 10, v = 2 lands on 102,90: the text runs
    // upwards and its cell extends to the right.
    void Map(int u, int v, int& sx, int& sy) const {
        switch (q) {
            case 1: sx = x + v, sy = y - u; break;
            case 2: sx = x - u, sy = y - v; break;
            case 3: sx = x - v, sy = y + u; break;
            default: sx = x + u, sy = y + v; break;
        }
    }
};

// Rounds an angle in tenths of a degree to the nearest quarter turn. The double remainder makes
// negatives positive: -900 becomes 2700 and gives 3. The last remainder brings angles near a full
// turn back to 0, as 3200 does.
int Quarter(LONG escapement) {
    int e = static_cast<int>(((escapement % 3600) + 3600) % 3600);
    return ((e + 450) / 900) % 4;
}

// Draws placed characters with their cell's top-left at text-space 0,0,
// within `clip` (surface coordinates) when given.
void DrawPlaced(Painter& p, const Dc& dc, const Font* font, const Frame& frame, const std::vector<Placed>& chars,
                int totalWidth, const RECT* clip, bool opaque) {
    const Metrics m = MetricsOf(font);
    const fontdata::Face* f = m.face;
    // All drawing below goes through here, so background, glyphs and lines are rotated and clipped
    // alike. The clip's right and bottom edges are outside.
    auto put = [&](int u, int v, uint32_t colour) {
        int sx, sy;
        frame.Map(u, v, sx, sy);
        if (clip && (sx < clip->left || sx >= clip->right || sy < clip->top || sy >= clip->bottom)) return;
        if (p.Visible(sx, sy)) p.At(sx, sy) = colour;
    };
    // The background must be painted before the glyphs, or it would cover them.
    if (opaque) {
        uint32_t bk = ColorRefToPixel(dc.state.bk);
        for (int v = 0; v < m.height; ++v)
            for (int u = 0; u < totalWidth; ++u) put(u, v, bk);
    }
    uint32_t ink = ColorRefToPixel(dc.state.text);
    for (const Placed& pc : chars) {
        const fontdata::Glyph& g = f->Glyphs[static_cast<unsigned char>(pc.c)];
        // Glyph rows are padded to whole bytes, with the leftmost pixel in the high bit.
        int stride = (g.Width + 7) / 8;
        for (int row = 0; row < g.Height; ++row)
            for (int col = 0; col < g.Width; ++col)
                if (f->Bits[g.Offset + static_cast<size_t>(row) * stride + col / 8] & (0x80 >> (col % 8)))
                    put(pc.u + g.Left + col, m.ascent - g.Ascent + row, ink);
    }
    // Underline and strike-out are drawn as lines of the text colour.
    int thickness = std::max(1, (f->PixelSize + 6) / 16);
    // Normally one row below the baseline, but moved up when the cell is too shallow: with ascent
    // 10, height 11 and thickness 1 the line is at row 10, not 11.
    int underY = std::min(m.ascent + 1, m.height - thickness);
    auto line = [&](int from, int to, int v) {
        for (int t = 0; t < thickness; ++t)
            for (int u = from; u < to; ++u) put(u, v + t, ink);
    };
    // The font's own underline runs over the whole width, including any extra spacing between
    // characters. Prefix underlines further down are skipped then, as they would lie on the same
    // rows.
    if (font->log.lfUnderline) line(0, totalWidth, underY);
    if (font->log.lfStrikeOut) line(0, totalWidth, m.ascent - (f->PixelSize * 3) / 10);
    for (const Placed& pc : chars)
        if (pc.underline && !font->log.lfUnderline) line(pc.u, pc.u + Advance(f, pc.c), underY);
}

}  // namespace

BOOL GetTextMetricsA(HDC h, TEXTMETRICA* tm) {
    if (!tm) return FALSE;
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc || !dc->state.font) return FALSE;
    const Font* font = dc->state.font;
    Metrics m = MetricsOf(font);
    *tm = TEXTMETRICA{};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = m.aveWidth;
    tm->tmMaxCharWidth = m.maxWidth;
    // The weight is that of the face in use, not the one requested, while italic, underline and
    // strike-out report the request.
    tm->tmWeight = m.face->Bold ? FW_BOLD : FW_NORMAL;
    tm->tmOverhang = 0;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = font->log.lfItalic ? 0xFF : 0;
    tm->tmUnderlined = font->log.lfUnderline ? 0xFF : 0;
    tm->tmStruckOut = font->log.lfStrikeOut ? 0xFF : 0;
    // The low bit set means variable pitch.
    tm->tmPitchAndFamily = m.face->Fixed ? FF_MODERN : FF_SWISS | 0x01;
    tm->tmCharSet = ANSI_CHARSET;
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC h, LPCSTR text, int count, LPSIZE size) {
    if (!size || count < 0 || (count > 0 && !text)) return FALSE;
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc || !dc->state.font) return FALSE;
    Metrics m = MetricsOf(dc->state.font);
    // A null text is allowed with a count of zero, and the empty literal stands in for it; the
    // height is still reported.
    size->cx = Width(m.face, std::string_view(text ? text : "", static_cast<size_t>(count)));
    size->cy = m.height;
    return TRUE;
}

int GetTextFaceA(HDC h, int count, LPSTR faceName) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc || !dc->state.font) return 0;
    // This is the name the font was created with, not the built-in face that was matched to it.
    const char* name = dc->state.font->log.lfFaceName;
    int len = static_cast<int>(std::strlen(name));
    // Without a buffer the answer is the size needed, terminator included. With one, it is the
    // characters copied without the terminator: "Arial" into 4 bytes gives "Ari" and 3.
    if (!faceName) return len + 1;
    if (count <= 0) return 0;
    int n = std::min(len, count - 1);
    std::memcpy(faceName, name, static_cast<size_t>(n));
    faceName[n] = 0;
    return n;
}

namespace {

// Text output at a logical point with the DC's alignment.
BOOL Output(Dc& dc, int x, int y, UINT options, const RECT* rect, std::string_view text, const INT* dx) {
    Font* font = dc.state.font;
    if (!font) return FALSE;
    Painter p(dc);
    Metrics m = MetricsOf(font);
    std::vector<Placed> chars;
    int u = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        chars.push_back(Placed{text[i], u, false});
        // A caller's spacing array replaces the face's advances, so it must hold one entry for
        // each byte of text.
        u += dx ? dx[i] : Advance(m.face, text[i]);
    }
    int width = u;
    UINT align = dc.state.textAlign;
    // With TA_UPDATECP the point passed in is ignored and the DC's current position is used.
    if (align & TA_UPDATECP) {
        x = dc.state.pos.x;
        y = dc.state.pos.y;
    }
    int q = Quarter(font->log.lfEscapement);
    int u0 = 0, v0 = 0;
    // TA_CENTER contains the TA_RIGHT bit, as TA_BASELINE contains TA_BOTTOM, so the full value
    // has to be tested first. A plain bit test would take right-aligned text for centred.
    if ((align & TA_CENTER) == TA_CENTER) u0 = -width / 2;
    else if (align & TA_RIGHT) u0 = -width;
    if ((align & TA_BASELINE) == TA_BASELINE) v0 = -m.ascent;
    else if (align & TA_BOTTOM) v0 = -m.height;
    // Done before the painter is checked, so the position advances even when nothing can be drawn.
    // It stays in logical coordinates, without the DC's offset.
    if (align & TA_UPDATECP) {
        // The current position moves past the text (not when centred).
        int du = (align & TA_CENTER) == TA_CENTER ? 0 : (align & TA_RIGHT) ? -width : width;
        int ex, ey;
        Frame{x, y, q}.Map(du, 0, ex, ey);
        dc.state.pos = POINT{ex, ey};
    }
    if (!p.Ok()) return TRUE;
    // The cell's top-left in text space moves by the alignment.
    Frame frame{x + dc.Dx(), y + dc.Dy(), q};
    {
        // The alignment offset goes through Map, so that it turns with the text instead of always
        // shifting along the surface's axes.
        int sx, sy;
        frame.Map(u0, v0, sx, sy);
        frame.x = sx;
        frame.y = sy;
    }
    std::optional<RECT> clip;
    if (rect) {
        RECT r = ToDevice(dc, rect->left, rect->top, rect->right, rect->bottom);
        // ETO_OPAQUE fills the rectangle whatever the background mode is, and before the text is
        // drawn.
        if (options & ETO_OPAQUE) {
            uint32_t bk = ColorRefToPixel(dc.state.bk);
            p.ForRect(r, [&](int px, int py) { p.At(px, py) = bk; });
        }
        if (options & ETO_CLIPPED) clip = r;
    }
    // When the rectangle has been filled already, the text's own cell background is left out, so
    // it does not spill past the rectangle.
    bool opaque = dc.state.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE));
    DrawPlaced(p, dc, font, frame, chars, width, clip ? &*clip : nullptr, opaque);
    return TRUE;
}

}  // namespace

BOOL TextOutA(HDC h, int x, int y, LPCSTR text, int count) {
    if (count < 0 || (count > 0 && !text)) return FALSE;
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    return Output(*dc, x, y, 0, nullptr, std::string_view(text ? text : "", static_cast<size_t>(count)), nullptr);
}

BOOL ExtTextOutA(HDC h, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
    // Null text with a zero count goes through, so the call can be used only to fill a rectangle
    // with ETO_OPAQUE.
    if (count > 0 && !text) return FALSE;
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    return Output(*dc, x, y, options, rect, std::string_view(text ? text : "", count), dx);
}

// ---------------------------------------------------------------------------
// DrawText

namespace {

// A line of text after prefix processing: its characters and which of them
// carry the prefix underline.
struct Run {
    std::string text;
    // One flag for each byte of text. Slice and Join change both together, because Place reads
    // them by the same index.
    std::vector<bool> underline;
};

struct Layout {
    const fontdata::Face* face;
    UINT format;
    // In pixels; zero is possible, and a tab then has no width.
    int tabWidth;

    bool ExpandTabs() const { return (format & DT_EXPANDTABS) != 0; }

    int CharAdvance(char c, int u) const {
        // A tab reaches to the next multiple of tabWidth: with 48, a tab at 50 advances 46 to 96,
        // and one already at 48 advances a full 48.
        if (c == '\t' && ExpandTabs()) return tabWidth > 0 ? tabWidth - u % tabWidth : 0;
        return Advance(face, c);
    }
    // Tab widths depend on the position, so text is measured from u = 0, as if it began its line.
    // A sum of separately measured pieces can therefore differ from the whole.
    int Measure(std::string_view s) const {
        int u = 0;
        for (char c : s) u += CharAdvance(c, u);
        return u;
    }
    std::vector<Placed> Place(const Run& run) const {
        std::vector<Placed> out;
        int u = 0;
        for (size_t i = 0; i < run.text.size(); ++i) {
            char c = run.text[i];
            int a = CharAdvance(c, u);
            // Expanded tabs only move the pen; no glyph is placed for them.
            if (!(c == '\t' && ExpandTabs())) out.push_back(Placed{c, u, run.underline[i]});
            u += a;
        }
        return out;
    }
};

// Strips the '&' marks and records what they underline: "A&&B &C" becomes "A&B C" with only the C
// marked. With DT_HIDEPREFIX the marks are still removed but nothing is underlined.
Run Prefixed(std::string_view s, UINT format) {
    Run r;
    bool prefixes = !(format & DT_NOPREFIX);
    bool show = !(format & DT_HIDEPREFIX);
    for (size_t i = 0; i < s.size(); ++i) {
        if (prefixes && s[i] == '&') {
            if (i + 1 >= s.size()) break;  // a trailing prefix shows nothing
            ++i;
            r.text.push_back(s[i]);
            r.underline.push_back(show && s[i] != '&');
            continue;
        }
        r.text.push_back(s[i]);
        r.underline.push_back(false);
    }
    return r;
}

// Takes the half-open range from..to, which must lie within the run.
Run Slice(const Run& r, size_t from, size_t to) {
    Run out;
    out.text = r.text.substr(from, to - from);
    out.underline.assign(r.underline.begin() + static_cast<long>(from), r.underline.begin() + static_cast<long>(to));
    return out;
}

Run Join(const Run& a, const std::string& mid, const Run& b) {
    Run out = a;
    out.text += mid;
    out.underline.insert(out.underline.end(), mid.size(), false);
    out.text += b.text;
    out.underline.insert(out.underline.end(), b.underline.begin(), b.underline.end());
    return out;
}

// Breaks a paragraph at spaces so that each line fits the width; a word
// wider than the width stays whole on its own line.
void Wrap(const Layout& lay, const Run& para, int width, std::vector<Run>& lines) {
    // Each pass cuts one line off the front and moves start forward, so the loop ends. An empty
    // paragraph still yields one empty line.
    const std::string& t = para.text;
    size_t start = 0;
    while (true) {
        if (lay.Measure(std::string_view(t).substr(start)) <= width) {
            lines.push_back(Slice(para, start, t.size()));
            return;
        }
        // The longest run of whole words that fits.
        size_t end = std::string::npos;
        for (size_t i = start; i <= t.size(); ++i) {
            // Only a blank or the end of the text can close a line, so other characters are passed
            // over without measuring.
            if (i < t.size() && t[i] != ' ' && t[i] != '\t') continue;
            if (i > start && lay.Measure(std::string_view(t).substr(start, i - start)) > width) break;
            if (i > start) end = i;
            if (i == t.size()) break;
        }
        // Takes any leading blanks and the whole first word, so the line gets at least one
        // character and the loop moves on.
        if (end == std::string::npos) {
            // The first word alone is too wide.
            end = start;
            while (end < t.size() && (t[end] == ' ' || t[end] == '\t')) ++end;
            while (end < t.size() && t[end] != ' ' && t[end] != '\t') ++end;
        }
        lines.push_back(Slice(para, start, end));
        start = end;
        while (start < t.size() && t[start] == ' ') ++start;
        // The spaces at a break are dropped, and if nothing follows them no empty line is added.
        if (start >= t.size()) return;
    }
}

Run Ellipsis(const Layout& lay, const Run& line, int width, UINT format) {
    if (lay.Measure(line.text) <= width) return line;
    // Keeps everything from the last separator and shortens what stands before it, so
    // "C:\folder\name.txt" may become "C:\fol...\name.txt".
    if (format & DT_PATH_ELLIPSIS) {
        size_t sep = line.text.find_last_of("\\/");
        if (sep != std::string::npos && sep > 0) {
            Run tail = Slice(line, sep, line.text.size());
            for (size_t n = sep; n-- > 0;) {
                Run cand = Join(Slice(line, 0, n), "...", tail);
                // At n = 0 the candidate is returned even if it is too wide; the clip rectangle
                // then cuts it when drawing.
                if (lay.Measure(cand.text) <= width || n == 0) return cand;
            }
        }
    }
    // Drops characters from the end until the rest and the dots fit, and leaves the dots alone in
    // the worst case.
    for (size_t n = line.text.size(); n-- > 0;) {
        Run cand = Join(Slice(line, 0, n), "...", Run{});
        if (lay.Measure(cand.text) <= width || n == 0) return cand;
    }
    return line;
}

}  // namespace

int DrawTextA(HDC h, LPCSTR text, int count, LPRECT rect, UINT format) {
    if (!rect || (!text && count != 0)) return 0;
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc || !dc->state.font) return 0;
    // Any negative count means the text ends at its terminator. The check above lets a null text
    // pass only with a count of zero, so strlen never sees null.
    std::string_view all(text ? text : "", count < 0 ? std::strlen(text) : static_cast<size_t>(count));
    Metrics m = MetricsOf(dc->state.font);
    int tabChars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
    // They overlap other flags such as DT_CALCRECT and DT_NOCLIP, so they must be cleared before
    // format is tested or stored in the layout.
    if (format & DT_TABSTOP) format &= ~0xFF00u;  // those bits were the tab size
    Layout lay{m.face, format, tabChars * m.aveWidth};
    int width = rect->right - rect->left;

    // Paragraphs: CR LF, LF and CR each end a line, unless single-line.
    std::vector<Run> lines;
    std::vector<std::string_view> paras;
    if (format & DT_SINGLELINE) {
        // Line breaks are not split here, so CR and LF bytes stay in the line as ordinary
        // characters.
        paras.push_back(all);
    } else {
        size_t start = 0;
        for (size_t i = 0; i <= all.size(); ++i) {
            if (i == all.size() || all[i] == '\r' || all[i] == '\n') {
                paras.push_back(all.substr(start, i - start));
                // Steps over the LF of a CR LF pair, which would otherwise add an empty paragraph.
                if (i < all.size() && all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
                start = i + 1;
            }
        }
        // A final line break starts no line of its own.
        if (paras.size() > 1 && paras.back().empty() && !all.empty() &&
            (all.back() == '\n' || all.back() == '\r'))
            paras.pop_back();
    }
    for (std::string_view para : paras) {
        Run r = Prefixed(para, format);
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) Wrap(lay, r, width, lines);
        else lines.push_back(r);
    }
    // Runs after wrapping, so each line is shortened on its own. All three flags shorten alike,
    // except that DT_PATH_ELLIPSIS tries to keep the last path part.
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
        for (Run& l : lines) l = Ellipsis(lay, l, width, format);

    int lineHeight = m.height;
    int total = lineHeight * static_cast<int>(lines.size());
    int maxWidth = 0;
    for (const Run& l : lines) maxWidth = std::max(maxWidth, lay.Measure(l.text));

    int top = rect->top;
    if (format & DT_SINGLELINE) {
        // Vertical placement applies to single-line text only. In a rectangle 40 high a line of 16
        // starts 12 down, and the value returned is then 12 + 16 = 28, measured from the
        // rectangle's top.
        if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - total) / 2;
        else if (format & DT_BOTTOM) top = rect->bottom - total;
    }
    int answer = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? top - rect->top + total : total;
    // Measuring only: right and bottom are rewritten, left and top stay, and nothing is drawn. The
    // width is that of the widest line after wrapping and ellipses.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + maxWidth;
        rect->bottom = rect->top + total;
        return answer;
    }
    Painter p(*dc);
    // The layout's height is returned even when there is nothing to paint on.
    if (!p.Ok()) return answer;
    RECT clip = ToDevice(*dc, rect->left, rect->top, rect->right, rect->bottom);
    bool opaque = dc->state.bkMode == OPAQUE;
    for (size_t i = 0; i < lines.size(); ++i) {
        int w = lay.Measure(lines[i].text);
        int x = rect->left;
        // A line wider than the rectangle gets a start left of it, and the clip trims both ends
        // unless DT_NOCLIP is set.
        if (format & DT_CENTER) x = rect->left + (width - w) / 2;
        else if (format & DT_RIGHT) x = rect->right - w;
        // The rotation is fixed at 0, so a font's escapement has no effect here, unlike in Output.
        Frame frame{x + dc->Dx(), top + static_cast<int>(i) * lineHeight + dc->Dy(), 0};
        DrawPlaced(p, *dc, dc->state.font, frame, lay.Place(lines[i]), w,
                   (format & DT_NOCLIP) ? nullptr : &clip, opaque);
    }
    return answer;
}
