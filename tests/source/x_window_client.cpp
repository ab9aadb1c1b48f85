#include "tests/source/x_window_client.h"

#include <X11/Xlib.h>  // XStringToKeysym only: the key names' table
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply: a reply looked for without blocking
#include <xcb/xproto.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "platform/window/x_connection.h"
#include "tests/support/child_process.h"

namespace oxel::test {
namespace {

using clock = std::chrono::steady_clock;

// The longest the client waits for the display's answer to its connection,
// a reply or an event: far more than a loaded virtual server takes.
constexpr std::chrono::seconds answer_bound{20};

// A drag takes a hand its time: each move of the pointer while a button is
// down, and the release after such moves, comes this long after the step
// before, so that the program draws frames during the drag as it does for a
// user's. Sent back to back, press, moves and release reached the program in
// one turn of its loop, and a view that follows the pointer frame by frame
// saw no drag at all.
constexpr std::chrono::milliseconds drag_step_hold{50};

std::string bound_text() { return std::to_string(answer_bound.count()) + " s"; }

// The part of the image's pixel value a channel mask selects, scaled to 8 bits.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  std::uint32_t value = (pixel & mask) >> shift;
  std::uint32_t top = mask >> shift;
  while (top > 0xff) {
    value >>= 1;
    top >>= 1;
  }
  return static_cast<std::uint8_t>(top == 0xff ? value : value * 255 / (top == 0 ? 1 : top));
}

}  // namespace

// The connection and what the client learnt of the server.
struct x_window_client::connection {
  xcb_connection_t* c = nullptr;
  std::string display;
  const xcb_setup_t* setup = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_window_t probe = 0;  // a window of this client's, whose property changes give the server's time
  std::map<std::string, xcb_atom_t> atoms;
  xcb_keycode_t min_keycode = 0;
  int keysyms_per_keycode = 0;
  std::vector<xcb_keysym_t> keysyms;
  bool button_down = false;  // pressed through send_pointer and not released
  bool dragged = false;      // moved since that press

  ~connection() {
    if (c != nullptr) xcb_disconnect(c);
  }

  // Fails the case: the request, the display, why, and what the program
  // copies wrote last.
  [[noreturn]] void fail(const char* request, const std::string& why) const {
    throw x_wait_error("x_window_client: " + std::string(request) + " on display " + display + ": " + why +
                       last_output_of_live_children());
  }

  // Waits (bounded) until the connection has something to read.
  void wait_readable(clock::time_point deadline, const char* request) const {
    if (xcb_connection_has_error(c) != 0) fail(request, "the connection to the server broke");
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) fail(request, "no answer in " + bound_text());
    pollfd polled{xcb_get_file_descriptor(c), POLLIN, 0};
    ::poll(&polled, 1, static_cast<int>(left));
  }

  // The reply to the request of `sequence` (the caller frees it); null when
  // the server answered with an error (a window that went, say).
  void* reply(unsigned sequence, const char* request) const {
    if (xcb_flush(c) <= 0) fail(request, "the connection to the server broke");
    const auto deadline = clock::now() + answer_bound;
    for (;;) {
      void* answer = nullptr;
      xcb_generic_error_t* error = nullptr;
      if (xcb_poll_for_reply(c, sequence, &answer, &error) != 0) {
        std::free(error);
        if (answer == nullptr && xcb_connection_has_error(c) != 0)
          fail(request, "the connection to the server broke");
        return answer;
      }
      wait_readable(deadline, request);
    }
  }

  // A round trip: every request sent before has been taken by the server
  // once it returns (what XSync does).
  void sync(const char* after) const {
    std::free(reply(xcb_get_input_focus(c).sequence, after));
    // The errors of requests that have no reply (a window that went) come as
    // events: none matters here.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) std::free(event);
  }

  xcb_atom_t atom(const std::string& name) {
    if (const auto found = atoms.find(name); found != atoms.end()) return found->second;
    const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
    auto* answer = static_cast<xcb_intern_atom_reply_t*>(reply(cookie.sequence, "InternAtom"));
    const xcb_atom_t value = answer != nullptr ? answer->atom : 0;
    std::free(answer);
    return atoms[name] = value;
  }

  // The X server's time now, as it stamps the events it makes: a zero-length
  // append to a property of the client's own window makes the server report
  // the change with its time.
  xcb_timestamp_t server_time() {
    if (probe == 0) {
      probe = xcb_generate_id(c);
      const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_change_property(c, XCB_PROP_MODE_APPEND, probe, atom("OXEL_TEST_SERVER_TIME"), XCB_ATOM_STRING, 8, 0,
                        nullptr);
    if (xcb_flush(c) <= 0) fail("ChangeProperty", "the connection to the server broke");
    const auto deadline = clock::now() + answer_bound;
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        const bool ours = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                          reinterpret_cast<xcb_property_notify_event_t*>(event)->window == probe;
        const xcb_timestamp_t time = ours ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
        std::free(event);
        if (ours) return time;
      }
      wait_readable(deadline, "the PropertyNotify event of the server's time");
    }
  }

  xcb_keycode_t keycode(const std::string& name) {
    if (keysyms.empty()) {
      min_keycode = setup->min_keycode;
      const auto cookie = xcb_get_keyboard_mapping(c, min_keycode, static_cast<std::uint8_t>(setup->max_keycode - min_keycode + 1));
      auto* map = static_cast<xcb_get_keyboard_mapping_reply_t*>(reply(cookie.sequence, "GetKeyboardMapping"));
      if (map == nullptr) return 0;
      keysyms_per_keycode = map->keysyms_per_keycode;
      const xcb_keysym_t* all = xcb_get_keyboard_mapping_keysyms(map);
      keysyms.assign(all, all + xcb_get_keyboard_mapping_keysyms_length(map));
      std::free(map);
    }
    const xcb_keysym_t wanted = static_cast<xcb_keysym_t>(XStringToKeysym(name.c_str()));
    if (wanted == 0 || keysyms_per_keycode == 0) return 0;
    // The first column first, as the X library looks a key up.
    const std::size_t codes = keysyms.size() / static_cast<std::size_t>(keysyms_per_keycode);
    for (int column = 0; column < keysyms_per_keycode; ++column)
      for (std::size_t code = 0; code < codes; ++code)
        if (keysyms[code * static_cast<std::size_t>(keysyms_per_keycode) + static_cast<std::size_t>(column)] == wanted)
          return static_cast<xcb_keycode_t>(min_keycode + code);
    return 0;
  }

  // One key or button event sent to the window, stamped with `time`.
  void send_input(xcb_window_t window, std::uint8_t type, std::uint8_t detail, xcb_timestamp_t time,
                  std::uint16_t state, int x, int y) {
    xcb_key_press_event_t e{};  // the button events have the same layout
    e.response_type = type;
    e.detail = detail;
    e.time = time;
    e.root = screen->root;
    e.event = window;
    e.event_x = static_cast<std::int16_t>(x);
    e.event_y = static_cast<std::int16_t>(y);
    e.state = state;
    e.same_screen = 1;
    std::uint32_t mask = 0;
    switch (type) {
      case XCB_KEY_PRESS: mask = XCB_EVENT_MASK_KEY_PRESS; break;
      case XCB_KEY_RELEASE: mask = XCB_EVENT_MASK_KEY_RELEASE; break;
      case XCB_BUTTON_PRESS: mask = XCB_EVENT_MASK_BUTTON_PRESS; break;
      default: mask = XCB_EVENT_MASK_BUTTON_RELEASE; break;
    }
    char bytes[32] = {};
    static_assert(sizeof e <= sizeof bytes);
    std::memcpy(bytes, &e, sizeof e);
    xcb_send_event(c, 1, window, mask, bytes);
  }

  // A key event with the modifier `state`, stamped like a typed key. Sent
  // with no time every key had the same one, and a toolkit that sees a
  // release and a later press of one key at the same time takes them for
  // auto-repeat and drops the release: a modifier then stayed down for the
  // keys the program read after it.
  void send_key(xcb_window_t window, const std::string& name, bool press, std::uint16_t state) {
    send_input(window, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(name), server_time(), state, 0, 0);
  }

  void warp(xcb_window_t window, int x, int y) {
    xcb_warp_pointer(c, XCB_NONE, window, 0, 0, 0, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  }

  // A left click's press and release at one moment of the server's clock.
  void send_click(xcb_window_t window, int x, int y, xcb_timestamp_t time) {
    send_input(window, XCB_BUTTON_PRESS, 1, time, 0, x, y);
    send_input(window, XCB_BUTTON_RELEASE, 1, time, XCB_BUTTON_MASK_1, x, y);
  }
};

x_window_client::x_window_client() {
  platform::window::x_connection opened =
      platform::window::open_x_connection("", std::chrono::duration_cast<std::chrono::milliseconds>(answer_bound));
  if (opened.connection == nullptr) {
    open_error_ = opened.error;
    // No display at all leaves the client closed (the test says so); a
    // display that is named and does not answer fails the case at once.
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0')
      throw x_wait_error("x_window_client: connecting: " + opened.error + last_output_of_live_children());
    return;
  }
  connection_ = std::make_unique<connection>();
  connection_->c = opened.connection;
  connection_->display = opened.display;
  connection_->setup = xcb_get_setup(opened.connection);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(connection_->setup);
  for (int i = 0; i < opened.screen && screens.rem > 1; ++i) xcb_screen_next(&screens);
  connection_->screen = screens.data;
}

x_window_client::~x_window_client() = default;

bool x_window_client::is_open() const { return connection_ != nullptr; }

unsigned long x_window_client::find_window(pid_t pid, const std::string& title) {
  if (!connection_) return 0;
  connection& x = *connection_;
  auto* tree = static_cast<xcb_query_tree_reply_t*>(x.reply(xcb_query_tree(x.c, x.screen->root).sequence, "QueryTree"));
  if (tree == nullptr) return 0;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  const int count = xcb_query_tree_children_length(tree);
  const xcb_atom_t pid_atom = x.atom("_NET_WM_PID");
  // Every child's questions go out at once; the answers are read in order.
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  std::vector<xcb_get_property_cookie_t> pids;
  std::vector<xcb_get_property_cookie_t> names;
  for (int i = 0; i < count; ++i) {
    attributes.push_back(xcb_get_window_attributes(x.c, children[i]));
    pids.push_back(xcb_get_property(x.c, 0, children[i], pid_atom, XCB_ATOM_CARDINAL, 0, 1));
    names.push_back(xcb_get_property(x.c, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024));
  }
  xcb_window_t found = 0;
  for (int i = 0; i < count; ++i) {
    auto* state = static_cast<xcb_get_window_attributes_reply_t*>(x.reply(attributes[i].sequence, "GetWindowAttributes"));
    auto* owner = static_cast<xcb_get_property_reply_t*>(x.reply(pids[i].sequence, "GetProperty _NET_WM_PID"));
    auto* name = static_cast<xcb_get_property_reply_t*>(x.reply(names[i].sequence, "GetProperty WM_NAME"));
    const bool viewable = state != nullptr && state->map_state == XCB_MAP_STATE_VIEWABLE;
    const bool owned = owner != nullptr && owner->format == 32 && xcb_get_property_value_length(owner) == 4 &&
                       *static_cast<const std::uint32_t*>(xcb_get_property_value(owner)) == static_cast<std::uint32_t>(pid);
    const bool titled = name != nullptr && name->format == 8 &&
                        std::string(static_cast<const char*>(xcb_get_property_value(name)),
                                    static_cast<std::size_t>(xcb_get_property_value_length(name))) == title;
    if (found == 0 && viewable && owned && titled) found = children[i];
    std::free(state);
    std::free(owner);
    std::free(name);
  }
  std::free(tree);
  return found;
}

bool x_window_client::get_screen_size(int& width, int& height) {
  if (!connection_) return false;
  connection& x = *connection_;
  auto* root = static_cast<xcb_get_geometry_reply_t*>(x.reply(xcb_get_geometry(x.c, x.screen->root).sequence, "GetGeometry"));
  if (root == nullptr) return false;
  width = root->width;
  height = root->height;
  std::free(root);
  return true;
}

bool x_window_client::get_geometry(unsigned long window, int& x_out, int& y_out, int& width, int& height) {
  if (!connection_ || window == 0) return false;
  connection& x = *connection_;
  const auto size_cookie = xcb_get_geometry(x.c, static_cast<xcb_window_t>(window));
  const auto place_cookie = xcb_translate_coordinates(x.c, static_cast<xcb_window_t>(window), x.screen->root, 0, 0);
  auto* size = static_cast<xcb_get_geometry_reply_t*>(x.reply(size_cookie.sequence, "GetGeometry"));
  auto* place = static_cast<xcb_translate_coordinates_reply_t*>(x.reply(place_cookie.sequence, "TranslateCoordinates"));
  const bool ok = size != nullptr && place != nullptr;
  if (ok) {
    x_out = place->dst_x;
    y_out = place->dst_y;
    width = size->width;
    height = size->height;
  }
  std::free(size);
  std::free(place);
  return ok;
}

void x_window_client::request_close(unsigned long window) {
  if (!connection_ || window == 0) return;
  connection& x = *connection_;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.window = static_cast<xcb_window_t>(window);
  message.type = x.atom("WM_PROTOCOLS");
  message.format = 32;
  message.data.data32[0] = x.atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(x.c, 0, static_cast<xcb_window_t>(window), XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  x.sync("SendEvent WM_DELETE_WINDOW");
}

void x_window_client::focus(unsigned long window) {
  if (!connection_ || window == 0) return;
  xcb_set_input_focus(connection_->c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window), XCB_CURRENT_TIME);
  connection_->sync("SetInputFocus");
}

void x_window_client::focus_nothing() {
  if (!connection_) return;
  xcb_set_input_focus(connection_->c, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
  connection_->sync("SetInputFocus");
}

void x_window_client::send_chord(unsigned long window, const std::vector<std::string>& modifiers,
                                 const std::string& key) {
  if (!connection_ || window == 0) return;
  connection& x = *connection_;
  const auto target = static_cast<xcb_window_t>(window);
  std::uint16_t state = 0;
  auto mask_of = [](const std::string& name) -> std::uint16_t {
    if (name.rfind("Control", 0) == 0) return XCB_MOD_MASK_CONTROL;
    if (name.rfind("Shift", 0) == 0) return XCB_MOD_MASK_SHIFT;
    if (name.rfind("Alt", 0) == 0) return XCB_MOD_MASK_1;
    return 0;
  };
  for (const std::string& modifier : modifiers) {
    x.send_key(target, modifier, true, state);
    state |= mask_of(modifier);
  }
  x.send_key(target, key, true, state);
  x.send_key(target, key, false, state);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
    x.send_key(target, *it, false, state);
    state &= static_cast<std::uint16_t>(~mask_of(*it));
  }
  x.sync("SendEvent of a chord's keys");
}

void x_window_client::send_key(unsigned long window, const std::string& key, bool press) {
  if (!connection_ || window == 0) return;
  connection_->send_key(static_cast<xcb_window_t>(window), key, press, 0);
  connection_->sync("SendEvent of a key");
}

void x_window_client::send_pointer(unsigned long window, int x_at, int y_at, int button, int action) {
  if (!connection_ || window == 0) return;
  connection& x = *connection_;
  const auto target = static_cast<xcb_window_t>(window);
  // Part of a drag: held as a hand holds it (see drag_step_hold).
  if (x.button_down && (action == 1 || (action == 2 && x.dragged))) std::this_thread::sleep_for(drag_step_hold);
  if (action == 0) x.button_down = true, x.dragged = false;
  if (action == 1 && x.button_down) x.dragged = true;
  if (action == 2) x.button_down = x.dragged = false;
  x.warp(target, x_at, y_at);
  if (action == 0 || action == 2) {
    // Stamped like a click the user made: the program pairs two presses into
    // a double click by these times, not by when it reads them.
    x.send_input(target, action == 0 ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button),
                 x.server_time(), action == 2 ? XCB_BUTTON_MASK_1 : 0, x_at, y_at);
  }
  x.sync("WarpPointer and SendEvent of a button");
}

void x_window_client::send_double_click(unsigned long window, int x_at, int y_at) {
  if (!connection_ || window == 0) return;
  connection& x = *connection_;
  const auto target = static_cast<xcb_window_t>(window);
  x.warp(target, x_at, y_at);
  // Both clicks at one moment of the server's clock: a double click however
  // late the program reads them.
  const xcb_timestamp_t now = x.server_time();
  x.send_click(target, x_at, y_at, now);
  x.send_click(target, x_at, y_at, now);
  x.sync("SendEvent of a double click");
}

void x_window_client::send_clicks(unsigned long window, const std::vector<std::pair<int, int>>& points) {
  if (!connection_ || window == 0) return;
  connection& x = *connection_;
  const auto target = static_cast<xcb_window_t>(window);
  for (const auto& [x_at, y_at] : points) {
    x.warp(target, x_at, y_at);
    // The motion reaches the program ahead of the press (the time's round
    // trip comes after the warp).
    x.send_click(target, x_at, y_at, x.server_time());
  }
  x.sync("SendEvent of clicks");
}

void x_window_client::raise(unsigned long window) {
  if (!connection_ || window == 0) return;
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(connection_->c, static_cast<xcb_window_t>(window), XCB_CONFIG_WINDOW_STACK_MODE, &above);
  connection_->sync("ConfigureWindow");
}

std::vector<std::uint8_t> x_window_client::capture(int left, int top, int width, int height) {
  std::vector<std::uint8_t> rgb;
  if (!connection_ || width <= 0 || height <= 0) return rgb;
  connection& x = *connection_;
  const auto cookie = xcb_get_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, x.screen->root, static_cast<std::int16_t>(left),
                                    static_cast<std::int16_t>(top), static_cast<std::uint16_t>(width),
                                    static_cast<std::uint16_t>(height), ~0u);
  auto* image = static_cast<xcb_get_image_reply_t*>(x.reply(cookie.sequence, "GetImage"));
  if (image == nullptr) return rgb;
  // The layout of the image's pixels: the depth's format and the visual's masks.
  int bits_per_pixel = 0;
  int pad = 32;
  for (auto formats = xcb_setup_pixmap_formats_iterator(x.setup); formats.rem > 0; xcb_format_next(&formats))
    if (formats.data->depth == image->depth) {
      bits_per_pixel = formats.data->bits_per_pixel;
      pad = formats.data->scanline_pad;
    }
  std::uint32_t masks[3] = {0xff0000, 0xff00, 0xff};
  for (auto depths = xcb_screen_allowed_depths_iterator(x.screen); depths.rem > 0; xcb_depth_next(&depths))
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0; xcb_visualtype_next(&visuals))
      if (visuals.data->visual_id == image->visual) {
        masks[0] = visuals.data->red_mask;
        masks[1] = visuals.data->green_mask;
        masks[2] = visuals.data->blue_mask;
      }
  const int bytes_per_pixel = bits_per_pixel / 8;
  const std::size_t row_bytes = ((static_cast<std::size_t>(width) * bits_per_pixel + pad - 1) / pad) * (pad / 8);
  const std::uint8_t* data = xcb_get_image_data(image);
  if (bytes_per_pixel < 1 || static_cast<std::size_t>(xcb_get_image_data_length(image)) < row_bytes * height) {
    std::free(image);
    return rgb;
  }
  rgb.resize(static_cast<std::size_t>(width) * height * 3);
  std::uint8_t* out = rgb.data();
  const bool lsb_first = x.setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  if (bytes_per_pixel == 4 && lsb_first && masks[0] == 0xff0000 && masks[1] == 0xff00 && masks[2] == 0xff) {
    // The virtual server's 24-bit screen: blue, green, red and a spare byte
    // per pixel, read straight from the rows (a whole screen a poll costs
    // the test a few hundredths of a second).
    for (int row = 0; row < height; ++row) {
      const std::uint8_t* in = data + static_cast<std::size_t>(row) * row_bytes;
      for (int column = 0; column < width; ++column, in += 4, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    }
  } else {
    for (int row = 0; row < height; ++row) {
      const std::uint8_t* in = data + static_cast<std::size_t>(row) * row_bytes;
      for (int column = 0; column < width; ++column, in += bytes_per_pixel, out += 3) {
        std::uint32_t pixel = 0;
        for (int b = 0; b < bytes_per_pixel && b < 4; ++b)
          pixel |= static_cast<std::uint32_t>(in[lsb_first ? b : bytes_per_pixel - 1 - b]) << (8 * b);
        for (int k = 0; k < 3; ++k) out[k] = channel(pixel, masks[k]);
      }
    }
  }
  std::free(image);
  return rgb;
}

bool x_window_client::write_ppm(const std::string& path, const std::vector<std::uint8_t>& rgb, int width,
                                int height) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  return static_cast<bool>(out);
}

}  // namespace oxel::test
