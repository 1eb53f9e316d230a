/*
 * Reads the keyboard's lock lamps through the X keyboard extension. The Impl constructor looks up
 * the lamps' numbers once and keeps the display if it finds at least one; Query then fetches the
 * lamp bits in one request and picks these out. On another platform, or built without CW_HAVE_X11,
 * the states are unavailable and read as off.
 */
#include "ui/qt/lock_indicators.h"

#include <QGuiApplication>

#ifdef CW_HAVE_X11
#include <QtGui/qguiapplication_platform.h>
// After the Qt headers: Xlib defines macros that clash with Qt's names.
#include <X11/XKBlib.h>
#endif

struct CLockIndicators::Impl {
#ifdef CW_HAVE_X11
    Display* XDisplay = nullptr;
    int CapsIndex = -1;
    int NumIndex = -1;
    int ScrollIndex = -1;

    Impl() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 == nullptr || x11->display() == nullptr) return;
        Display* display = x11->display();
        int major = XkbMajorVersion, minor = XkbMinorVersion;
        int opcode = 0, event = 0, error = 0;
        if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) return;
        CapsIndex = IndexOf(display, "Caps Lock");
        NumIndex = IndexOf(display, "Num Lock");
        ScrollIndex = IndexOf(display, "Scroll Lock");
        if (CapsIndex >= 0 || NumIndex >= 0 || ScrollIndex >= 0) XDisplay = display;
    }

    static int IndexOf(Display* display, const char* name) {
        // True means look up without creating: a name the server does not know gives 0, and that
        // lamp counts as missing.
        const Atom atom = XInternAtom(display, name, True);
        if (atom == 0) return -1;
        int index = -1;
        Bool on = False, real = False;
        XkbIndicatorMapRec map{};
        if (!XkbGetNamedIndicator(display, atom, &index, &on, &map, &real)) return -1;
        // The lamp states come as a 32-bit mask; an index beyond 31 would make the shift in Query
        // undefined.
        return index >= 0 && index < 32 ? index : -1;
    }

    bool IsAvailable() const { return XDisplay != nullptr; }

    State Query() const {
        State s;
        if (XDisplay == nullptr) return s;
        unsigned int bits = 0;
        if (XkbGetIndicatorState(XDisplay, XkbUseCoreKbd, &bits) != Success) return s;
        // With CapsIndex 0 and NumIndex 1, a bits value of 2 means Num on and Caps off. A missing
        // lamp, index -1, reads as off.
        auto on = [bits](int index) { return index >= 0 && (bits & (1u << index)) != 0; };
        s.Caps = on(CapsIndex);
        s.Num = on(NumIndex);
        s.Scroll = on(ScrollIndex);
        return s;
    }
#else
    bool IsAvailable() const { return false; }
    State Query() const { return State(); }
#endif
};

CLockIndicators::CLockIndicators() : impl_(std::make_unique<Impl>()) {}
CLockIndicators::~CLockIndicators() = default;
bool CLockIndicators::IsAvailable() const { return impl_->IsAvailable(); }
CLockIndicators::State CLockIndicators::Query() const { return impl_->Query(); }
