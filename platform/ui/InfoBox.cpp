/*
 * Shows a text with OK and, on request, Cancel, and returns which of the two ended it. One box is
 * built on first use and filled again for each message, so whatever differs between messages is
 * set before ShowModal. Under an unseen hook only the message and the Cancel button's visibility
 * are set.
 */
#include "platform/ui/InfoBox.h"
#include "platform/ui/Text.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/ui/Form.h"

namespace platform {

class InfoBox : public Form {
public:
  InfoBox() {
    auto* icon = new QLabel(this);
    int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMaximumWidth(520);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ok = AddButton("OK", mrOk);
    ok->setDefault(true);
    cancel = AddButton("Cancel", mrCancel);

    auto* text = new QHBoxLayout;
    text->addWidget(icon);
    text->addWidget(label, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* all = new QVBoxLayout(this);
    all->addLayout(text);
    all->addLayout(buttons);
    // The window follows the layout's size hint, so the user cannot resize it.
    all->setSizeConstraint(QLayout::SetFixedSize);
  }
  std::string MessageText() const override { return message; }

  QLabel* label;
  QPushButton* ok;
  QPushButton* cancel;
  std::string message;
};

int ShowInformationBox(const std::string& text, bool withCancel) {
  // Created on first use and kept; a box asked for while it is already up gets one of its
  // own, so that neither message is lost.
  static InfoBox* kept = nullptr;
  if (!kept) kept = new InfoBox;
  // A second box is needed only when a message is asked for during the kept one's show; it is
  // deleted below.
  InfoBox* box = kept->InModalShow() ? new InfoBox : kept;

  box->message = text;
  box->cancel->setVisible(withCancel);
  if (!ModalHookUnseen()) {
    box->setWindowTitle(QGuiApplication::applicationDisplayName());
    box->label->setText(ToQDisplayText(text));
    // The kept box may still have its focus on Cancel from an earlier show.
    box->ok->setFocus();
    box->adjustSize();
    ScreenRect area = WorkArea();
    // Centred in the work area: 1920 wide from 0, a box of 400 starts at 760.
    box->move(area.left + (area.Width() - box->width()) / 2,
              area.top + (area.Height() - box->height()) / 2);
  }
  int result = box->ShowModal();
  if (box != kept) delete box;
  // Escape gives mrCancel even when Cancel is hidden.
  return result == mrOk ? mrOk : mrCancel;
}

} // namespace platform
