#pragma once

// The import dialog's help box shows the whole hint of the control under the
// pointer. A control takes part when it carries the "helpMove" mark; one that
// takes part without a hint empties the box.

#include "ui/hint.h"

#include <QVariant>

namespace vocalith {

inline void SetHelp(QWidget* w, const QString& hint = QString())
{
    SetHint(w, hint);
    w->setProperty("helpMove", true);
}

}  // namespace vocalith
