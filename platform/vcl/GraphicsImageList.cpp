// Image lists: equal-sized images with their masks, cut from strips of
// bitmaps, icons and resources.
#include "vcl/Graphics.h"

#include <algorithm>

using namespace mirvane;

// ---------------------------------------------------------------------------
// Image lists

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

// Sizes below 1 become 1, since Split divides the strip's width by FWidth.
TCustomImageList::TCustomImageList(TComponent* AOwner, int AWidth, int AHeight)
    : TComponent(AOwner), FWidth(std::max(AWidth, 1)), FHeight(std::max(AHeight, 1)) {}

TCustomImageList::~TCustomImageList() = default;

// The methods below call this once per operation, after FImages has reached its new state, so a
// handler can read the list. Adding a strip of ten images therefore raises one event, not ten.
void TCustomImageList::Change() {
    if (OnChange) OnChange(this);
}

void TCustomImageList::Assign(TPersistent* Source) {
    if (auto* l = dynamic_cast<TCustomImageList*>(Source)) {
        // Assigning a list to itself changes nothing and raises no event.
        if (l == this) return;
        FWidth = l->FWidth;
        FHeight = l->FHeight;
        FBkColor = l->FBkColor;
        FDrawingStyle = l->FDrawingStyle;
        FMasked = l->FMasked;
        // The images are copied together with the size they were cut to, since the two must agree.
        // OnChange is not taken over; this list keeps its own handler.
        FImages = l->FImages;
        Change();
        return;
    }
    TComponent::Assign(Source);
}

// The stored images were cut to the old width, so a new width empties the list and the caller must
// add them again. A value below 1 or equal to the present width is ignored and keeps the images.
void TCustomImageList::SetWidth(int Value) {
    if (Value < 1 || Value == FWidth) return;
    FWidth = Value;
    FImages.clear();
    Change();
}

void TCustomImageList::SetHeight(int Value) {
    if (Value < 1 || Value == FHeight) return;
    FHeight = Value;
    FImages.clear();
    Change();
}

void TCustomImageList::SetBkColor(TColor Value) {
    if (FBkColor == Value) return;
    FBkColor = Value;
    Change();
}

// Cuts a strip into images of FWidth by FHeight, from left to right. The mask, when given, must
// have one entry for each strip pixel, row by row; without one the copied pixels are opaque. An
// empty strip yields no images.
std::vector<TCustomImageList::Image> TCustomImageList::Split(const mirvane::Surface& strip,
                                                             const std::vector<bool>* mask) const {
    std::vector<Image> out;
    if (strip.Width == 0 || strip.Height == 0) return out;
    // Columns left over at the right are dropped: a strip 50 wide with FWidth 16 gives 3 images
    // and loses 2 columns. A strip narrower than one image still gives one, so callers may take
    // the first part of any strip that has pixels.
    int count = std::max(1, strip.Width / FWidth);
    for (int i = 0; i < count; ++i) {
        Image img;
        img.Pixels = mirvane::Surface(FWidth, FHeight, 0);
        // Each image starts fully transparent, so the places the strip doesn't reach stay so. With
        // a strip 10 wide and FWidth 16, columns 10 to 15 are never written. Rows of the strip
        // below FHeight are ignored.
        img.Mask.assign(static_cast<size_t>(FWidth) * FHeight, true);
        for (int y = 0; y < FHeight; ++y)
            for (int x = 0; x < FWidth; ++x) {
                int sx = i * FWidth + x;
                if (!strip.Contains(sx, y)) continue;
                img.Pixels.At(x, y) = strip.At(sx, y);
                // The two indexes use different row lengths: the image's mask has FWidth entries
                // in a row, the strip's mask strip.Width.
                img.Mask[static_cast<size_t>(y) * FWidth + x] =
                    mask ? (*mask)[static_cast<size_t>(y) * strip.Width + sx] : false;
            }
        out.push_back(std::move(img));
    }
    return out;
}

namespace {

// Turns a mask bitmap into flags: any pixel that isn't black is transparent. The result has the
// image's size whatever the size of the mask bitmap, so Split can index it; pixels beyond the mask
// bitmap, or all of them without one, are opaque.
std::vector<bool> MaskFromBitmap(TBitmap* Mask, const mirvane::Surface& image) {
    std::vector<bool> m(image.Pixels.size(), false);
    const mirvane::Surface* s = Mask ? Mask->Surface() : nullptr;
    if (!s) return m;
    for (int y = 0; y < std::min(image.Height, s->Height); ++y)
        for (int x = 0; x < std::min(image.Width, s->Width); ++x)
            m[static_cast<size_t>(y) * image.Width + x] = s->At(x, y) != 0;
    return m;
}

// Marks the pixels of one colour as transparent. clNone marks none, and clDefault takes the colour
// of the top left pixel of the whole strip, not of each image in it.
std::vector<bool> MaskFromColour(const mirvane::Surface& image, TColor MaskColor) {
    std::vector<bool> m(image.Pixels.size(), false);
    if (MaskColor == clNone || image.Pixels.empty()) return m;
    // The colour is converted to the form in which surfaces store pixels, because the comparison
    // below is for exact equality; a nearly equal shade stays opaque.
    uint32_t key = MaskColor == clDefault ? image.At(0, 0) : ColorRefToPixel(ColorToRGB(MaskColor));
    for (size_t i = 0; i < m.size(); ++i) m[i] = image.Pixels[i] == key;
    return m;
}

}  // namespace

// Appends every image cut from the bitmap and returns the index of the first, or -1 for a null or
// empty bitmap. With 4 images in the list, a strip of 3 takes indexes 4 to 6 and the result is 4.
int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
    if (!Image || Image->Empty()) return -1;
    std::vector<bool> mask = MaskFromBitmap(Mask, *Image->Surface());
    // The parameter Image hides the nested type of the same name, so the type has to be written
    // with its class.
    std::vector<TCustomImageList::Image> parts = Split(*Image->Surface(), &mask);
    int first = Count();
    for (auto& p : parts) FImages.push_back(std::move(p));
    Change();
    return first;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
    if (!Image || Image->Empty()) return -1;
    std::vector<bool> mask = MaskFromColour(*Image->Surface(), MaskColor);
    std::vector<TCustomImageList::Image> parts = Split(*Image->Surface(), &mask);
    // Count is read before the parts are appended, as it is then the index the first of them will
    // get.
    int first = Count();
    for (auto& p : parts) FImages.push_back(std::move(p));
    Change();
    return first;
}

// Adds exactly one image, whatever the icon's size, and returns its index. It returns -1 for a
// null or empty icon or when the handle has no icon image behind it.
int TCustomImageList::AddIcon(TIcon* Image) {
    if (!Image || Image->Empty()) return -1;
    const IconImage* icon = IconImageOf(Image->Handle());
    if (!icon) return -1;
    // The icon is scaled to the list's size.
    TCustomImageList::Image img;
    img.Pixels = mirvane::Surface(FWidth, FHeight, 0);
    img.Mask.assign(static_cast<size_t>(FWidth) * FHeight, true);
    const mirvane::Surface& src = icon->Colour;
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x) {
            // Takes the nearest source pixel without blending. From an icon 32 wide to a list 16
            // wide, x = 5 reads column 5 * 32 / 16 = 10. As x stays below FWidth, sx stays below
            // src.Width.
            int sx = x * src.Width / FWidth, sy = y * src.Height / FHeight;
            img.Pixels.At(x, y) = src.At(sx, sy);
            img.Mask[static_cast<size_t>(y) * FWidth + x] = icon->Mask[static_cast<size_t>(sy) * src.Width + sx];
        }
    FImages.push_back(std::move(img));
    Change();
    return Count() - 1;
}

// An Index equal to Count appends. A strip of several images goes in as a block, and the images
// from Index on move up by its length.
void TCustomImageList::Insert(int Index, TBitmap* Image, TBitmap* Mask) {
    if (Index < 0 || Index > Count() || !Image || Image->Empty()) return;
    std::vector<bool> mask = MaskFromBitmap(Mask, *Image->Surface());
    std::vector<TCustomImageList::Image> parts = Split(*Image->Surface(), &mask);
    FImages.insert(FImages.begin() + Index, parts.begin(), parts.end());
    Change();
}

void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
    if (Index < 0 || Index >= Count() || !Image || Image->Empty()) return;
    std::vector<bool> mask = MaskFromBitmap(Mask, *Image->Surface());
    // Only the first image of the strip is used, so the count and the other indexes stay as they
    // are. The bitmap isn't empty here, which is why Split has a front.
    FImages[Index] = Split(*Image->Surface(), &mask).front();
    Change();
}

void TCustomImageList::ReplaceMasked(int Index, TBitmap* NewImage, TColor MaskColor) {
    if (Index < 0 || Index >= Count() || !NewImage || NewImage->Empty()) return;
    std::vector<bool> mask = MaskFromColour(*NewImage->Surface(), MaskColor);
    FImages[Index] = Split(*NewImage->Surface(), &mask).front();
    Change();
}

void TCustomImageList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) return;
    FImages.erase(FImages.begin() + Index);
    Change();
}

void TCustomImageList::Clear() {
    if (FImages.empty()) return;
    FImages.clear();
    Change();
}

// NewIndex is the image's index after the move. Moving 0 to 2 in A B C D first leaves B C D, and
// inserting at 2 gives B C A D.
void TCustomImageList::Move(int CurIndex, int NewIndex) {
    if (CurIndex < 0 || CurIndex >= Count() || NewIndex < 0 || NewIndex >= Count() || CurIndex == NewIndex) return;
    Image img = std::move(FImages[CurIndex]);
    FImages.erase(FImages.begin() + CurIndex);
    FImages.insert(FImages.begin() + NewIndex, std::move(img));
    Change();
}

void TCustomImageList::DrawImage(TCanvas* Canvas, int X, int Y, const Image& image, bool Enabled) {
    HDC dc = Canvas->Handle();
    const mirvane::Surface& s = image.Pixels;
    if (Enabled) {
        // With FBkColor at clNone the transparent pixels are left out, so what is on the canvas
        // shows through; with another colour they are painted in it.
        bool fill = FBkColor != clNone;
        COLORREF bk = fill ? ColorToRGB(FBkColor) : 0;
        for (int y = 0; y < s.Height; ++y)
            for (int x = 0; x < s.Width; ++x) {
                bool clear = FMasked && image.Mask[static_cast<size_t>(y) * s.Width + x];
                if (!clear) SetPixel(dc, X + x, Y + y, PixelToColorRef(s.At(x, y)));
                else if (fill) SetPixel(dc, X + x, Y + y, bk);
            }
        return;
    }
    // Disabled: the image's dark pixels (those not white and not masked)
    // embossed, in the highlight colour one pixel down and right, then in
    // the shadow colour.
    auto ink = [&](int x, int y) {
        return !(FMasked && image.Mask[static_cast<size_t>(y) * s.Width + x]) && s.At(x, y) != 0xFFFFFF;
    };
    // The offset dx serves both directions. The highlight has to come first, so that the shadow
    // drawn in place covers it where the two overlap.
    for (auto [dx, colour] : {std::pair{1, ColorToRGB(clBtnHighlight)}, std::pair{0, ColorToRGB(clBtnShadow)}})
        for (int y = 0; y < s.Height; ++y)
            for (int x = 0; x < s.Width; ++x)
                if (ink(x, y)) SetPixel(dc, X + x + dx, Y + y + dx, colour);
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
    if (!Canvas || Index < 0 || Index >= Count()) return;
    DrawImage(Canvas, X, Y, FImages[Index], Enabled);
}

// Draw checks each index by itself, so an overlay of -1 just draws the image.
void TCustomImageList::DrawOverlay(TCanvas* Canvas, int X, int Y, int ImageIndex, int Overlay, bool Enabled) {
    Draw(Canvas, X, Y, ImageIndex, Enabled);
    Draw(Canvas, X, Y, Overlay, Enabled);
}

void TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
    if (!Image || Index < 0 || Index >= Count()) return;
    Image->SetSize(FWidth, FHeight);
    // The white ground shows where the image is transparent, as Draw may leave those pixels
    // unpainted.
    Image->Canvas()->Brush()->SetColor(clWhite);
    Image->Canvas()->FillRect(Rect(0, 0, FWidth, FHeight));
    Draw(Image->Canvas(), 0, 0, Index);
}

void TCustomImageList::GetIcon(int Index, TIcon* Image) {
    if (!Image || Index < 0 || Index >= Count()) return;
    const TCustomImageList::Image& img = FImages[Index];
    ICONINFO info{TRUE, 0, 0, nullptr, nullptr};
    info.hbmColor = CreateBitmapFromSurface(img.Pixels);
    mirvane::Surface mask(FWidth, FHeight, 0);
    // In an icon's mask, white stands for transparent and black for opaque, matching the flags in
    // Mask.
    for (size_t i = 0; i < img.Mask.size(); ++i) mask.Pixels[i] = img.Mask[i] ? 0xFFFFFF : 0;
    info.hbmMask = CreateBitmapFromSurface(mask);
    Image->SetHandle(CreateIconIndirect(&info));
    // CreateIconIndirect makes its own copies of both bitmaps, so they still belong to this method
    // and would leak if not deleted.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

// The pointer leads into FImages, so it holds only until the list is next changed. An index out of
// range gives null.
const mirvane::Surface* TCustomImageList::ImageSurface(int Index) const {
    return Index < 0 || Index >= Count() ? nullptr : &FImages[Index].Pixels;
}

const std::vector<bool>* TCustomImageList::ImageMask(int Index) const {
    return Index < 0 || Index >= Count() ? nullptr : &FImages[Index].Mask;
}

namespace {

// Decodes a bitmap, icon or cursor from a module or a file into a strip and
// its mask (true = transparent); false when missing or damaged.
bool LoadStrip(HINSTANCE Instance, TResType ResType, const std::string& Name, bool FromFile, TColor MaskColor,
               mirvane::Surface& strip, std::vector<bool>& mask) {
    // Declared out here because data points into it after a file is read; it must live until
    // decoding is done.
    std::vector<unsigned char> file;
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (FromFile) {
        try {
            TFileStream stream(Name, fmOpenRead | fmShareDenyWrite);
            file = ReadAll(&stream);
        } catch (const Exception&) {
            return false;
        }
        data = file.data();
        size = file.size();
    } else {
        LPCSTR type = ResType == rtBitmap ? RT_BITMAP : ResType == rtIcon ? RT_GROUP_ICON : RT_GROUP_CURSOR;
        HRSRC res = FindResourceA(Instance, Name.c_str(), type);
        if (!res) return false;
        data = static_cast<const unsigned char*>(LockResource(LoadResource(Instance, res)));
        size = SizeofResource(Instance, res);
    }
    if (ResType == rtBitmap) {
        if (!DecodeBmp(data, size, strip)) return false;
        // MaskColor matters for bitmaps only; icons and cursors bring their own mask.
        mask = MaskFromColour(strip, MaskColor);
        return true;
    }
    IconImage image;
    if (!DecodeIcon(data, size, 0, image)) return false;
    strip = std::move(image.Colour);
    mask = std::move(image.Mask);
    return true;
}

}  // namespace

// Replaces the whole list, and its image size, by the loaded strip. When loading fails, the list
// stays unchanged and no event is raised.
bool TCustomImageList::GetInstRes(HINSTANCE Instance, TResType ResType, const std::string& Name, int Width,
                                  TLoadResources LoadFlags, TColor MaskColor) {
    mirvane::Surface strip;
    std::vector<bool> mask;
    if (!LoadStrip(Instance, ResType, Name, LoadFlags.Contains(lrFromFile), MaskColor, strip, mask)) return false;
    // The images are as high as the strip and Width wide (square without
    // a width).
    FWidth = Width > 0 ? Width : strip.Height;
    FHeight = strip.Height;
    FImages = Split(strip, &mask);
    Change();
    return true;
}

// Keeps the list's width but takes the height from the file. Name is a file path here, so no
// module is needed.
bool TCustomImageList::FileLoad(TResType ResType, const std::string& Name, TColor MaskColor) {
    return GetInstRes(nullptr, ResType, Name, FWidth, TLoadResources{lrFromFile}, MaskColor);
}
