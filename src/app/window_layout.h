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

// Three quarters of the screen, never below 676 x 612, centred.
void PlaceFirstTime(QMainWindow& window);
// Geometry and dock layout from [UI] of Vocalith.ini, when stored.
void RestoreLayout(QMainWindow& window);
void StoreLayout(const QMainWindow& window);
// Scales the visible docked panels of the bottom strip with the window's height.
void KeepStripShare(QMainWindow& window, const QList<QDockWidget*>& docks, int oldHeight, int newHeight);

}  // namespace vocalith
