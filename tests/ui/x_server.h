// The X server's own view of the windows, read over a connection of its own:
// the title a window manager shows for a window (_NET_WM_NAME) and the shown
// top-level windows of a process (_NET_WM_PID).
#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace mimozabs::uitest {

class XServer {
 public:
  XServer() : connection_(xcb_connect(nullptr, nullptr)) {}
  ~XServer() { xcb_disconnect(connection_); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Connected() const { return xcb_connection_has_error(connection_) == 0; }

  // The window's title as the window manager gets it; `window` is an X
  // window id (a widget's winId() on the X platform).
  QString Title(std::uint64_t window) const {
    return QString::fromUtf8(Property(static_cast<xcb_window_t>(window), Atom("_NET_WM_NAME"), Atom("UTF8_STRING")));
  }

  // The shown windows below the root that the process `pid` made.
  std::vector<std::uint32_t> ShownWindowsOf(std::int64_t pid) const {
    std::vector<std::uint32_t> found;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr);
    if (tree == nullptr) return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      const QByteArray owner = Property(children[i], Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
      if (owner.size() != 4) continue;
      std::uint32_t value = 0;
      std::memcpy(&value, owner.constData(), 4);
      if (value != pid) continue;
      xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
          connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
      if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE) found.push_back(children[i]);
      std::free(attributes);
    }
    std::free(tree);
    return found;
  }

 private:
  xcb_atom_t Atom(const char* name) const {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }

  QByteArray Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, 4096), nullptr);
    QByteArray value;
    if (reply != nullptr && reply->type == type) {
      value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                         xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return value;
  }

  xcb_connection_t* connection_;
};

}  // namespace mimozabs::uitest
