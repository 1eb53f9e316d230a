/*
 * Subclasses a progress bar window so that a model, not the control, decides its position, style
 * bits and pixels. Attach ties the object to the window through a window property; WindowProc
 * finds it there and hands messages to HandleMessage, which passes what it does not answer itself
 * to the control's former procedure. The style bits live in both places: a change on the window
 * reaches the model through WM_STYLECHANGED, a change in the model goes back through
 * SyncStyleToWindow. A changed look only invalidates the window, and OnPaint draws it later from
 * the model's spans.
 */
#include "ui/win32/activity_bar.h"

#include <commctrl.h>

#include "ui/report_form.h"

namespace {

// The window style bits that mirror the model. Code that copies between the two masks with this,
// so that other bits such as WS_VISIBLE are left alone.
constexpr DWORD kModelStyleBits = ui::CActivityBarModel::BandStyle | ui::CActivityBarModel::MirrorStyle |
                                  ui::CActivityBarModel::StretchStyle | ui::CActivityBarModel::TextBits;

const char* const kInstanceProperty = "Casewright.ActivityBar";

// COLORREF and the model's colour share the layout 0x00BBGGRR.
ui::Rgb ToRgb(COLORREF c) { return static_cast<ui::Rgb>(c & 0x00FFFFFF); }
COLORREF ToColorRef(ui::Rgb c) { return static_cast<COLORREF>(c); }

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
    // ExtTextOut with an opaque rectangle fills without creating a brush.
    const COLORREF old = SetBkColor(dc, color);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void FillWithBrush(HDC dc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

}  // namespace

// The window can outlive this object, so its procedure and property must stop pointing here.
CActivityBar::~CActivityBar() { Detach(); }

bool CActivityBar::Attach(HWND control) {
    if (Hwnd != nullptr || control == nullptr) return false;
    Hwnd = control;
    // The property comes before the new procedure: WindowProc looks the object up in it and would
    // otherwise treat messages with DefWindowProcA.
    SetPropA(Hwnd, kInstanceProperty, this);
    BaseProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(Hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CActivityBar::WindowProc)));
    // The model starts from the control's range and style.
    PBRANGE range{};
    // Asked of the former procedure directly, because a message sent to the window would now be
    // answered from the model, which has no range from the control yet.
    CallWindowProcA(BaseProc, Hwnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    BarModel.SetRange(range.iLow, range.iHigh);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(Hwnd, GWL_STYLE));
    BarModel.ModifyStyle(kModelStyleBits, style & kModelStyleBits);
    return true;
}

void CActivityBar::Detach() {
    if (Hwnd == nullptr) return;
    // A handle whose window is already gone needs no restoring. During WM_NCDESTROY the window
    // still exists, so the property is removed there too.
    if (IsWindow(Hwnd)) {
        SetWindowLongPtrA(Hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BaseProc));
        RemovePropA(Hwnd, kInstanceProperty);
    }
    Hwnd = nullptr;
    BaseProc = nullptr;
}

void CActivityBar::SetBorder(bool on) {
    Border = on;
    if (Hwnd == nullptr) return;
    const LONG_PTR style = GetWindowLongPtrA(Hwnd, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrA(Hwnd, GWL_EXSTYLE);
    SetWindowLongPtrA(Hwnd, GWL_STYLE, on ? style | WS_BORDER : style & ~static_cast<LONG_PTR>(WS_BORDER));
    SetWindowLongPtrA(Hwnd, GWL_EXSTYLE,
                      exStyle & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE));
    // Windows applies changed border styles to the frame only when SWP_FRAMECHANGED makes it
    // recalculate the client area.
    SetWindowPos(Hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CActivityBar::DrawBorder(HDC dc) {
    RECT window;
    GetWindowRect(Hwnd, &window);
    // A window DC has its origin at the window's top left corner, so the screen rectangle is
    // reduced to its size.
    const RECT frame{0, 0, window.right - window.left, window.bottom - window.top};
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &frame, brush);
    DeleteObject(brush);
}

void CActivityBar::SetBackgroundColor(COLORREF color) {
    BarModel.BackgroundColor = ToRgb(color);
    if (Hwnd != nullptr) InvalidateRect(Hwnd, nullptr, FALSE);
}

void CActivityBar::SetBandColors(int count, const COLORREF* colors) {
    std::vector<ui::Rgb> list;
    for (int i = 0; i < count; ++i) list.push_back(ToRgb(colors[i]));
    BarModel.SetBandColors(list);
    if (Hwnd != nullptr) InvalidateRect(Hwnd, nullptr, FALSE);
}

void CActivityBar::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    if (Hwnd == nullptr) {
        // Without a window only the model's own bits can be kept; the other bits and the flags
        // have no effect.
        BarModel.ModifyStyle(remove & kModelStyleBits, add & kModelStyleBits);
        return;
    }
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(Hwnd, GWL_STYLE));
    // Removal comes first, so a bit named in both remove and add ends up set.
    const DWORD updated = (style & ~remove) | add;
    if (updated != style) SetWindowLongPtrA(Hwnd, GWL_STYLE, static_cast<LONG_PTR>(updated));
    // WM_STYLECHANGED has brought the model up to date.
    if (flags != 0)
        SetWindowPos(Hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    InvalidateRect(Hwnd, nullptr, FALSE);
}

void CActivityBar::SetLabelFormat(const char* format, DWORD flags) {
    BarModel.SetLabelFormat(format != nullptr ? format : "", flags);
    if (Hwnd != nullptr) {
        SyncStyleToWindow();
        // The control's window text is kept equal to the text the model made from the format.
        CallWindowProcA(BaseProc, Hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(BarModel.GetText().c_str()));
        InvalidateRect(Hwnd, nullptr, FALSE);
    }
}

void CActivityBar::SetUpForReport() {
    // The model is set up first, then the window is made to match: style, frame, text and finally
    // the repaint.
    ui::SetUpReportBar(BarModel);
    if (Hwnd == nullptr) return;
    SyncStyleToWindow();
    SetWindowPos(Hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    CallWindowProcA(BaseProc, Hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(BarModel.GetText().c_str()));
    InvalidateRect(Hwnd, nullptr, FALSE);
}

void CActivityBar::StepIt() {
    // Sent as a message so that a step from here takes the same path through HandleMessage as one
    // sent by other code.
    if (Hwnd != nullptr) SendMessageA(Hwnd, PBM_STEPIT, 0, 0);
}

void CActivityBar::SyncStyleToWindow() {
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(Hwnd, GWL_STYLE));
    const DWORD updated = (style & ~kModelStyleBits) | (BarModel.GetStyle() & kModelStyleBits);
    // This write triggers WM_STYLECHANGED, which sets the same bits in the model again; that
    // handler never writes to the window, so the exchange ends there.
    if (updated != style) SetWindowLongPtrA(Hwnd, GWL_STYLE, static_cast<LONG_PTR>(updated));
}

void CActivityBar::AfterMove(int previous, bool repaintAll) {
    SyncStyleToWindow();
    // No background erase is asked for, since the paint covers the whole client area.
    if (repaintAll || previous != BarModel.GetPos()) InvalidateRect(Hwnd, nullptr, FALSE);
}

void CActivityBar::Draw(HDC dc, const RECT& client) {
    const int width = client.right - client.left;
    ui::DisplayTraits display;
    // On a palette device a solid brush can be dithered, while a background colour is mapped to
    // the nearest solid one; hence the two ways of filling below.
    display.PaletteBased = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
    // Colour depth is bits times planes: a display with 1 bit per pixel on 4 planes counts as 4.
    display.BitsPerPixel = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    for (const ui::ColorSpan& span : BarModel.Paint(width, display)) {
        const RECT rect{client.left + span.Left, client.top, client.left + span.Right, client.bottom};
        if (display.PaletteBased)
            FillWithBrush(dc, rect, ToColorRef(span.Color));
        else
            FillSolid(dc, rect, ToColorRef(span.Color));
    }
}

void CActivityBar::OnPaint() {
    PAINTSTRUCT ps;
    HDC screen = BeginPaint(Hwnd, &ps);
    RECT client;
    GetClientRect(Hwnd, &client);
    const RECT box = ps.rcPaint;
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    if (width > 0 && height > 0) {
        // Compose the update region's bounding box off screen, then copy it
        // with one block transfer.
        HDC memory = CreateCompatibleDC(screen);
        // Made compatible with the screen DC, because a new memory DC holds a monochrome bitmap
        // and would give another one.
        HBITMAP bitmap = memory != nullptr ? CreateCompatibleBitmap(screen, width, height) : nullptr;
        if (bitmap != nullptr) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            // Draw works in client coordinates, but the bitmap covers only the box. With box.left
            // at 20, client column 20 lands in bitmap column 0.
            SetWindowOrgEx(memory, box.left, box.top, nullptr);
            Draw(memory, client);
            // The origin goes back to zero so that the copy's source position 0, 0 means the
            // bitmap's first pixel.
            SetWindowOrgEx(memory, 0, 0, nullptr);
            BitBlt(screen, box.left, box.top, width, height, memory, 0, 0, SRCCOPY);
            // A bitmap must not be deleted while it is selected into a DC, so the old one goes
            // back first.
            SelectObject(memory, old);
            DeleteObject(bitmap);
        } else {
            // When no bitmap can be had, the bar is drawn straight to the screen.
            Draw(screen, client);
        }
        if (memory != nullptr) DeleteDC(memory);
    }
    EndPaint(Hwnd, &ps);
}

LRESULT CALLBACK CActivityBar::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<CActivityBar*>(GetPropA(hwnd, kInstanceProperty));
    if (self == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Saved first because Detach clears BaseProc, and the control must still get this last
        // message.
        WNDPROC base = self->BaseProc;
        self->Detach();
        return CallWindowProcA(base, hwnd, message, wParam, lParam);
    }
    return self->HandleMessage(message, wParam, lParam);
}

LRESULT CActivityBar::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    bool repaintAll = false;
    int previous = 0;
    switch (message) {
    case PBM_STEPIT:
        previous = BarModel.StepIt(&repaintAll);
        AfterMove(previous, repaintAll);
        return previous;
    case PBM_SETPOS:
        // Position messages end at the model and are not passed on, so the control's own position
        // does not follow.
        previous = BarModel.SetPos(static_cast<int>(wParam), &repaintAll);
        AfterMove(previous, repaintAll);
        return previous;
    case PBM_DELTAPOS:
        previous = BarModel.DeltaPos(static_cast<int>(wParam), &repaintAll);
        AfterMove(previous, repaintAll);
        return previous;
    case PBM_GETPOS:
        return BarModel.GetPos();
    case PBM_SETSTEP: {
        const int old = BarModel.StepSize;
        BarModel.StepSize = static_cast<int>(wParam);
        return old;
    }
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        // Taken before the range changes. The lower limit is in the low word and the upper in the
        // high word: 0 to 100 gives 100 * 65536 = 6553600.
        const LRESULT old = MAKELRESULT(BarModel.GetLower(), BarModel.GetUpper());
        if (message == PBM_SETRANGE)
            BarModel.SetRange(LOWORD(lParam), HIWORD(lParam));
        else
            BarModel.SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
        // The control's own range follows the model's, so a later Attach to this window reads the
        // current limits.
        CallWindowProcA(BaseProc, Hwnd, message, wParam, lParam);
        InvalidateRect(Hwnd, nullptr, FALSE);
        return old;
    }
    case PBM_GETRANGE: {
        auto* range = reinterpret_cast<PBRANGE*>(lParam);
        if (range != nullptr) {
            range->iLow = BarModel.GetLower();
            range->iHigh = BarModel.GetUpper();
        }
        // The return value carries one limit, chosen by wParam: nonzero asks for the lower. Both
        // go into the structure when one is given.
        return wParam ? BarModel.GetLower() : BarModel.GetUpper();
    }
    case WM_STYLECHANGED:
        if (wParam == static_cast<WPARAM>(GWL_STYLE)) {
            const auto* change = reinterpret_cast<const STYLESTRUCT*>(lParam);
            // All mirrored bits are cleared and then taken from the new style, so bits that were
            // switched off also leave the model.
            BarModel.ModifyStyle(kModelStyleBits, change->styleNew & kModelStyleBits);
        }
        break;
    case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_NCPAINT:
        // Without the flat border the former procedure draws the frame.
        if (!Border) break;
        if (HDC dc = GetWindowDC(Hwnd)) {
            DrawBorder(dc);
            ReleaseDC(Hwnd, dc);
        }
        return 0;
    case WM_PRINT: {
        // The whole control drawn into a device context: border, then client.
        HDC dc = reinterpret_cast<HDC>(wParam);
        const int inset = Border ? 1 : 0;
        if (Border && (lParam & PRF_NONCLIENT)) DrawBorder(dc);
        if (lParam & PRF_CLIENT) {
            RECT client;
            GetClientRect(Hwnd, &client);
            POINT old;
            // The DC starts at the window's corner, so the client drawing is shifted past the
            // border: with one, client pixel 0, 0 lands on 1, 1. The old origin is restored for
            // the caller.
            OffsetViewportOrgEx(dc, inset, inset, &old);
            Draw(dc, client);
            SetViewportOrgEx(dc, old.x, old.y, nullptr);
        }
        return 0;
    }
    case WM_PRINTCLIENT: {
        // Printing draws directly, without the off-screen bitmap.
        RECT client;
        GetClientRect(Hwnd, &client);
        Draw(reinterpret_cast<HDC>(wParam), client);
        return 0;
    }
    default:
        break;
    }
    return CallWindowProcA(BaseProc, Hwnd, message, wParam, lParam);
}
