#pragma once

#include <QPointer>
#include <QWidget>

#include "forms/model/host.hpp"

namespace forms {
class Control;
}  // namespace forms

namespace forms::qt {

class QtHost;

// One control's widget: made for it, placed where its table puts it, and kept in step with
// its properties. Each kind has its own, registered in views.cpp; the widget belongs to its
// parent widget.
class View {
 public:
  View(Control& model, QtHost& host, QWidget* widget);
  virtual ~View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  QWidget* widget() const { return widget_.data(); }
  Control& model() const { return model_; }

  // Once the widget stands in its parent: geometry, visibility, Enabled.
  void show_initial();
  // Once every view of the form stands: what this one takes from the others. Nothing unless
  // the kind says so.
  virtual void join_others() {}
  // The model changed a property; the widget follows. Visible and Enabled are every kind's.
  virtual void changed(Property property);
  // Geometry from the table, in pixels inside the container.
  virtual void place();

 protected:
  QtHost& host() const { return host_; }

 private:
  Control& model_;
  QtHost& host_;
  QPointer<QWidget> widget_;
};

}  // namespace forms::qt
