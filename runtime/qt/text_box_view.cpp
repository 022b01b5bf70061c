#include "text_box_view.hpp"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "forms/model/form.hpp"
#include "forms/strings/strings.hpp"
#include "qt_host.hpp"

namespace forms::qt {

namespace {

// What a widget holding `have` inserts over [from, to) so that it shows `want`, the text the
// model lets stand, with its own text around the insertion kept. Nothing where `want` does not
// read so (a move the model refused): the whole text goes in, and the edit puts the widget back.
std::optional<QString> standing_piece(const QString& have, qsizetype from, qsizetype to,
                                      const QString& want) {
  const QStringView rest = QStringView(have).mid(to);
  if (want.size() < from + rest.size() ||
      QStringView(want).left(from) != QStringView(have).left(from) ||
      QStringView(want).right(rest.size()) != rest) {
    return std::nullopt;
  }
  return want.mid(from, want.size() - from - rest.size());
}

// Ctrl+V and Shift+Insert are a paste; any other key types.
EditOrigin origin_of(const QKeyEvent& key) {
  return key.matches(QKeySequence::Paste) ? EditOrigin::Pasted : EditOrigin::Typed;
}

// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo: the model's history, not the widget's.
std::optional<bool> undo_key(const QKeyEvent& key) {
  if (key.matches(QKeySequence::Undo)) return false;
  if (key.matches(QKeySequence::Redo) ||
      key.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)) {
    return true;
  }
  return std::nullopt;
}

// What the view knows of the edit under way, shared by both kinds of box widget.
class Edits {
  struct Now {
    EditOrigin origin = EditOrigin::Other;
    std::optional<bool> whole;
  };

 public:
  Edits(QtHost& host, TextBox& box) : host_(host), box_(box) {}

  // While an event that may edit is handled: how its edit comes.
  class During {
   public:
    During(Edits& edits, EditOrigin origin) : edits_(edits), saved_(edits.now_) {
      edits_.now_ = {origin, {}};
      ++edits_.depth_;
    }
    ~During() {
      edits_.now_ = saved_;
      --edits_.depth_;
    }
    During(const During&) = delete;
    During& operator=(const During&) = delete;

   private:
    Edits& edits_;
    Now saved_;
  };

  // The view's own changes to its widget, which are no edit of the user's.
  class Quiet {
   public:
    explicit Quiet(Edits& edits) : edits_(edits), saved_(edits.quiet_) { edits_.quiet_ = true; }
    ~Quiet() { edits_.quiet_ = saved_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

   private:
    Edits& edits_;
    bool saved_;
  };

  EditOrigin origin() const { return now_.origin; }
  // The view's own changes, and anything once the view is gone, are no user's edit.
  bool quiet() const { return quiet_ || detached_; }
  // The view is going: what the widget says while it is torn down reaches no form.
  void detach() { detached_ = true; }
  bool editing() const { return editing_ > 0; }
  // Whether the first answer during this event took the edit whole: a drop moves only then.
  bool took_whole() const { return now_.whole.value_or(true); }

  EditResult preview(const Text& text, std::size_t caret,
                     std::optional<Proposal::Range> replaced = std::nullopt) {
    EditResult result = host_.form().preview_edit(box_, {text, now_.origin, caret, replaced});
    if (!now_.whole) now_.whole = result.whole;
    return result;
  }

  EditResult edit(const Text& text, std::size_t caret) {
    EditResult result = answer([this, &text, caret] {
      return host_.form().user_edit(box_, {text, now_.origin, caret});
    });
    if (!now_.whole) now_.whole = result.whole;
    return result;
  }

  // Undo or redo from the model's history; the widget is put to what stands after it.
  EditResult undo(bool redo) {
    return answer([this, redo] { return host_.form().user_undo(box_, redo); });
  }

  // Whether the model has a step to undo (redo: to redo) now.
  bool can_undo(bool redo) const {
    return !host_.form().modal() && box_.history().next(redo) != nullptr;
  }

  // The user put the caret or the selection there, in the box's text.
  void caret_at(std::size_t from, std::size_t to) {
    if (!quiet()) host_.form().user_caret(box_, from, to);
  }

  const TextBox& box() const { return box_; }
  // An edit is put back to the text that stands, the caret at `caret`.
  void put_back_later(std::size_t caret) { put_back_ = caret; }
  std::optional<std::size_t> take_put_back() { return std::exchange(put_back_, std::nullopt); }
  // Inside an event the view handles: what it defers is done once the event has been handled,
  // when the widget's layout and history are where the event leaves them.
  bool in_event() const { return depth_ > 0; }

 private:
  // The model's answer to the user's action: through the host, so that what it sets elsewhere
  // is mirrored after it, the box itself put right by the view.
  template <class Ask>
  EditResult answer(const Ask& ask) {
    ++editing_;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{editing_};
    EditResult result;
    host_.deliver([&result, &ask] { result = ask(); });
    return result;
  }

  QtHost& host_;
  TextBox& box_;
  Now now_;
  bool quiet_ = false;
  int editing_ = 0;
  std::optional<std::size_t> put_back_;
  int depth_ = 0;
  bool detached_ = false;
};

// A move the box did not take whole: the source is told it was a copy, or nothing, so that it
// keeps what it lent.
void not_moved(QDropEvent& event) {
  if (event.possibleActions() & Qt::CopyAction) {
    event.setDropAction(Qt::CopyAction);
  } else {
    event.ignore();
  }
}

}  // namespace

// What both box widgets do for their view.
class TextBoxWidget {
 public:
  virtual ~TextBoxWidget() = default;
  // A program set the box's text: show it. During the user's own edit the widget waits, and
  // puts itself right once the model has answered.
  virtual void show_model_text() = 0;
  virtual void detach() = 0;
};

namespace {

// A box over the Qt edit widget `Base`. Every event that may edit tells the model how its edit
// comes, and once the widget has handled the event the widget is put right and the caret it
// leaves told to the model, which ends a typing step where the caret moved. Undo and redo are
// the model's: the widget keeps no history of its own. `Box` says how its widget holds the
// text: shown() the model's text as the widget shows it, held() what the widget holds,
// replace() and put_back() to change it, press() a key, selected() the selection.
template <class Base, class Box>
class BoxEdit : public Base, public TextBoxWidget {
 public:
  BoxEdit(QtHost& host, TextBox& box, QWidget* parent) : Base(parent), edits_(host, box) {}

  void detach() override { edits_.detach(); }

  void show_model_text() override {
    if (edits_.editing()) return;
    const QString want = box().shown(edits_.box().text());
    if (box().held() == want) return;
    const Edits::Quiet quiet(edits_);
    box().replace(want);
  }

  // Once the widget's event has been handled: where the widget differs from the text that
  // stands it is put back; then the model hears where the caret stands.
  void settle() {
    const std::optional<std::size_t> caret = edits_.take_put_back();
    const Text& stands = edits_.box().text();
    const QString want = box().shown(stands);
    if (box().held() != want) {
      const Edits::Quiet quiet(edits_);
      box().put_back(want, stands, std::min(caret.value_or(stands.size()), stands.size()));
    }
    if (edits_.in_event()) box().settled();
    report_caret();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (const std::optional<bool> redo = undo_key(*event)) {
      event->accept();
      undo(*redo);
      return;
    }
    const EditOrigin origin = origin_of(*event);
    const Edits::During during(edits_, origin);
    box().press(event, origin);
    settle();
  }

  // A caret the user moved outside an event the view handles (a click, an assistive tool).
  void caret_moved() {
    if (!edits_.in_event()) report_caret();
  }

  void inputMethodEvent(QInputMethodEvent* event) override {
    const Edits::During during(edits_, EditOrigin::Composed);
    Base::inputMethodEvent(event);
    settle();
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    // The middle button pastes the PRIMARY selection.
    const Edits::During during(
        edits_, event->button() == Qt::MiddleButton ? EditOrigin::Pasted : EditOrigin::Other);
    Base::mouseReleaseEvent(event);
    settle();
  }

  void dropEvent(QDropEvent* event) override {
    const bool move = event->dropAction() == Qt::MoveAction;
    const Edits::During during(edits_, move ? EditOrigin::DroppedMove : EditOrigin::DroppedCopy);
    Base::dropEvent(event);
    if (move && !edits_.took_whole()) not_moved(*event);
    settle();
    box().forget_history();
  }

  // The context menu, its undo and redo the model's, as Ctrl+Z and Ctrl+Y are.
  void run_menu(QMenu& menu, QAction* undo, QAction* redo, const QPoint& at) {
    reroute(undo, false);
    reroute(redo, true);
    const Edits::During during(edits_, EditOrigin::Other);
    menu.exec(at);
    settle();
  }

  // What of `text`, put over [from, to) of `have`, the model lets stand, asked before the widget
  // takes it: a long paste into a box with little room is never laid out whole. Nothing where
  // nothing of it stands (a full box, a box refusing edits): the widget stays as it is.
  std::optional<QString> fitted(const QString& have, qsizetype from, qsizetype to, QString text) {
    // The selection it replaces, in the model's text: a paste that begins as the selection did
    // still brings all of itself in.
    const Text& stands = edits_.box().text();
    const EditResult result = edits_.preview(
        strings::from_qstring(have.left(from) + text + have.mid(to)),
        static_cast<std::size_t>(from + text.size()),
        Proposal::Range{Box::model_position(stands, from), Box::model_position(stands, to)});
    if (result.whole) return text;
    std::optional<QString> piece = standing_piece(have, from, to, box().shown(result.text));
    if (!piece) return text;
    if (result.beep) QApplication::beep();
    if (QStringView(*piece) == QStringView(have).mid(from, to - from)) return std::nullopt;
    return piece;
  }

  // The model has answered an edit the widget made: where the widget differs from the text
  // that stands, it is put back once the widget's event has been handled. Whether it differed.
  bool answered(const EditResult& result) {
    const Text& stands = edits_.box().text();
    if (box().held() == box().shown(stands)) return false;
    edits_.put_back_later(std::min(result.caret, stands.size()));
    if (!edits_.in_event()) settle();
    return true;
  }

  Edits edits_;

 private:
  Box& box() { return static_cast<Box&>(*this); }

  void report_caret() {
    const auto [from, to] = box().selected();
    const Text& stands = edits_.box().text();
    edits_.caret_at(Box::model_position(stands, from), Box::model_position(stands, to));
  }

  // The model's undo or redo, the widget then showing what stands with the caret after what
  // came back.
  void undo(bool redo) {
    const EditResult result = edits_.undo(redo);
    if (result.beep) QApplication::beep();
    const Text& stands = edits_.box().text();
    const QString want = box().shown(stands);
    if (box().held() == want) return;
    const Edits::Quiet quiet(edits_);
    box().put_back(want, stands, std::min(result.caret, stands.size()));
  }

  void reroute(QAction* action, bool redo) {
    if (action == nullptr) return;
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    action->setEnabled(edits_.can_undo(redo));
    QObject::connect(action, &QAction::triggered, this, [this, redo] { undo(redo); });
  }
};

class MultiLineEdit final : public BoxEdit<QPlainTextEdit, MultiLineEdit> {
  using Edit = BoxEdit<QPlainTextEdit, MultiLineEdit>;
  friend Edit;
  static constexpr qsizetype kLongText = 10000;

 public:
  MultiLineEdit(QtHost& host, TextBox& box, QWidget* parent) : Edit(host, box, parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The model keeps the history.
    setUndoRedoEnabled(false);
    show_model_text();
    connect(this, &QPlainTextEdit::textChanged, this, [this] { edited(); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { caret_moved(); });
    connect(this, &QPlainTextEdit::selectionChanged, this, [this] { caret_moved(); });
  }

 protected:
  // What a paste or a drop brings, as plain text with its line breaks, as much of it as the
  // model lets stand. Qt's own insertion asks where the caret stands before a drop's edit has
  // been laid out.
  void insertFromMimeData(const QMimeData* source) override {
    if (!source->hasText()) return;
    QTextCursor cursor = textCursor();
    const std::optional<QString> piece =
        fitted(held(), cursor.selectionStart(), cursor.selectionEnd(), source->text());
    if (!piece) return;
    // The wrap mode first, or a long paste is laid out word by word before it changes.
    wrap_for(document()->characterCount() + piece->size());
    cursor.insertText(*piece);
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    run_menu(*menu, menu->findChild<QAction*>(QStringLiteral("edit-undo")),
             menu->findChild<QAction*>(QStringLiteral("edit-redo")), event->globalPos());
  }

 private:
  static QString shown(const Text& text) { return strings::to_lf_text(text); }
  static std::size_t model_position(const Text& text, qsizetype shown) {
    return strings::text_position(text, shown);
  }

  // The document's own text: toPlainText() would turn separators into LF and a no-break space
  // into a plain one. A paragraph break is one LF.
  QString held() const {
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QChar(u'\n'));
    return text;
  }

  void replace(const QString& want) {
    wrap_for(want.size());
    setPlainText(want);
  }

  void press(QKeyEvent* event, EditOrigin) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      // Shift+Enter would insert a line separator; every line break is a plain one.
      textCursor().insertText(QStringLiteral("\n"));
    } else {
      QPlainTextEdit::keyPressEvent(event);
    }
  }

  std::pair<qsizetype, qsizetype> selected() const {
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd()};
  }

  // Its document keeps no history.
  void forget_history() {}
  void settled() {}

  // Breaking lines at word boundaries costs time that grows with the square of a line's
  // length: a long text wraps anywhere, so neither a 1 MB paste nor typing into a long line
  // waits on the layout.
  void wrap_for(qsizetype length) {
    const auto mode =
        length > kLongText ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode) setWordWrapMode(mode);
  }

  void edited() {
    if (edits_.quiet()) return;
    const QString have = held();
    wrap_for(have.size());
    const EditResult result =
        edits_.edit(strings::from_qstring(have), static_cast<std::size_t>(textCursor().position()));
    if (result.beep) QApplication::beep();
    answered(result);
  }

  // The widget back to the text that stands. Only what differs is replaced, so a long text is
  // not laid out again.
  void put_back(const QString& want, const Text& stands, std::size_t caret) {
    const QString have = held();
    qsizetype head = 0;
    while (head < have.size() && head < want.size() && have[head] == want[head])
      ++head;
    qsizetype tail = 0;
    while (tail < have.size() - head && tail < want.size() - head &&
           have[have.size() - 1 - tail] == want[want.size() - 1 - tail])
      ++tail;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(static_cast<int>(head));
    cursor.setPosition(static_cast<int>(have.size() - tail), QTextCursor::KeepAnchor);
    const QString with = want.mid(head, want.size() - tail - head);
    if (with.isEmpty()) {
      cursor.removeSelectedText();
    } else {
      cursor.insertText(with);
    }
    cursor.endEditBlock();
    QTextCursor at(document());
    at.setPosition(static_cast<int>(std::min(strings::lf_position(stands, caret), want.size())));
    setTextCursor(at);
  }
};

class OneLineEdit final : public BoxEdit<QLineEdit, OneLineEdit> {
  using Edit = BoxEdit<QLineEdit, OneLineEdit>;
  friend Edit;

  // Asked by QLineEdit before a change stands. An edit the model refuses whole is taken back
  // by the widget itself; one it cuts stands cut.
  class Rule final : public QValidator {
   public:
    explicit Rule(OneLineEdit& view) : QValidator(&view), view_(view) {}
    State validate(QString& input, int& pos) const override { return view_.validate(input, pos); }

   private:
    OneLineEdit& view_;
  };

 public:
  OneLineEdit(QtHost& host, TextBox& box, QWidget* parent) : Edit(host, box, parent) {
    // The model keeps MaxLength, whatever path an edit takes.
    setMaxLength(INT_MAX);
    setValidator(new Rule(*this));
    show_model_text();
    // textChanged, not textEdited: an assistive tool's edit counts as the user's too.
    connect(this, &QLineEdit::textChanged, this, [this] { edited(); });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { caret_moved(); });
    connect(this, &QLineEdit::selectionChanged, this, [this] { caret_moved(); });
  }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // QLineEdit names none of its actions: they are told by their Qt text.
    const auto named = [&menu](const char* source) -> QAction* {
      const QString text = QCoreApplication::translate("QLineEdit", source);
      for (QAction* action : menu->actions()) {
        if (action->text().startsWith(text)) return action;
      }
      return nullptr;
    };
    if (QAction* paste = named("&Paste")) {
      QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
      connect(paste, &QAction::triggered, this, [this] {
        const Edits::During during(edits_, EditOrigin::Pasted);
        paste_fitted();
        settle();
      });
    }
    run_menu(*menu, named("&Undo"), named("&Redo"), event->globalPos());
  }

 private:
  static QString shown(const Text& text) { return strings::to_qstring(text); }
  static std::size_t model_position(const Text&, qsizetype shown) {
    return static_cast<std::size_t>(shown);
  }
  QString held() const { return text(); }
  void replace(const QString& want) { setText(want); }

  void press(QKeyEvent* event, EditOrigin origin) {
    if (origin == EditOrigin::Pasted) {
      paste_fitted();
      event->accept();
    } else {
      QLineEdit::keyPressEvent(event);
    }
  }

  std::pair<qsizetype, qsizetype> selected() const {
    if (!hasSelectedText()) return {cursorPosition(), cursorPosition()};
    return {selectionStart(), selectionEnd()};
  }

  // QLineEdit's own history cannot be switched off, and nothing here undoes through it; it
  // holds a command for every character taken out or brought in. A set empties it: after a
  // paste, a drop, and any event that changed more than a key's worth.
  void settled() {
    const qsizetype size = text().size();
    if (std::abs(size - std::exchange(settled_size_, size)) > 1) forget_history();
  }
  void forget_history() {
    const auto [from, to] = selected();
    const int caret = cursorPosition();
    const Edits::Quiet quiet(edits_);
    setText(text());
    if (from != to) {
      setSelection(caret == from ? static_cast<int>(to) : static_cast<int>(from),
                   caret == from ? static_cast<int>(from - to) : static_cast<int>(to - from));
    } else {
      setCursorPosition(caret);
    }
  }

  // A change QLineEdit could not take back (a set by an assistive tool, an edit while a box
  // is open): the model's text is shown again.
  void put_back(const QString& want, const Text&, std::size_t caret) {
    setText(want);  // which empties QLineEdit's history too
    setCursorPosition(static_cast<int>(caret));
  }

  // The clipboard's text, as much of it as the model lets stand: QLineEdit's own paste would
  // take the whole text, with a step in its undo history for every character, before the
  // model could cut it.
  void paste_fitted() {
    const QString clipboard = QGuiApplication::clipboard()->text();
    if (clipboard.isEmpty() && !hasSelectedText()) return;
    const qsizetype from = hasSelectedText() ? selectionStart() : cursorPosition();
    const qsizetype to = hasSelectedText() ? selectionEnd() : from;
    const std::optional<QString> piece = fitted(text(), from, to, clipboard);
    if (!piece) return;
    insert(*piece);
    forget_history();
  }

  QValidator::State validate(QString& input, int& pos) {
    // The view's own sets are the model's text already.
    if (edits_.quiet()) return QValidator::Acceptable;
    const EditResult result =
        edits_.preview(strings::from_qstring(input), static_cast<std::size_t>(pos));
    const QString stands = strings::to_qstring(result.text);
    if (stands == input) return QValidator::Acceptable;
    if (result.beep) QApplication::beep();
    if (result.text == edits_.box().text()) return QValidator::Invalid;
    input = stands;
    pos = static_cast<int>(result.caret);
    return QValidator::Acceptable;
  }

  void edited() {
    if (edits_.quiet()) return;
    const EditResult result =
        edits_.edit(strings::from_qstring(text()), static_cast<std::size_t>(cursorPosition()));
    // A beep only where the widget was put right: for a cut the validator made it has beeped.
    if (answered(result) && result.beep) QApplication::beep();
  }

  qsizetype settled_size_ = 0;  // the text's length after the last event
};

QWidget* make_widget(QtHost& host, TextBox& box, QWidget* parent) {
  if (box.multi_line()) return new MultiLineEdit(host, box, parent);
  return new OneLineEdit(host, box, parent);
}

}  // namespace

TextBoxView::TextBoxView(TextBox& box, QtHost& host, QWidget* parent)
    : View(box, host, make_widget(host, box, parent)) {}

TextBoxView::~TextBoxView() {
  if (widget() != nullptr) text_box_widget().detach();
}

TextBoxWidget& TextBoxView::text_box_widget() const {
  return *dynamic_cast<TextBoxWidget*>(widget());
}

void TextBoxView::join_others() {
  // Named by the sentence its row reads, not by a label's relation: a reader that finds a
  // labelling label reads that one alone, without the number beside it.
  widget()->setAccessibleName(
      strings::to_qstring(static_cast<const TextBox&>(model()).accessible_name()));
}

void TextBoxView::changed(Property property) {
  switch (property) {
    case Property::Text:
      if (widget() != nullptr) text_box_widget().show_model_text();
      break;
    case Property::MaxLength:
      break;  // the model keeps it on every edit
    default:
      View::changed(property);
  }
}

}  // namespace forms::qt
