#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/model/form.hpp"
#include "forms/model/program.hpp"
#include "web_views.hpp"

class QTimer;

namespace forms::web {

// A message from the page that breaks the protocol: the session ends with this reason.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Draws a form in a browser page: every change the model makes becomes a JSON message for the
// page, and every action the page reports is carried to the model as the user's.
class WebHost final : public QObject, public Host {
 public:
  using Send = std::function<void(const QJsonObject&)>;
  // Runs the event loop until quit() while a box is open; the session supplies it.
  using Wait = std::function<void(const std::function<bool()>& done)>;

  WebHost(Send send, Wait wait);
  ~WebHost() override;

  // Sends the whole window to the page; call once, after the program is bound and started.
  void build(Form& form, const std::string& program);
  // The page came back after a dropped connection or a reload: sends the last action taken, the
  // whole window as it stands and its open boxes.
  void resume();
  // One action from the page. Throws ProtocolError for what no page of ours sends.
  void receive(const QJsonObject& message);
  // Sends what changed since the last flush as one update.
  void flush();

  void changed(const Control& control, Property property) override;
  void focus_changed(const Control* control) override;
  void timer_changed(Timer& timer) override;
  void message_box(const Text& message) override;
  void report_error(const RuntimeError& error) override;

 private:
  struct OpenBox {
    int id;
    QString message;
    int error;
  };
  QJsonObject form_message(const std::string& program);
  static QJsonObject box_message(const OpenBox& box);
  Control& control_named(const QJsonObject& message) const;
  void edit(TextBox& box, const QString& text, EditOrigin origin);
  void show_box(const QString& message, int error);
  void queue(QJsonObject op);
  void queue_focus();
  // After an edit: where the page shows something the model did not take, put it back, with
  // the caret where the model says.
  void reconcile(const TextBox& box, std::optional<std::size_t> caret);

  Send send_;
  Wait wait_;
  WebViews views_ = standard_web_views();
  Form* form_ = nullptr;
  QJsonArray pending_;
  // What the page shows in each box, in the model's form, so that an edit is not echoed back.
  std::map<const TextBox*, Text> shown_;
  std::map<const Timer*, std::unique_ptr<QTimer>> timers_;
  std::vector<OpenBox> boxes_;  // innermost last
  std::string program_;
  qint64 ack_ = 0;  // the last action taken
  int next_box_ = 1;
  int closed_box_ = 0;
};

}  // namespace forms::web
