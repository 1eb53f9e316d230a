// The activity bar without a toolkit: a progress control whose drawing is a
// band of fixed length with a colour gradient that sweeps back and forth.
//
// The model keeps the control's range, position, style bits and colours, moves
// the band, and turns a paint request into a list of solid spans along the bar.
// A front end only fills those spans (full client height) into an off-screen
// bitmap and copies it to the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// A colour as the Windows COLORREF lays it out: 0x00BBGGRR.
using Rgb = std::uint32_t;

constexpr Rgb MakeRgb(int r, int g, int b) {
    return static_cast<Rgb>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(Rgb c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Rgb c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Rgb c) { return static_cast<int>((c >> 16) & 0xFF); }

// A stretch along the bar, left inclusive, right exclusive.
struct Span {
    int Left = 0;
    int Right = 0;
    int Width() const { return Right - Left; }
    bool IsEmpty() const { return Right <= Left; }
    bool operator==(const Span&) const = default;
};

// One solid fill of a paint.
struct ColorSpan {
    int Left = 0;
    int Right = 0;
    Rgb Color = 0;
    bool operator==(const ColorSpan&) const = default;
};

// What the drawing may rely on from the display.
struct DisplayTraits {
    bool PaletteBased = false;  // palette (indexed-colour) display
    int BitsPerPixel = 32;      // bits per pixel times planes
};

// The two-colour gradient from a to b over g, clipped to c; spans are appended.
void FillRamp(std::vector<ColorSpan>& out, Span g, Span c, Rgb a, Rgb b,
              const DisplayTraits& display = DisplayTraits());

// The gradient through colors, evenly spaced over g, clipped to c.
void FillMultiRamp(std::vector<ColorSpan>& out, Span g, Span c, const std::vector<Rgb>& colors,
                   const DisplayTraits& display = DisplayTraits());

class CActivityBarModel {
public:
    // Style bits, as in the control's window style word.
    static constexpr std::uint32_t BandStyle = 0x8000;
    static constexpr std::uint32_t MirrorStyle = 0x4000;
    static constexpr std::uint32_t StretchStyle = 0x2000;
    static constexpr std::uint32_t TextBits = 0x0300;

    // The defaults come from the system's colours: the active caption for
    // both gradient colours, the button face for the background.
    CActivityBarModel(Rgb activeCaption = MakeRgb(0, 0, 128), Rgb buttonFace = MakeRgb(192, 192, 192));

    // --- the underlying progress control -------------------------------------
    int GetLower() const { return Lower; }
    int GetUpper() const { return Upper; }
    // Lower and upper bound; the position is clamped into the new range.
    void SetRange(int lower, int upper);
    int GetPos() const { return Position; }

    // Set-position, move-by and step requests: through MoveBand when the band
    // style is on, otherwise the plain control's handling (position clamped to
    // the range; a step past the upper end starts again at the lower end).
    // Each returns the previous position. repaintAll, when given, is set to
    // true when the whole control must be repainted although the (clamped)
    // position may not have changed.
    int SetPos(int position, bool* repaintAll = nullptr);
    int DeltaPos(int amount, bool* repaintAll = nullptr);
    int StepIt(bool* repaintAll = nullptr);

    // Moves the band's head to value (absolute) or by |value| (increment);
    // false, doing nothing, when the band style is off.
    bool MoveBand(int value, bool increment, bool* repaintAll = nullptr);

    // The head as the band sees it: beyond the upper end while the band runs
    // out of the bar (the control's position then stays at the upper bound).
    int GetHead() const;

    // --- options and colours -------------------------------------------------
    std::uint32_t GetStyle() const { return Style; }
    void ModifyStyle(std::uint32_t remove, std::uint32_t add) { Style = (Style & ~remove) | add; }
    bool HasStyle(std::uint32_t bits) const { return (Style & bits) == bits; }

    // Replaces the gradient colours by count colours, in order.
    void SetBandColors(int count, const Rgb* colors);
    void SetBandColors(const std::vector<Rgb>& colors) { BandColors = colors; }
    const std::vector<Rgb>& GetBandColors() const { return BandColors; }

    // With an empty format or no flags the text bits are cleared and the text
    // is emptied. The bar draws no text in any case.
    void SetLabelFormat(const std::string& format, std::uint32_t flags);
    const std::string& GetText() const { return Text; }

    // --- drawing -------------------------------------------------------------
    // The band in bar coordinates (0 to width along the bar); valid is false
    // when the position lies outside the range and nothing but the background
    // is drawn.
    Span BandSpan(int width, bool* valid = nullptr) const;
    // Where a bar-coordinate span lies in the client (x of its left edge,
    // relative to the client's left edge): mirrored when MirrorStyle is set.
    int PlaceSpan(Span span, int width) const;

    // Everything one paint of a client of the given width draws, in order:
    // the background over the whole width first, then the gradient steps, all
    // in client coordinates relative to the client's left edge.
    std::vector<ColorSpan> Paint(int width, const DisplayTraits& display = DisplayTraits()) const;

    Rgb BackgroundColor;
    int BandTail = 0;
    int BandLength = 40;
    int StepSize = 10;

private:
    int Lower = 0;
    int Upper = 100;
    int Position = 0;
    std::uint32_t Style = 0;
    std::vector<Rgb> BandColors;
    std::string Text;
};

}  // namespace ui
