#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

namespace forms::qt {

// The caret blinks at the desktop's rate while the user works and holds still once they stop:
// after `idle` with no key or click it is steady, so an idle window takes no wake-ups, and the
// next key or click sets it blinking again. Watches every event of the application.
class CaretBlink final : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kIdle{10000};

  // flash_time: one whole blink, in ms; by default the platform's (read before anything in the
  // process sets it), 0 where the desktop wants no blinking.
  explicit CaretBlink(std::chrono::milliseconds idle = kIdle,
                      int flash_time = platform_flash_time());
  ~CaretBlink() override;

  bool blinking() const;
  static int platform_flash_time();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void wake();

  const int flash_time_;
  QTimer idle_;
};

}  // namespace forms::qt
