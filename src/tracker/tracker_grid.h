#pragma once

// The tracker's grid: an owner-drawn table of 51 x 65 cells over a
// TrackerPattern, with a fixed header row and a fixed row-number column.
// It keeps the current cell and a range selection, types notes and octaves
// through the pattern's key entry, and edits level cells in place.

#include "tracker/pattern.h"

#include <QAbstractScrollArea>
#include <QStaticText>

#include <functional>
#include <string>
#include <unordered_map>

class QLineEdit;

namespace vocalith {

class TrackerGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TrackerGrid(TrackerPattern& pattern, QWidget* parent = nullptr);

    static constexpr int kRowHeight = 11;
    static constexpr int kLineWidth = 1;

    int currentCol() const { return col_; }
    int currentRow() const { return row_; }
    // The selected cells: the range between the anchor and the current cell.
    CellRect selection() const;
    // Makes (col, row) current and the only selected cell, with the current
    // row in the middle of the visible rows.
    void selectCell(int col, int row);
    // Moves the current cell to (col, row), keeping the selection's anchor.
    void extendSelection(int col, int row);

    int topRow() const { return top_; }
    int visibleRows() const;

    void setStepSize(int rows) { stepSize_ = rows; }
    // Row numbers are drawn grey while the pattern lies beyond the FSeq.
    void setPatternBeyond(bool beyond);

    bool editing() const;
    QLineEdit* editor() const { return editor_; }
    // Puts away the in-place editor; its text is already in the cell.
    void closeEditor();
    // The pattern changed behind the grid's back: drops the editor, redraws.
    void reload();

    // Pixel rectangle of a cell in the viewport; empty when scrolled away.
    QRect cellRect(int col, int row) const;
    QSize sizeHint() const override;

signals:
    // A cell's text changed by typing.
    void cellEdited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void moveTo(int col, int row, bool extend);
    bool navigate(QKeyEvent* event);
    bool enterTrackerKey(QKeyEvent* event);
    void openEditor(const QString& text, bool replace);
    void updateScrollBars();
    void scrollToCurrent();
    QPoint cellAt(QPoint pos) const;
    const QStaticText& laidOut(const std::string& text);
    int columnX(int col) const;

    TrackerPattern& pattern_;
    QLineEdit* editor_ = nullptr;   // event filters may run before the constructor sets it
    int col_ = 1, row_ = 1;
    int anchorCol_ = 1, anchorRow_ = 1;
    int top_ = 1, left_ = 1;   // first data row and column shown
    int stepSize_ = 4;
    bool editMode_ = false;    // in-place editing switched on
    bool beyond_ = false;
    std::string editOriginal_;
    // Laid-out texts by content: a pattern holds few distinct ones.
    std::unordered_map<std::string, QStaticText> texts_;
};

}  // namespace vocalith
