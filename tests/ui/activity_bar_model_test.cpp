/*
 * Checks the arithmetic of an activity bar without any window: a band of colour runs across the
 * bar, leaves it and starts again in the opposite direction. StepIt, SetPos, DeltaPos and MoveBand
 * move the head, from which the tail, the clamped position and the mirror style follow. BandSpan
 * turns position and tail into pixels, PlaceSpan gives the place on the control, and Paint returns
 * coloured spans with the background first. Most tests start from FormBar, which has the band
 * style; without that style the model acts as a plain progress control. FillRamp, which splits a
 * gradient into steps, is also tested alone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/activity_bar_model.h"

using ui::CActivityBarModel;
using ui::ColorSpan;
using ui::MakeRgb;
using ui::Rgb;
using ui::Span;

namespace {

// Used for the background and for both ends of the gradient, so the band fades into the bar around
// it.
const Rgb kGrey = MakeRgb(192, 192, 192);
const Rgb kRed = MakeRgb(200, 0, 0);

// The bar as the form sets it up before a job.
CActivityBarModel FormBar() {
    CActivityBarModel bar(MakeRgb(0, 0, 128), MakeRgb(212, 208, 200));
    bar.BackgroundColor = kGrey;
    const Rgb colors[] = {kGrey, kRed, kGrey};
    bar.SetBandColors(3, colors);
    // The first argument names style bits to remove, the second bits to add. Range, band length
    // and step keep their defaults of 0 to 100, 40 and 10, on which the numbers in the tests rest.
    bar.ModifyStyle(0, CActivityBarModel::BandStyle | CActivityBarModel::StretchStyle);
    bar.SetLabelFormat("", 0);
    return bar;
}

// The spans from index first on must tile [left, right) without gaps or
// overlaps (in either order: mirrored drawing runs from right to left).
void ExpectContiguous(const std::vector<ColorSpan>& all, std::size_t first, int left, int right) {
    // Keeps front() and back() off an empty vector. A fatal assertion leaves only this helper; the
    // calling test continues.
    ASSERT_LT(first, all.size());
    std::vector<ColorSpan> spans(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
    // Once sorted by left edge, neighbours must share an edge: a gap or an overlap makes one of
    // the comparisons below fail.
    std::sort(spans.begin(), spans.end(), [](const ColorSpan& a, const ColorSpan& b) { return a.Left < b.Left; });
    EXPECT_EQ(spans.front().Left, left);
    for (std::size_t i = 1; i < spans.size(); ++i) EXPECT_EQ(spans[i].Left, spans[i - 1].Right) << i;
    EXPECT_EQ(spans.back().Right, right);
}

}  // namespace

TEST(ActivityBarModel, DefaultsComeFromTheSystemColours) {
    CActivityBarModel bar(MakeRgb(1, 2, 3), MakeRgb(4, 5, 6));
    EXPECT_EQ(bar.BackgroundColor, MakeRgb(4, 5, 6));
    // Both band colours start as the first constructor argument, so the default gradient has a
    // single tone.
    EXPECT_EQ(bar.GetBandColors(), (std::vector<Rgb>{MakeRgb(1, 2, 3), MakeRgb(1, 2, 3)}));
    EXPECT_EQ(bar.GetLower(), 0);
    EXPECT_EQ(bar.GetUpper(), 100);
    EXPECT_EQ(bar.GetPos(), 0);
    EXPECT_EQ(bar.BandTail, 0);
    EXPECT_EQ(bar.BandLength, 40);
    EXPECT_EQ(bar.StepSize, 10);
}

TEST(ActivityBarModel, StepsSweepTheBandAndComeBackMirrored) {
    CActivityBarModel bar = FormBar();
    struct Step {
        int Head, Tail, Pos;
    };
    // One sweep: heads 10 to 140 (the control's position stops at 100 while
    // the band runs out of the bar), then 150 turns into 10, mirrored.
    const Step sweep[] = {{10, 0, 10},    {20, 0, 20},    {30, 0, 30},    {40, 0, 40},    {50, 10, 50},
                          {60, 20, 60},   {70, 30, 70},   {80, 40, 80},   {90, 50, 90},   {100, 60, 100},
                          {110, 70, 100}, {120, 80, 100}, {130, 90, 100}, {140, 100, 100}};
    // Three rounds cover the change to mirrored drawing and the change back.
    for (int round = 0; round < 3; ++round) {
        const bool mirrored = round % 2 == 1;
        for (const Step& s : sweep) {
            // From the second round on, the wrapping step at the end of the previous round has
            // already reached the first row. Stepping again would skip it, hence the comparison of
            // addresses.
            if (round == 0 || &s != &sweep[0]) bar.StepIt();
            SCOPED_TRACE(testing::Message() << "round " << round << " head " << s.Head);
            EXPECT_EQ(bar.GetHead(), s.Head);
            // The tail follows 40 behind the head and never falls below 0: head 30 gives 0, head
            // 70 gives 30. At head 140 the tail reaches 100 and the band has left the bar.
            EXPECT_EQ(bar.BandTail, s.Tail);
            EXPECT_EQ(bar.GetPos(), s.Pos);
            EXPECT_EQ(bar.HasStyle(CActivityBarModel::MirrorStyle), mirrored);
        }
        bool repaintAll = false;
        // The head would reach 150, beyond 100 + 40, so 140 is subtracted. Everything must be
        // repainted because the direction changes.
        bar.StepIt(&repaintAll);
        EXPECT_TRUE(repaintAll);
        EXPECT_EQ(bar.GetHead(), 10);
        EXPECT_EQ(bar.BandTail, 0);
        EXPECT_EQ(bar.HasStyle(CActivityBarModel::MirrorStyle), !mirrored);
    }
}

TEST(ActivityBarModel, RepaintsWholeControlOnlyAtTheEnd) {
    CActivityBarModel bar = FormBar();
    // Starts as true so that the first call has to write false itself.
    bool repaintAll = true;
    bar.SetPos(50, &repaintAll);
    EXPECT_FALSE(repaintAll);
    bar.SetPos(100, &repaintAll);
    EXPECT_TRUE(repaintAll);
    bar.DeltaPos(10, &repaintAll);
    EXPECT_TRUE(repaintAll);
    EXPECT_EQ(bar.GetHead(), 110);
}

TEST(ActivityBarModel, AbsoluteAndRelativeMoves) {
    // With Increment set, Value is added to the current head; otherwise it is the new head. Pos is
    // the head held within 0 to 100.
    struct Case {
        int Start;  // absolute position set first
        bool Increment;
        int Value;
        int Head, Tail, Pos;
        bool Mirrored;
    };
    const Case cases[] = {
        {0, false, 60, 60, 20, 60, false},    {0, false, 140, 140, 100, 100, false},
        {0, false, 200, 60, 20, 60, true},                                         // 200 - 140
        {0, false, 400, 140, 100, 100, true},                                      // at most upper + length
        {0, false, -20, 0, 0, 0, false},      {50, true, -20, 70, 30, 70, false},  // the amount counts without its sign
        {120, true, 30, 10, 0, 10, true},                                          // 150 leaves the bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Start << (c.Increment ? " by " : " to ") << c.Value);
        CActivityBarModel bar = FormBar();
        bar.SetPos(c.Start);
        // The starting move must not wrap by itself, or the mirror style seen below could not be
        // credited to MoveBand.
        ASSERT_FALSE(bar.HasStyle(CActivityBarModel::MirrorStyle));
        EXPECT_TRUE(bar.MoveBand(c.Value, c.Increment));
        EXPECT_EQ(bar.GetHead(), c.Head);
        EXPECT_EQ(bar.BandTail, c.Tail);
        EXPECT_EQ(bar.GetPos(), c.Pos);
        EXPECT_EQ(bar.HasStyle(CActivityBarModel::MirrorStyle), c.Mirrored);
    }
}

TEST(ActivityBarModel, WithoutBandStyleItIsAPlainProgressControl) {
    CActivityBarModel bar;
    // Without the band style MoveBand refuses, returns false and leaves the position alone.
    EXPECT_FALSE(bar.MoveBand(10, true));
    EXPECT_EQ(bar.GetPos(), 0);
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 10);
    bar.SetPos(150);
    EXPECT_EQ(bar.GetPos(), 100);
    // Here the sign counts, 100 - 30 = 70, unlike a relative move of the band. The 150 before it
    // was held at the upper limit.
    bar.DeltaPos(-30);
    EXPECT_EQ(bar.GetPos(), 70);
    EXPECT_EQ(bar.BandTail, 0);

    // A plain bar grows from the lower end, with the gradient over the whole control.
    bar.SetBandColors({kGrey, kRed});
    // 70 of 100 on 200 pixels ends at pixel 140.
    EXPECT_EQ(bar.BandSpan(200), (Span{0, 140}));
    const std::vector<ColorSpan> spans = bar.Paint(200);
    ExpectContiguous(spans, 1, 0, 140);
}

TEST(ActivityBarModel, BandGeometry) {
    struct Case {
        int Pos, Tail;
        bool Mirror;
        int Width;
        // Measured as if the bar were not mirrored. Mirroring moves only the place on the control,
        // to the width minus the right edge: {0, 60} of 200 lands at 140.
        Span Band;       // bar coordinates
        int ClientLeft;  // where it is placed
    };
    const Case cases[] = {
        {0, 0, false, 200, {0, 0}, 0},            // before the first step: nothing but background
        {100, 60, false, 200, {120, 200}, 120},   // the last 40 %
        {100, 100, false, 200, {200, 200}, 200},  // head 140: empty
        {100, 60, true, 200, {120, 200}, 0},      // mirrored: the first 40 %
        {30, 0, true, 200, {0, 60}, 140},        {33, 0, false, 97, {0, 32}, 0},  // 97 * 33 / 100 = 32.01, truncated
        {67, 27, false, 97, {26, 64}, 26},                                        // 26.19 and 64.99, truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.Pos << " tail " << c.Tail << " mirror " << c.Mirror);
        CActivityBarModel bar = FormBar();
        bar.SetPos(c.Pos);
        // Set directly after SetPos, so that position and tail can be combined freely, including
        // pairs that no step produces.
        bar.BandTail = c.Tail;
        if (c.Mirror) bar.ModifyStyle(0, CActivityBarModel::MirrorStyle);
        bool valid = false;
        EXPECT_EQ(bar.BandSpan(c.Width, &valid), c.Band);
        EXPECT_TRUE(valid);
        EXPECT_EQ(bar.PlaceSpan(c.Band, c.Width), c.ClientLeft);

        const std::vector<ColorSpan> spans = bar.Paint(c.Width);
        ASSERT_FALSE(spans.empty());
        EXPECT_EQ(spans[0], (ColorSpan{0, c.Width, kGrey}));
        // An empty band adds no spans at all, not even one of zero width.
        if (c.Band.IsEmpty()) {
            EXPECT_EQ(spans.size(), 1u);
        } else {
            ExpectContiguous(spans, 1, c.ClientLeft, c.ClientLeft + c.Band.Width());
        }
    }
}

TEST(ActivityBarModel, StretchedThreeColourGradientSpans) {
    // Band from 40 to 120 of 200 pixels: two segments of 40 pixels, each
    // with 40 one-pixel steps (the colour difference, 192, is larger).
    CActivityBarModel bar = FormBar();
    // The tail follows at 20, so the band runs from 200 * 20 / 100 = 40 to 200 * 60 / 100 = 120.
    bar.SetPos(60);
    ASSERT_EQ(bar.BandSpan(200), (Span{40, 120}));
    const std::vector<ColorSpan> spans = bar.Paint(200);
    ASSERT_EQ(spans.size(), 1u + 80u);
    ExpectContiguous(spans, 1, 40, 120);
    for (std::size_t i = 1; i < spans.size(); ++i) EXPECT_EQ(spans[i].Right - spans[i].Left, 1);

    struct Expect {
        std::size_t Index;  // in spans, background first
        int Left;
        Rgb Color;
    };
    // Step i of a segment has the start colour plus i/40 of the difference, cut towards zero. At
    // step 39 green is 192 - 187 = 5: a segment stops just short of its end colour, and pure red
    // first appears where the next one starts.
    const Expect expected[] = {
        {1, 40, kGrey},
        {2, 41, MakeRgb(192, 188, 188)},    // 192 + trunc(0.2), 192 + trunc(-4.8)
        {6, 45, MakeRgb(193, 168, 168)},    // step 5: +1, -24
        {40, 79, MakeRgb(199, 5, 5)},       // step 39: trunc(7.8), trunc(-187.2)
        {41, 80, kRed},                     // second segment starts with red
        {42, 81, MakeRgb(200, 4, 4)},       // 200 + trunc(-0.2), 0 + trunc(4.8)
        {80, 119, MakeRgb(193, 187, 187)},  // step 39: trunc(-7.8), trunc(187.2)
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.Index);
        EXPECT_EQ(spans[e.Index].Left, e.Left);
        EXPECT_EQ(spans[e.Index].Color, e.Color);
    }
}

TEST(ActivityBarModel, StretchShowsTheWholeGradientInAShortBand) {
    CActivityBarModel bar = FormBar();
    bar.SetPos(100);
    // The band covers pixels 190 to 200, which leaves 5 pixels for each of the two segments. Red
    // must still appear, as the first colour of the second segment.
    bar.BandTail = 95;  // 10 pixels of 200
    const std::vector<ColorSpan> spans = bar.Paint(200);
    ExpectContiguous(spans, 1, 190, 200);
    EXPECT_EQ(spans[1].Color, kGrey);
    bool sawRed = false;
    for (const ColorSpan& s : spans) sawRed = sawRed || s.Color == kRed;
    EXPECT_TRUE(sawRed);

    // Without stretching the same band shows only the end of the gradient.
    bar.ModifyStyle(CActivityBarModel::StretchStyle, 0);
    const std::vector<ColorSpan> plain = bar.Paint(200);
    ExpectContiguous(plain, 1, 190, 200);
    // The gradient now spans all 200 pixels, with red at 100. At pixel 190 green has already
    // climbed back to 192 * 90 / 100, about 172.
    for (std::size_t i = 1; i < plain.size(); ++i) {
        EXPECT_GT(ui::GreenOf(plain[i].Color), 150) << i;  // near grey, far from red
    }
}

TEST(ActivityBarModel, SingleColourDrawsOnlyTheBackground) {
    CActivityBarModel bar = FormBar();
    // A gradient needs two colours. With one, or with none and a null pointer, only the background
    // is painted, although the band itself is 80 pixels wide.
    bar.SetBandColors(1, &kRed);
    bar.SetPos(60);
    EXPECT_EQ(bar.Paint(200), (std::vector<ColorSpan>{{0, 200, kGrey}}));
    bar.SetBandColors(0, nullptr);
    EXPECT_EQ(bar.Paint(200), (std::vector<ColorSpan>{{0, 200, kGrey}}));
}

TEST(ActivityBarModel, RampNeverHasMoreStepsThanPixelsOrColourDifference) {
    struct Case {
        Span G, C;
        Rgb A, B;
        ui::DisplayTraits Display;
        std::size_t Steps;
    };
    const Case cases[] = {
        {{0, 3}, {0, 3}, kGrey, kRed, {}, 3},                             // width limits
        {{0, 100}, {0, 100}, MakeRgb(0, 0, 0), MakeRgb(4, 2, 0), {}, 4},  // colour difference limits
        {{0, 100}, {0, 100}, kRed, kRed, {}, 1},                          // same colour: one step
        {{0, 100}, {0, 100}, kGrey, kRed, {false, 4}, 1},                 // 16 colours: one solid step
        {{0, 100}, {0, 100}, kGrey, kRed, {true, 4}, 100},                // palette display: full ramp
        {{0, 100}, {50, 60}, kGrey, kRed, {}, 10},                        // clipped: steps outside are skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.G.Left << "-" << c.G.Right << " clip " << c.C.Left << "-" << c.C.Right);
        std::vector<ColorSpan> out;
        ui::FillRamp(out, c.G, c.C, c.A, c.B, c.Display);
        // The number of steps is the smaller of the width and the largest channel difference, but
        // at least one. 100 pixels from (0, 0, 0) to (4, 2, 0) give 4 steps. In the clipped case
        // 100 one-pixel steps are formed, and the 10 between 50 and 60 are kept.
        ASSERT_EQ(out.size(), c.Steps);
        EXPECT_EQ(out.front().Left, c.C.Left);
        EXPECT_EQ(out.back().Right, c.C.Right);
        if (c.Steps == 1) {
            EXPECT_EQ(out.front().Color, c.A);
        }
    }

    // The last step ends exactly at the span's end, however the division falls.
    std::vector<ColorSpan> out;
    // The edges lie at i * 7 / 3, cut to 0, 2, 4 and 7, so the last step is a pixel wider and no
    // gap remains. The colours are 0, 1 and 2; the end colour 3 is not reached.
    ui::FillRamp(out, {0, 7}, {0, 7}, MakeRgb(0, 0, 0), MakeRgb(3, 0, 0));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], (ColorSpan{0, 2, MakeRgb(0, 0, 0)}));
    EXPECT_EQ(out[1], (ColorSpan{2, 4, MakeRgb(1, 0, 0)}));
    EXPECT_EQ(out[2], (ColorSpan{4, 7, MakeRgb(2, 0, 0)}));
}

TEST(ActivityBarModel, LabelFormatWithoutTextClearsTheTextBits) {
    CActivityBarModel bar;
    bar.SetLabelFormat("%d%%", 0x0100);
    EXPECT_TRUE(bar.HasStyle(0x0100));
    EXPECT_EQ(bar.GetText(), "%d%%");
    // With an empty text the style bits passed along are ignored and those set earlier are
    // cleared. GetText returns the format as given, without filling in the position.
    bar.SetLabelFormat("", 0x0300);
    EXPECT_EQ(bar.GetStyle() & CActivityBarModel::TextBits, 0u);
    EXPECT_EQ(bar.GetText(), "");
}
