#pragma once

// Every control and action carries its hint the same way: the tooltip, the
// status tip (which the main window shows in its hint field) and the "hint"
// property (which the main window shows when the pointer enters a control).
// A two-part hint "Short|Long" shows the short part as tooltip and the whole
// elsewhere.

#include <QAction>
#include <QString>
#include <QWidget>

namespace vocalith {

namespace detail {
template <class Target>
void ApplyHint(Target* target, const QString& hint)
{
    target->setToolTip(hint.section('|', 0, 0));
    target->setStatusTip(hint);
    target->setProperty("hint", hint);
}
}  // namespace detail

inline void SetHint(QWidget* widget, const QString& hint) { detail::ApplyHint(widget, hint); }
inline void SetHint(QAction* action, const QString& hint) { detail::ApplyHint(action, hint); }

// A hint as the user reads it in full: "Short|Long" as "Short: Long".
inline QString ShownHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf('|');
    if (bar < 0)
        return hint.trimmed();
    const QString shortPart = hint.left(bar).trimmed();
    const QString longPart = hint.mid(bar + 1).trimmed();
    if (shortPart.isEmpty() || longPart.isEmpty())
        return shortPart + longPart;
    return shortPart + ": " + longPart;
}

}  // namespace vocalith
