/*
 * Models a progress bar with a plain mode and a moving-band mode, and turns its state into
 * coloured pixel spans. The position setters try MoveBand first and fall back to plain clamped
 * movement when it returns false. Both modes share Position; the band also keeps BandTail and
 * flips MirrorStyle in Style on each wrap. Paint maps these to pixels through BandSpan, has the
 * ramp functions colour the result, and mirrors each piece with PlaceSpan.
 */
#include "ui/activity_bar_model.h"

#include <algorithm>
#include <cstdlib>

namespace ui {

// Step edges and colours are computed from g, while c only cuts off what is emitted, so moving the
// clip does not shift the gradient. Spans are appended to out, keeping earlier segments.
void FillRamp(std::vector<ColorSpan>& out, Span g, Span c, Rgb a, Rgb b, const DisplayTraits& display) {
    const int dr = RedOf(b) - RedOf(a);
    const int dg = GreenOf(b) - GreenOf(a);
    const int db = BlueOf(b) - BlueOf(a);

    // Never more steps than pixels or than the largest colour difference.
    int steps = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
    if (steps > g.Width()) steps = g.Width();
    // Matching colours or a zero width give zero here; one step avoids dividing by zero below.
    if (steps <= 0) steps = 1;
    // Fewer than 256 colours without a palette: one solid step in the start colour.
    if (!display.PaletteBased && steps > 1 && display.BitsPerPixel < 8) steps = 1;

    const float incR = static_cast<float>(dr) / static_cast<float>(steps);
    const float incG = static_cast<float>(dg) / static_cast<float>(steps);
    const float incB = static_cast<float>(db) / static_cast<float>(steps);
    const float stepWidth = static_cast<float>(g.Width()) / static_cast<float>(steps);

    for (int i = 0; i < steps; ++i) {
        const float fi = static_cast<float>(i);
        const int left = g.Left + static_cast<int>(fi * stepWidth);
        // The last step ends exactly at g.Right, so truncation cannot leave a gap there.
        const int right = i == steps - 1 ? g.Right : g.Left + static_cast<int>((fi + 1.0f) * stepWidth);
        if (right < c.Left) continue;
        const int clippedLeft = std::max(left, c.Left);
        const int clippedRight = std::min(right, c.Right);
        if (clippedRight > clippedLeft) {
            out.push_back({clippedLeft, clippedRight,
                           MakeRgb(RedOf(a) + static_cast<int>(fi * incR), GreenOf(a) + static_cast<int>(fi * incG),
                                   BlueOf(a) + static_cast<int>(fi * incB))});
        }
        if (clippedRight >= c.Right) break;
    }
}

// Each neighbouring pair of colours forms one segment: three colours over 101 pixels give 0 to 50
// and 50 to 101. Fewer than two colours add nothing.
void FillMultiRamp(std::vector<ColorSpan>& out, Span g, Span c, const std::vector<Rgb>& colors,
                   const DisplayTraits& display) {
    const int segments = static_cast<int>(colors.size()) - 1;
    if (segments <= 0) return;
    const float segmentWidth = static_cast<float>(g.Width()) / static_cast<float>(segments);

    for (int i = 0; i < segments; ++i) {
        const float fi = static_cast<float>(i);
        const int left = g.Left + static_cast<int>(fi * segmentWidth);
        const int right = i == segments - 1 ? g.Right : g.Left + static_cast<int>((fi + 1.0f) * segmentWidth);
        if (right < c.Left) continue;
        const Span segment{left, right};
        const Span clipped{std::max(left, c.Left), std::min(right, c.Right)};
        FillRamp(out, segment, clipped, colors[i], colors[i + 1], display);
        if (clipped.Right >= c.Right) break;
    }
}

CActivityBarModel::CActivityBarModel(Rgb activeCaption, Rgb buttonFace)
    : BackgroundColor(buttonFace), BandColors{activeCaption, activeCaption} {}

void CActivityBarModel::SetRange(int lower, int upper) {
    Lower = lower;
    Upper = upper;
    // std::clamp needs ordered bounds, so a reversed range is sorted first.
    Position = std::clamp(Position, std::min(Lower, Upper), std::max(Lower, Upper));
}

int CActivityBarModel::SetPos(int position, bool* repaintAll) {
    const int previous = Position;
    if (!MoveBand(position, false, repaintAll)) Position = std::clamp(position, Lower, std::max(Lower, Upper));
    return previous;
}

// In band mode the sign of amount is dropped, so a negative amount still advances the band; in
// plain mode it moves back.
int CActivityBarModel::DeltaPos(int amount, bool* repaintAll) {
    const int previous = Position;
    if (!MoveBand(amount, true, repaintAll)) Position = std::clamp(Position + amount, Lower, std::max(Lower, Upper));
    return previous;
}

int CActivityBarModel::StepIt(bool* repaintAll) {
    const int previous = Position;
    if (!MoveBand(StepSize, true, repaintAll)) {
        // The plain control starts again from the lower end once it runs past the upper end.
        int next = Position + StepSize;
        // With range 0 to 100, position 95 and step 10, next is 105 and becomes 5.
        if (next > Upper) next = Lower + (next - Upper);
        Position = std::clamp(next, Lower, std::max(Lower, Upper));
    }
    return previous;
}

// Returns false without moving anything when BandStyle is off, but repaintAll has already been
// reset by then.
bool CActivityBarModel::MoveBand(int value, bool increment, bool* repaintAll) {
    if (repaintAll != nullptr) *repaintAll = false;
    if ((Style & BandStyle) == 0) return false;

    int head;
    if (increment) {
        head = std::abs(value) + GetHead();
    } else {
        head = value;
    }

    if (head > Upper + BandLength) {
        // The tail has left the bar too: come back from that end, mirrored.
        head = std::min(head - (Upper + BandLength) + Lower, Upper + BandLength);
        Style ^= MirrorStyle;
        if (repaintAll != nullptr) *repaintAll = true;
    } else if (head >= Upper) {
        // The control's position stays at the upper bound, so it would not repaint by itself.
        if (repaintAll != nullptr) *repaintAll = true;
    }

    // BandTail is stored from the unclamped head, which lets GetHead recover it: head 110 with
    // length 20 stores tail 90 and Position 100, and 90 + 20 gives 110 again.
    BandTail = std::max(head - BandLength, Lower);
    Position = std::clamp(head, Lower, std::max(Lower, Upper));
    return true;
}

int CActivityBarModel::GetHead() const {
    // Beyond the upper end the control keeps its position at the bound; the
    // head's place there follows from the tail.
    if (Position == Upper && Position - BandTail < BandLength) return BandTail + BandLength;
    return Position;
}

void CActivityBarModel::SetBandColors(int count, const Rgb* colors) {
    // A negative count acts as zero and empties the list, after which Paint yields just the
    // background.
    BandColors.assign(colors, colors + std::max(count, 0));
}

void CActivityBarModel::SetLabelFormat(const std::string& format, std::uint32_t flags) {
    if (format.empty() || flags == 0) {
        Style &= ~TextBits;
        Text.clear();
        return;
    }
    // Only bits within TextBits are taken from flags, so band, stretch and mirror settings
    // survive.
    Style = (Style & ~TextBits) | (flags & TextBits);
    Text = format;
}

Span CActivityBarModel::BandSpan(int width, bool* valid) const {
    // Requiring Upper > Lower also keeps the divisions below from dividing by zero.
    const bool inRange = Position >= Lower && Position <= Upper && Upper > Lower;
    if (valid != nullptr) *valid = inRange;
    if (!inRange) return Span{};
    const double range = static_cast<double>(Upper - Lower);
    const double w = static_cast<double>(width);
    const int left = (Style & BandStyle) != 0 ? static_cast<int>(w * (BandTail - Lower) / range) : 0;
    const int right = static_cast<int>(w * (Position - Lower) / range);
    return Span{left, right};
}

int CActivityBarModel::PlaceSpan(Span span, int width) const {
    // In a width of 100, a span from 10 to 30 is placed at 70 when mirrored.
    return (Style & MirrorStyle) != 0 ? width - span.Right : span.Left;
}

std::vector<ColorSpan> CActivityBarModel::Paint(int width, const DisplayTraits& display) const {
    std::vector<ColorSpan> spans;
    // The background covers the full width and the bar spans overlap it, so they must be drawn in
    // order.
    spans.push_back({0, width, BackgroundColor});

    bool valid = false;
    const Span band = BandSpan(width, &valid);
    if (!valid) return spans;

    // With StretchStyle the whole gradient is squeezed into the band; otherwise it spans the full
    // width and the band reveals its part.
    const Span gradient = (Style & StretchStyle) != 0 ? band : Span{0, width};
    std::vector<ColorSpan> bar;
    FillMultiRamp(bar, gradient, band, BandColors, display);
    for (const ColorSpan& s : bar) {
        const int left = PlaceSpan(Span{s.Left, s.Right}, width);
        spans.push_back({left, left + (s.Right - s.Left), s.Color});
    }
    return spans;
}

}  // namespace ui
