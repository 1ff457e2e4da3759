#include "app/window_layout.h"

#include "settings/settings_store.h"

#include <QByteArray>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>

namespace vocalith {
namespace {

constexpr QSize kMinimumWindow{676, 612};
constexpr double kFirstStartShare = 0.75;
// Room kept for the frame a window manager puts around the window (title
// bar and borders), which is not known before the window is shown.
constexpr QSize kFrameAllowance{16, 48};
// What the window keeps above the panel strip for the curves (with menus and
// tool bars) before a panel may be scrolled instead.
constexpr int kCurveAreaRoom = 360;

QByteArray StoredBytes(const char* key)
{
    return QByteArray::fromBase64(QByteArray::fromStdString(ReadIniString("UI", key, "")));
}

}  // namespace

// The frame, not only the client area, fits the screen: a window as large
// as the screen would put its status bar below the screen's edge.
void PlaceFirstTime(QMainWindow& window, int minWidth)
{
    QSize size = kMinimumWindow;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QSize room = (area.size() - kFrameAllowance).expandedTo(QSize(1, 1));
        size = (area.size() * kFirstStartShare).expandedTo(kMinimumWindow);
        // A small screen is used whole rather than hide part of a panel.
        if (size.width() < minWidth)
            size = room;
        size = size.boundedTo(room);
    }
    window.resize(size);
    if (screen) {
        QRect frame(QPoint(), size + kFrameAllowance);
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

bool HasStoredGeometry() { return !StoredBytes("Geometry").isEmpty(); }

void RestoreLayout(QMainWindow& window)
{
    if (const QByteArray geometry = StoredBytes("Geometry"); !geometry.isEmpty())
        window.restoreGeometry(geometry);
    if (const QByteArray layout = StoredBytes("WindowState"); !layout.isEmpty())
        window.restoreState(layout);
}

void StoreLayout(const QMainWindow& window)
{
    WriteIniString("UI", "Geometry", window.saveGeometry().toBase64().toStdString());
    WriteIniString("UI", "WindowState", window.saveState().toBase64().toStdString());
}

void KeepStripShare(QMainWindow& window, const QList<QDockWidget*>& docks, int oldHeight, int newHeight)
{
    if (oldHeight <= 0 || oldHeight == newHeight || !window.isVisible())
        return;
    QList<QDockWidget*> strip;
    QList<int> heights;
    for (QDockWidget* dock : docks)
        if (dock->isVisible() && !dock->isFloating() && window.dockWidgetArea(dock) == Qt::BottomDockWidgetArea) {
            strip.push_back(dock);
            heights.push_back(static_cast<int>(static_cast<long long>(dock->height()) * newHeight / oldHeight));
        }
    if (!strip.isEmpty())
        window.resizeDocks(strip, heights, Qt::Vertical);
}

namespace {

bool InStrip(const QMainWindow& window, const QDockWidget* dock)
{
    return !dock->isHidden() && !dock->isFloating() && window.dockWidgetArea(const_cast<QDockWidget*>(dock)) == Qt::BottomDockWidgetArea &&
           window.tabifiedDockWidgets(const_cast<QDockWidget*>(dock)).isEmpty();
}

// A panel's contents at their smallest, its scroll bar and the dock's frame:
// as they are on a shown window, else as the style says.
int WidthNeeded(const QDockWidget* dock)
{
    const auto* scroll = qobject_cast<const QScrollArea*>(dock->widget());
    if (!scroll || !scroll->widget())
        return dock->minimumSizeHint().width();
    if (dock->isVisible())
        return scroll->widget()->minimumSizeHint().width() + dock->width() - scroll->viewport()->width();
    const QStyle* style = dock->style();
    const int frame = 2 * style->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, dock) + 2 * scroll->frameWidth();
    return scroll->widget()->minimumSizeHint().width() + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll) +
           frame;
}

}  // namespace

int StripWidthNeeded(const QMainWindow& window, const QList<QDockWidget*>& docks)
{
    int width = 0;
    for (const QDockWidget* dock : docks)
        if (InStrip(window, dock))
            width += WidthNeeded(dock) + window.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, &window);
    return width;
}

void FitStripWidths(QMainWindow& window, const QList<QDockWidget*>& docks)
{
    if (!window.isVisible())
        return;
    QList<QDockWidget*> strip;
    QList<int> need;
    int total = 0, needed = 0;
    bool short_ = false;
    for (QDockWidget* dock : docks) {
        if (!InStrip(window, dock) || !dock->isVisible())
            continue;
        strip.push_back(dock);
        need.push_back(WidthNeeded(dock));
        total += dock->width();
        needed += need.back();
        short_ = short_ || dock->width() < need.back();
    }
    if (short_ && needed <= total) {
        const int extra = total - needed;
        QList<int> widths;
        for (int i = 0; i < strip.size(); ++i)
            widths.push_back(need[i] + static_cast<int>(static_cast<long long>(extra) * strip[i]->width() / total));
        window.resizeDocks(strip, widths, Qt::Horizontal);
    }

    // The strip as high as its tallest panel needs, while the curves keep
    // a useful height above it.
    int height = 0, tallest = 0;
    for (QDockWidget* dock : strip) {
        const auto* scroll = qobject_cast<const QScrollArea*>(dock->widget());
        if (!scroll || !scroll->widget())
            continue;
        height = std::max(height, dock->height());
        tallest = std::max(tallest, scroll->widget()->minimumSizeHint().height() + dock->height() - scroll->viewport()->height());
    }
    if (height < tallest && window.height() - tallest >= kCurveAreaRoom)
        window.resizeDocks(strip, QList<int>(strip.size(), tallest), Qt::Vertical);
}

}  // namespace vocalith
