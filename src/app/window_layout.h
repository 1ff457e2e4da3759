#pragma once

// The main window's size, place and dock layout: the first start's size,
// the layout kept in Vocalith.ini between runs, and the panel strip's share
// of the height while the window is resized.

#include <QList>

class QDockWidget;
class QMainWindow;

namespace vocalith {

// The strip of dock panels starts this high; the user may drag it.
inline constexpr int kPanelStripHeight = 243;

// Three quarters of the screen, widened up to the whole screen for minWidth
// (what the panels need side by side), never below 676 x 612 unless the
// screen is smaller, centred; room is left for the window's frame.
void PlaceFirstTime(QMainWindow& window, int minWidth = 0);
// Whether [UI] of Vocalith.ini holds a geometry: not on the first start.
bool HasStoredGeometry();
// Geometry and dock layout from [UI] of Vocalith.ini, when stored.
void RestoreLayout(QMainWindow& window);
void StoreLayout(const QMainWindow& window);
// Scales the visible docked panels of the bottom strip with the window's height.
void KeepStripShare(QMainWindow& window, const QList<QDockWidget*>& docks, int oldHeight, int newHeight);
// The width the docked panels of the bottom strip that are not hidden need
// side by side to show their contents without scrolling sideways.
int StripWidthNeeded(const QMainWindow& window, const QList<QDockWidget*>& docks);
// Gives each visible panel of the strip the width its contents need, when the
// window has room for all of them and one of them is short (the width left
// over is shared as the panels share the strip now), and the strip the height
// its tallest panel needs where the curves keep room above it.
void FitStripWidths(QMainWindow& window, const QList<QDockWidget*>& docks);

}  // namespace vocalith
