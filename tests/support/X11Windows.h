#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The display's windows as a test sees them from outside: what they are called, where they sit
// on the screen, whose child they are and whether they show.
namespace X11Windows {

struct Window {
    ::Window id = 0;
    ::Window parent = 0;
    QString name;     // WM_NAME
    QString resClass; // WM_CLASS class part
    QString resName;  // WM_CLASS instance part
    QRect screenRect;
    bool viewable = false;
    bool overrideRedirect = false;
    bool topLevel = false; // a child of the root window
};

inline std::vector<Window> all(Display* display) {
    std::vector<Window> result;
    const ::Window root = DefaultRootWindow(display);
    std::function<void(::Window)> walk = [&](::Window parent) {
        ::Window rootReturn = 0;
        ::Window parentReturn = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count) == 0) {
            return;
        }
        for (unsigned int i = 0; i < count; ++i) {
            Window w;
            w.id = children[i];
            w.parent = parent;
            w.topLevel = parent == root;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, w.id, &attributes) != 0) {
                w.viewable = attributes.map_state == IsViewable;
                w.overrideRedirect = attributes.override_redirect != 0;
                int x = 0;
                int y = 0;
                ::Window child = 0;
                XTranslateCoordinates(display, w.id, root, 0, 0, &x, &y, &child);
                w.screenRect = QRect(x, y, attributes.width, attributes.height);
            }
            char* name = nullptr;
            if (XFetchName(display, w.id, &name) != 0 && name != nullptr) {
                w.name = QString::fromUtf8(name);
                XFree(name);
            }
            XClassHint hint{nullptr, nullptr};
            if (XGetClassHint(display, w.id, &hint) != 0) {
                w.resName = QString::fromUtf8(hint.res_name);
                w.resClass = QString::fromUtf8(hint.res_class);
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            result.push_back(w);
            walk(w.id);
        }
        if (children != nullptr) {
            XFree(children);
        }
    };
    walk(root);
    return result;
}

inline bool selectionOwned(Display* display, const char* selection) {
    return XGetSelectionOwner(display, XInternAtom(display, selection, False)) != None;
}

} // namespace X11Windows
