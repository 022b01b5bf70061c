#pragma once

#include <memory>
#include <string_view>

#include "forms/model/form.hpp"  // IWYU pragma: export
#include "forms/model/program.hpp"

class QWidget;

namespace forms::qt {

class QtHost;

// A program in a real window: the host, the form built from the table, and the program bound to
// it, started (Load raised, the focus given). What run_program opens, and what Qt tests drive.
class Window {
 public:
  Window(FormTable table, const Binder& bind);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Form& form() { return *form_; }
  QWidget* window() const;
  QWidget* widget(const Control& control) const;
  // By the control's full name, "txtNumero" or "Label14(3)"; nullptr if none.
  QWidget* widget(std::string_view full_name) const;
  void show();

 private:
  // Destroyed in reverse: the program, then the form, then the widgets and timers.
  std::unique_ptr<QtHost> host_;
  std::unique_ptr<Form> form_;
  std::shared_ptr<void> program_;
};

}  // namespace forms::qt
