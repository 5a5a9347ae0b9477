// screenshot [--window-of PID] <file.png | ->: saves the X display named by DISPLAY as a
// PNG image; "-" writes it to standard output. With --window-of, only the largest visible window
// of that process (by its _NET_WM_PID), read from the window itself: on a desktop whose
// compositor keeps each window's picture (and under XWayland) it shows the window even where
// other windows cover it.
#include <QFile>
#include <QImage>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T *value)
{
    return Reply<T>(value, &std::free);
}

int fail(const char *message)
{
    std::fprintf(stderr, "screenshot: %s\n", message);
    return 1;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    auto answer = reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr));
    if (!answer)
        return XCB_ATOM_NONE;
    return answer->atom;
}

bool viewable(xcb_connection_t *connection, xcb_window_t window)
{
    auto attributes = reply(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool ownedBy(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t pidAtom, uint32_t pid)
{
    auto property = reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    return property && property->format == 32 &&
           xcb_get_property_value_length(property.get()) == 4 &&
           *static_cast<uint32_t *>(xcb_get_property_value(property.get())) == pid;
}

// The largest viewable window below the root that carries the process id; 0 when there is none.
// A window manager's frame is not the client's, so the whole tree is searched.
xcb_window_t windowOf(xcb_connection_t *connection, xcb_window_t root, uint32_t pid)
{
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    if (pidAtom == XCB_ATOM_NONE)
        return 0;
    xcb_window_t found = 0;
    uint32_t foundArea = 0;
    std::vector<xcb_window_t> pending{root};
    while (!pending.empty()) {
        const xcb_window_t parent = pending.back();
        pending.pop_back();
        auto tree =
            reply(xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr));
        if (!tree)
            continue;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t child = children[i];
            if (!viewable(connection, child))
                continue;
            pending.push_back(child);
            if (!ownedBy(connection, child, pidAtom, pid))
                continue;
            auto geometry = reply(
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, child), nullptr));
            const uint32_t area = geometry ? uint32_t(geometry->width) * geometry->height : 0;
            if (area > foundArea) {
                found = child;
                foundArea = area;
            }
        }
    }
    return found;
}

const xcb_visualtype_t *visualType(const xcb_screen_t *screen, xcb_visualid_t id)
{
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == id)
                return visuals.data;
        }
    }
    return nullptr;
}

int bitsPerPixel(const xcb_setup_t *setup, uint8_t depth)
{
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats)) {
        if (formats.data->depth == depth)
            return formats.data->bits_per_pixel;
    }
    return 0;
}

// The part of the window that lies on the screen, read as true-colour pixels of 32 bits.
QImage grab(xcb_connection_t *connection, const xcb_screen_t *screen, xcb_window_t window,
            const char **error)
{
    auto geometry =
        reply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    auto origin = reply(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), nullptr));
    if (!geometry || !origin) {
        *error = "the window went away";
        return {};
    }
    const int left = std::max(0, -int(origin->dst_x));
    const int top = std::max(0, -int(origin->dst_y));
    const int right = std::min(int(geometry->width), screen->width_in_pixels - origin->dst_x);
    const int bottom = std::min(int(geometry->height), screen->height_in_pixels - origin->dst_y);
    if (right <= left || bottom <= top) {
        *error = "the window is off the screen";
        return {};
    }
    auto image =
        reply(xcb_get_image_reply(connection,
                                  xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, left,
                                                top, right - left, bottom - top, ~0u),
                                  nullptr));
    if (!image) {
        *error = "the display gave no picture of the window";
        return {};
    }
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_visualtype_t *visual =
        visualType(screen, image->visual ? image->visual : screen->root_visual);
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xff0000 ||
        visual->green_mask != 0xff00 || visual->blue_mask != 0xff ||
        bitsPerPixel(setup, image->depth) != 32 ||
        setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        *error = "the display's pixel format is not 32-bit true colour";
        return {};
    }
    const int width = right - left;
    const int height = bottom - top;
    if (xcb_get_image_data_length(image.get()) < width * height * 4) {
        *error = "the display gave a short picture";
        return {};
    }
    return QImage(xcb_get_image_data(image.get()), width, height, width * 4, QImage::Format_RGB32)
        .copy();
}

} // namespace

int main(int argc, char *argv[])
{
    uint32_t pid = 0;
    if (argc == 4 && std::strcmp(argv[1], "--window-of") == 0)
        pid = uint32_t(std::strtoul(argv[2], nullptr, 10));
    if (!(argc == 2 || (argc == 4 && pid > 0))) {
        std::fprintf(stderr, "usage: screenshot [--window-of PID] <file.png | ->\n");
        return 2;
    }
    const char *file = argv[argc - 1];

    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return fail("cannot open the X display named by DISPLAY");
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t *screen = screens.data;

    xcb_window_t window = screen->root;
    if (pid > 0) {
        window = windowOf(connection, screen->root, pid);
        if (window == 0) {
            xcb_disconnect(connection);
            return fail("the process has no visible window on the display");
        }
    }
    const char *error = nullptr;
    const QImage picture = grab(connection, screen, window, &error);
    xcb_disconnect(connection);
    if (picture.isNull())
        return fail(error);

    QFile out;
    bool opened = false;
    if (std::strcmp(file, "-") == 0) {
        opened = out.open(stdout, QIODevice::WriteOnly);
    } else {
        out.setFileName(QString::fromLocal8Bit(file));
        opened = out.open(QIODevice::WriteOnly);
    }
    if (!opened || !picture.save(&out, "PNG"))
        return fail("cannot write the picture");
    return 0;
}
