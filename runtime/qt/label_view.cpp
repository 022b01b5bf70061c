/*
 * Mirrors a model label into a QLabel. The constructor sets the format, alignment, wrapping and
 * first caption; later captions arrive through changed(), which sets the text before calling
 * place(), because both branches there measure what the widget holds. Caption and visibility
 * changes also refresh the accessible names of the boxes tied to the label.
 */
#include "label_view.hpp"

#include <QFontMetrics>

#include "fonts.hpp"
#include "forms/model/form.hpp"
#include "forms/strings/strings.hpp"
#include "qt_host.hpp"

namespace forms::qt {

namespace {

Qt::Alignment alignment_for(Alignment alignment) {
  switch (alignment) {
    case Alignment::Left:
      break;
    case Alignment::Right:
      return Qt::AlignRight | Qt::AlignTop;
    case Alignment::Center:
      return Qt::AlignHCenter | Qt::AlignTop;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

}  // namespace

LabelView::LabelView(Label& label, QtHost& host, QWidget* parent)
    : View(label, host, new QLabel(parent)), label_(label) {
  QLabel* l = this->label();
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(alignment_for(label.alignment()));
  l->setWordWrap(!label.auto_size());
  l->setText(strings::visible_caption(label.caption()));
}

void LabelView::changed(Property property) {
  if (property == Property::Caption) {
    label()->setText(strings::visible_caption(label_.caption()));
    place();
  } else {
    View::changed(property);
  }
  if (property != Property::Caption && property != Property::Visible) return;
  // A box is named by the sentence its row reads, this caption perhaps among its words.
  for (const TextBox* box : label_.names()) {
    // Null for a box whose view is not made yet.
    QWidget* w = host().widget(*box);
    const QString name = strings::to_qstring(box->accessible_name());
    if (w != nullptr && w->accessibleName() != name) w->setAccessibleName(name);
  }
}

void LabelView::place() {
  const Place& at = label_.place();
  if (label_.auto_size()) {
    // Measured unwrapped, in pixels; size_for takes and returns twips, and only its width and
    // height are used.
    const QSize text = QFontMetrics(label()->font()).size(0, label()->text());
    const Place size = label_.size_for({0, 0, twips(text.width()), twips(text.height())});
    label()->setGeometry(pixels(at.left), pixels(at.top), pixels(size.width), pixels(size.height));
    return;
  }
  // Its own size whatever the caption, which is narrowed to fit it.
  label()->setGeometry(pixels(at.left), pixels(at.top), pixels(at.width), pixels(at.height));
  // Must follow setGeometry, as the fit reads the widget's size and position. It restarts from the
  // model's font, so a shorter caption widens again.
  fit_caption(*label(), label_.font(),
              wrapped(label()->text(), label()->alignment(), label()->size()));
}

}  // namespace forms::qt
