/*
 * Owns a form together with its Qt host and the program bound to it, and finds widgets through the
 * host.
 */
#include "forms/qt/window.hpp"

#include "qt_host.hpp"

namespace forms::qt {

Window::Window(FormTable table, const Binder& bind)
    : host_(std::make_unique<QtHost>()),
      form_(std::make_unique<Form>(std::move(table), *host_)),
      program_(bind(*form_)) {
  // The program is already bound here, so its handlers are in place when start() runs.
  host_->build(*form_);
  host_->deliver([this] { form_->start(); });
}

Window::~Window() = default;

QWidget* Window::window() const {
  return host_->window();
}

QWidget* Window::widget(const Control& control) const {
  return host_->widget(control);
}

QWidget* Window::widget(std::string_view full_name) const {
  const Control* control = form_->find(full_name);
  return control != nullptr ? host_->widget(*control) : nullptr;
}

void Window::show() {
  window()->show();
  window()->activateWindow();
}

}  // namespace forms::qt
