/*
 * Drives the X display for tests through Xlib and its XTest extension, whose functions are looked
 * up by name at run time rather than linked. One lazily built X11 object holds the library
 * handles, the resolved function pointers and a single display connection. Every public function
 * fetches it through x() and returns its failure value when no connection was opened. Pointer
 * moves and clicks are injected and then flushed with XSync; capture reads pixels from the root
 * window, fingerprint hashes a capture, and isWindowShowing looks for a mapped top-level window by
 * title.
 */
#include "support/ScreenInput.h"

#include <dlfcn.h>

// The framework's headers come first: the X headers define macros (None, Bool, Status) that would clash.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zarvo::test::screen
{
namespace
{
// The X library and its test extension, loaded at run time as the framework loads the X library, and one
// connection of their own to the display.
struct X11
{
    X11()
    {
        // RTLD_GLOBAL makes libX11's symbols available when resolving libraries loaded later, such
        // as libXtst.
        x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        xtst = ::dlopen ("libXtst.so.6", RTLD_LAZY);
        if (x11 == nullptr || xtst == nullptr)
            return;

        openDisplay = reinterpret_cast<decltype (openDisplay)> (::dlsym (x11, "XOpenDisplay"));
        defaultRoot = reinterpret_cast<decltype (defaultRoot)> (::dlsym (x11, "XDefaultRootWindow"));
        getImage = reinterpret_cast<decltype (getImage)> (::dlsym (x11, "XGetImage"));
        sync = reinterpret_cast<decltype (sync)> (::dlsym (x11, "XSync"));
        fakeMotion = reinterpret_cast<decltype (fakeMotion)> (::dlsym (xtst, "XTestFakeMotionEvent"));
        fakeButton = reinterpret_cast<decltype (fakeButton)> (::dlsym (xtst, "XTestFakeButtonEvent"));
        queryTree = reinterpret_cast<decltype (queryTree)> (::dlsym (x11, "XQueryTree"));
        getAttributes = reinterpret_cast<decltype (getAttributes)> (::dlsym (x11, "XGetWindowAttributes"));
        getName = reinterpret_cast<decltype (getName)> (::dlsym (x11, "XGetWMName"));
        release = reinterpret_cast<decltype (release)> (::dlsym (x11, "XFree"));
        // The display is opened only when all ten symbols resolved; otherwise `display` stays
        // null, the one condition every public function checks. Passing null to XOpenDisplay
        // selects the display named by the DISPLAY environment variable.
        if (openDisplay != nullptr && defaultRoot != nullptr && getImage != nullptr && sync != nullptr
            && fakeMotion != nullptr && fakeButton != nullptr && queryTree != nullptr && getAttributes != nullptr
            && getName != nullptr && release != nullptr)
            display = openDisplay (nullptr);
    }

    void* x11 = nullptr;
    void* xtst = nullptr;
    Display* display = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    Window (*defaultRoot) (Display*) = nullptr;
    XImage* (*getImage) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    int (*sync) (Display*, int) = nullptr;
    int (*fakeMotion) (Display*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton) (Display*, unsigned int, int, unsigned long) = nullptr;
    int (*queryTree) (Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*getAttributes) (Display*, Window, XWindowAttributes*) = nullptr;
    int (*getName) (Display*, Window, XTextProperty*) = nullptr;
    int (*release) (void*) = nullptr;
};

X11& x()
{
    // The libraries load and the connection opens on first use, once; later calls share the
    // connection.
    static X11 instance;
    return instance;
}
} // namespace

bool moveTo (juce::Point<int> point)
{
    auto& lib = x();
    if (lib.display == nullptr)
        return false;
    // Screen -1 targets the current screen, and CurrentTime (0) asks for no delay. XSync waits
    // until the server has handled the event, so the pointer has moved before this returns.
    lib.fakeMotion (lib.display, -1, point.x, point.y, CurrentTime);
    lib.sync (lib.display, 0);
    return true;
}

bool click()
{
    auto& lib = x();
    if (lib.display == nullptr)
        return false;
    // Both the press (1) and the release (0) are queued before the single sync.
    lib.fakeButton (lib.display, Button1, 1, CurrentTime);
    lib.fakeButton (lib.display, Button1, 0, CurrentTime);
    lib.sync (lib.display, 0);
    return true;
}

juce::Image capture (juce::Rectangle<int> area)
{
    auto& lib = x();
    if (lib.display == nullptr || area.isEmpty())
        return {};

    auto* image = lib.getImage (lib.display, lib.defaultRoot (lib.display), area.getX(), area.getY(),
                                (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    // A failed read, no display or an empty area all give a default (null) image.
    if (image == nullptr)
        return {};

    // A true-colour screen of 24 or 32 bits keeps a pixel in 32 bits, blue in the lowest byte.
    juce::Image picture;
    // Depths other than 32 bits per pixel leave `picture` null.
    if (image->bits_per_pixel == 32)
    {
        picture = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < image->height; ++y)
        {
            // Rows are addressed with bytes_per_line because X may pad each row past width * 4
            // bytes.
            const auto* row = reinterpret_cast<const juce::uint32*> (image->data + (size_t) y * (size_t) image->bytes_per_line);
            for (int x = 0; x < image->width; ++x)
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint32) (row[x] | 0xff000000u)));
        }
    }
    // XDestroyImage is a macro that calls the image's own destroy function, so it needs no dlsym
    // lookup.
    XDestroyImage (image);
    return picture;
}

juce::uint64 fingerprint (juce::Rectangle<int> area)
{
    const auto picture = capture (area);
    // An unreadable area yields 0, which is also the failure value the header names.
    if (! picture.isValid())
        return 0;

    // FNV-1a over the pixels.
    juce::uint64 hash = 14695981039346656037ull;
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* row = pixels.getLinePointer (y);
        // Only the bytes of each row's pixels are hashed, never any padding past them, so the same
        // screen contents always give the same value.
        for (int i = 0; i < pixels.width * pixels.pixelStride; ++i)
            hash = (hash ^ row[i]) * 1099511628211ull;
    }
    return hash;
}

bool isWindowShowing (const juce::String& title)
{
    auto& lib = x();
    if (lib.display == nullptr)
        return false;
    // The sync makes the server finish earlier requests, such as a window being mapped, before the
    // tree is queried.
    lib.sync (lib.display, 0);

    // Without a window manager a program's top-level windows are the root window's children.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (lib.queryTree (lib.display, lib.defaultRoot (lib.display), &root, &parent, &children, &count) == 0)
        return false;

    bool found = false;
    for (unsigned int i = 0; i < count && ! found; ++i)
    {
        XWindowAttributes attributes {};
        // Windows whose attributes cannot be read, and windows that are not viewable, are skipped.
        if (lib.getAttributes (lib.display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        XTextProperty name {};
        if (lib.getName (lib.display, children[i], &name) != 0 && name.value != nullptr)
        {
            // The title must match exactly; nitems is taken as the byte length of the UTF-8 text.
            found = juce::String::fromUTF8 (reinterpret_cast<const char*> (name.value), (int) name.nitems) == title;
            lib.release (name.value);
        }
    }
    // The loop stops at the first match, but the child list is still released here.
    if (children != nullptr)
        lib.release (children);
    return found;
}

} // namespace zarvo::test::screen
