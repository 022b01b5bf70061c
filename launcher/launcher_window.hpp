#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace launcher {

// Lists the programs of the registry, numbered from 1 in its order, and starts the chosen one,
// detached, from program_dir.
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
