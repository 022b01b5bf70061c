#pragma once

#include <QString>
#include <QWidget>
#include <array>

class QLabel;
class QListWidget;
class QPushButton;

namespace launcher {

struct Exercise {
  const char16_t* name;     // the executable's name
  const char16_t* summary;  // one line on what it does
};

// The eight exercises, numbered from 1 in this order.
extern const std::array<Exercise, 8> kExercises;

// Lists the exercises and starts the chosen one, detached, from program_dir.
class LauncherWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit LauncherWindow(QString program_dir, QWidget* parent = nullptr);

  // Starts the exercise at row; false (and says why in the window) when it could not.
  bool start(int row);

  QListWidget* list() const { return list_; }
  QPushButton* open_button() const { return open_; }
  QLabel* status() const { return status_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString program_dir_;
  QListWidget* list_;
  QPushButton* open_;
  QPushButton* close_;
  QLabel* status_;
};

}  // namespace launcher
