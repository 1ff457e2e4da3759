#include "app/window_layout.h"

#include "settings/settings_store.h"

#include <QByteArray>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace vocalith {
namespace {

constexpr QSize kMinimumWindow{676, 612};
constexpr double kFirstStartShare = 0.75;

QByteArray StoredBytes(const char* key)
{
    return QByteArray::fromBase64(QByteArray::fromStdString(ReadIniString("UI", key, "")));
}

}  // namespace

void PlaceFirstTime(QMainWindow& window)
{
    QSize size = kMinimumWindow;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        size = (area.size() * kFirstStartShare).expandedTo(kMinimumWindow).boundedTo(area.size().expandedTo(kMinimumWindow));
    }
    window.resize(size);
    if (screen)
        window.move(screen->availableGeometry().center() - window.rect().center());
}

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

}  // namespace vocalith
