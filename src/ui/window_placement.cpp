#include "ui/window_placement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vocalith {

void KeepOnScreen(QWidget* window, const QWidget* anchor)
{
    QScreen* screen = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame the window system adds is not known before the window is
    // mapped; the difference to the client area is, once it has been.
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const int extraW = std::max(0, frame.width() - client.width());
    const int extraH = std::max(0, frame.height() - client.height());
    QSize size = client.size();
    size.setWidth(std::min(size.width(), area.width() - extraW));
    size.setHeight(std::min(size.height(), area.height() - extraH));
    if (size != client.size())
        window->resize(size.expandedTo(window->minimumSize().boundedTo(area.size())));
    QRect wanted(frame.topLeft(), QSize(window->width() + extraW, window->height() + extraH));
    wanted.moveLeft(std::clamp(wanted.left(), area.left(), std::max(area.left(), area.right() + 1 - wanted.width())));
    wanted.moveTop(std::clamp(wanted.top(), area.top(), std::max(area.top(), area.bottom() + 1 - wanted.height())));
    if (wanted.topLeft() != frame.topLeft())
        window->move(wanted.topLeft());
}

WindowPlacer::WindowPlacer(QWidget* anchor) : QObject(anchor), anchor_(anchor)
{
    qApp->installEventFilter(this);
}

WindowPlacer::~WindowPlacer() { qApp->removeEventFilter(this); }

bool WindowPlacer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Menus, tool tips and combo lists place themselves.
        const Qt::WindowType type = w->windowType();
        if (w->isWindow() && w != anchor_ && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool)) {
            if (!w->testAttribute(Qt::WA_Moved)) {
                QRect r = w->frameGeometry();
                r.moveCenter(anchor_->frameGeometry().center());
                w->move(r.topLeft());
            }
            KeepOnScreen(w, anchor_);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vocalith
