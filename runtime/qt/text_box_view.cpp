#include "text_box_view.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <climits>

#include "forms/qt/text.hpp"
#include "qt_host.hpp"

namespace forms::qt {

namespace {

// A multi-line box that keeps MaxLength on typing and paste, a line break counting two.
class MultiLineEdit final : public QPlainTextEdit {
  static constexpr qsizetype kLongText = 10000;

 public:
  MultiLineEdit(const TextBox& box, QWidget* parent) : QPlainTextEdit(parent), box_(box) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
  }

  // Breaking lines at word boundaries costs time that grows with the square of a line's
  // length: a long text wraps anywhere, so a 1 MB paste is laid out in a moment.
  void wrap_for(qsizetype length) {
    const auto mode =
        length > kLongText ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode) setWordWrapMode(mode);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString typed = event->text();
    const bool inserts = enter || (!typed.isEmpty() && typed.at(0).isPrint());
    const std::int64_t left = room();  // -1: no limit
    if (inserts && left >= 0 && left < (enter ? 2 : typed.size())) {
      QApplication::beep();
      return;
    }
    if (enter) {
      // Shift+Enter would insert a line separator; every line break is a plain one.
      textCursor().insertText(QStringLiteral("\n"));
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }

  void insertFromMimeData(const QMimeData* source) override {
    const QString text = to_widget_text(box_.fit_paste(from_qstring(source->text()), selected()));
    if (text.isEmpty()) return;
    wrap_for(toPlainText().size() + text.size());
    textCursor().insertText(text);
  }

 private:
  // The selection's length as the model counts it: a line break is two.
  std::int64_t selected() const {
    const QString text = textCursor().selectedText();
    std::int64_t length = text.size();
    for (const QChar c : text) {
      if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) ++length;
    }
    return length;
  }
  std::int64_t room() const { return box_.room(selected()); }

  const TextBox& box_;
};

QWidget* make_edit(const TextBox& box, QWidget* parent) {
  if (box.multi_line()) return new MultiLineEdit(box, parent);
  return new QLineEdit(parent);
}

}  // namespace

TextBoxView::TextBoxView(TextBox& box, QtHost& host, QWidget* parent)
    : View(box, host, make_edit(box, parent)), box_(box) {
  show_text();
  changed(Property::MaxLength);
  if (auto* edit = dynamic_cast<MultiLineEdit*>(widget())) {
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this, edit] {
      if (!syncing_) edited(from_widget_text(edit->toPlainText()));
    });
  } else if (auto* line = qobject_cast<QLineEdit*>(widget())) {
    // textChanged, not textEdited: an assistive tool's edit counts as the user's too.
    QObject::connect(line, &QLineEdit::textChanged, line, [this](const QString& text) {
      if (!syncing_) edited(from_qstring(text));
    });
  }
}

void TextBoxView::changed(Property property) {
  if (property != Property::Text && property != Property::MaxLength) {
    View::changed(property);
    return;
  }
  if (widget() == nullptr) return;
  const bool was_syncing = syncing_;
  syncing_ = true;
  if (property == Property::Text) {
    show_text();
  } else if (auto* line = qobject_cast<QLineEdit*>(widget())) {
    // The multi-line edit asks the model for the limit at every key and paste.
    line->setMaxLength(box_.max_length() > 0 ? box_.max_length() : INT_MAX);
  }
  syncing_ = was_syncing;
}

void TextBoxView::edited(const Text& text) {
  host().deliver([this, &text] {
    const EditResult result = host().form().user_edit(box_, {text, EditOrigin::Other});
    // Through the host, so that it is mirrored with the rest of what the edit set.
    if (result.text != text) host().changed(box_, Property::Text);
  });
}

void TextBoxView::show_text() {
  if (auto* edit = dynamic_cast<MultiLineEdit*>(widget())) {
    if (from_widget_text(edit->toPlainText()) != box_.text()) {
      const QString text = to_widget_text(box_.text());
      edit->wrap_for(text.size());
      edit->setPlainText(text);
    }
  } else if (auto* line = qobject_cast<QLineEdit*>(widget())) {
    if (from_qstring(line->text()) != box_.text()) line->setText(to_qstring(box_.text()));
  }
}

}  // namespace forms::qt
