#pragma once

namespace oxel {
class varelo_model;
}
class views;

// The keyboard, mouse and toolkit controller. So far it is wired to the
// model and the views and shows or hides the user interface.
class varelo_controller {
 public:
  varelo_controller() = default;
  varelo_controller(const varelo_controller&) = delete;
  varelo_controller& operator=(const varelo_controller&) = delete;

  void set_model(oxel::varelo_model* model) { model_ = model; }
  void set_view(views* view) { view_ = view; }
  oxel::varelo_model* get_model() const { return model_; }
  views* get_view() const { return view_; }
  // Start-up of the controller's own services (shortcuts, I/O modules come later).
  void init() { initialized_ = true; }
  bool is_initialized() const { return initialized_; }
  // Shows or hides the toolkit's whole interface.
  void set_gui_visible(bool visible);

 private:
  oxel::varelo_model* model_ = nullptr;
  views* view_ = nullptr;
  bool initialized_ = false;
};
