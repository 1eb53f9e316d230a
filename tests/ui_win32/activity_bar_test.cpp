// The activity bar as a real progress control: position requests through the
// band model, the option bits in the window style, and what a paint draws.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "ui/win32/activity_bar.h"

namespace {

constexpr COLORREF kGrey = RGB(192, 192, 192);
constexpr int kWidth = 200;
constexpr int kHeight = 20;

class ActivityBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        Parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(Parent, nullptr);
        Control = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 10, 10, kWidth, kHeight, Parent, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(Control, nullptr);
        ASSERT_TRUE(Bar.Attach(Control));
        // As the form sets it up for a job.
        const COLORREF colors[3] = {kGrey, RGB(200, 0, 0), kGrey};
        Bar.SetBackgroundColor(kGrey);
        Bar.SetBandColors(3, colors);
        Bar.ModifyStyle(0, ui::CActivityBarModel::BandStyle | ui::CActivityBarModel::StretchStyle, SWP_FRAMECHANGED);
        Bar.SetLabelFormat(nullptr, 0);
    }
    void TearDown() override {
        if (Parent != nullptr) DestroyWindow(Parent);
    }

    DWORD Style() const { return static_cast<DWORD>(GetWindowLongPtrA(Control, GWL_STYLE)); }

    // One row of what the control draws when asked to print its client area.
    std::vector<COLORREF> PrintRow() {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
        HGDIOBJ old = SelectObject(dc, bitmap);
        SendMessageA(Control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        RECT client;
        GetClientRect(Control, &client);
        std::vector<COLORREF> row;
        for (int x = 0; x < client.right; ++x) row.push_back(GetPixel(dc, x, client.bottom / 2));
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return row;
    }

    HWND Parent = nullptr;
    HWND Control = nullptr;
    CActivityBar Bar;
};

TEST_F(ActivityBarTest, StepsMoveTheBandAndTurnItMirroredAtTheEnd) {
    EXPECT_EQ(Style() & 0xE300u, 0xA000u);
    struct Step {
        int Position;
        int Tail;
        bool Mirrored;
    };
    // Heads 10 ... 140 (the position stays at 100 past the end), then 10 mirrored.
    const Step steps[] = {{10, 0, false},   {20, 0, false},   {30, 0, false},   {40, 0, false},    {50, 10, false},
                          {60, 20, false},  {70, 30, false},  {80, 40, false},  {90, 50, false},   {100, 60, false},
                          {100, 70, false}, {100, 80, false}, {100, 90, false}, {100, 100, false}, {10, 0, true}};
    for (const Step& s : steps) {
        SendMessageA(Control, PBM_STEPIT, 0, 0);
        EXPECT_EQ(SendMessageA(Control, PBM_GETPOS, 0, 0), s.Position);
        EXPECT_EQ(Bar.Model().BandTail, s.Tail);
        EXPECT_EQ((Style() & ui::CActivityBarModel::MirrorStyle) != 0, s.Mirrored);
    }
    PBRANGE range{};
    SendMessageA(Control, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
}

TEST_F(ActivityBarTest, PaintShowsOnlyTheBandOverTheBackground) {
    RECT client;
    GetClientRect(Control, &client);
    const int w = client.right;

    // Head 0, tail 0: background only.
    for (COLORREF c : PrintRow()) EXPECT_EQ(c, kGrey);

    // Head 100, tail 60: the last 40 % hold the grey-red-grey band.
    SendMessageA(Control, PBM_SETPOS, 100, 0);
    EXPECT_EQ(Bar.Model().BandTail, 60);
    std::vector<COLORREF> row = PrintRow();
    ASSERT_EQ(static_cast<int>(row.size()), w);
    for (int x = 0; x < w * 6 / 10; ++x) ASSERT_EQ(row[x], kGrey) << x;
    const COLORREF middle = row[w * 8 / 10];
    EXPECT_GE(GetRValue(middle), 195);
    EXPECT_LE(GetGValue(middle), 5);
    EXPECT_LE(GetBValue(middle), 5);

    // Turned round: a short band at the far end, mirrored.
    for (int i = 0; i < 5; ++i) SendMessageA(Control, PBM_STEPIT, 0, 0);
    ASSERT_TRUE(Style() & ui::CActivityBarModel::MirrorStyle);
    row = PrintRow();
    for (int x = 0; x < w * 9 / 10; ++x) ASSERT_EQ(row[x], kGrey) << x;
    EXPECT_NE(row[w * 95 / 100], kGrey);

    // No background erase: the paint covers every pixel.
    HDC dc = GetDC(Control);
    EXPECT_NE(SendMessageA(Control, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
    ReleaseDC(Control, dc);
}

TEST_F(ActivityBarTest, WithoutTheBandStyleItIsAPlainBar) {
    Bar.ModifyStyle(ui::CActivityBarModel::BandStyle, 0);
    SendMessageA(Control, PBM_SETPOS, 50, 0);
    EXPECT_EQ(SendMessageA(Control, PBM_GETPOS, 0, 0), 50);
    const std::vector<COLORREF> row = PrintRow();
    // The stretched gradient from the lower end to the position.
    EXPECT_NE(row[row.size() / 4], kGrey);
    EXPECT_EQ(row[row.size() * 3 / 4], kGrey);
}

}  // namespace
