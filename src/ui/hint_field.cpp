#include "ui/hint_field.h"

#include "ui/hint.h"

#include <QEvent>
#include <QVariant>

namespace vocalith {

HintField::HintField(QWidget* parent) : QLabel("Hint will appear here if you move the cursor over a control", parent)
{
    setObjectName("lblHintField");
    setWordWrap(true);
    setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

void HintField::watch(QWidget* root)
{
    root->installEventFilter(this);
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->property("hint").isValid())
            w->installEventFilter(this);
}

bool HintField::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        const QVariant hint = watched->property("hint");
        if (hint.isValid())
            setText(ShownHint(hint.toString()));
    }
    return QLabel::eventFilter(watched, event);
}

}  // namespace vocalith
