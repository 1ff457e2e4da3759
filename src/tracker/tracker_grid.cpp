#include "tracker/tracker_grid.h"

#include "ui/messages.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace vocalith {

namespace {

constexpr int kPitch = TrackerGrid::kRowHeight + TrackerGrid::kLineWidth;   // row to row
const QColor kLineColour(128, 128, 128);
const QColor kFixedColour(240, 240, 240);         // header cells
const QColor kRowNumberColour(244, 244, 240);
const QColor kBeyondText(150, 150, 150);

// Data cell shading: every 16th row lightest, every 4th lighter; note and
// octave columns lean red, level columns blue; the focused and the
// selected cells darken.
QColor DataColour(int col, int row, bool focused, bool selected)
{
    const int base = row % 16 == 1 ? 224 : (row % 4 == 1 ? 208 : 176);
    int r = base, g = base, b = base;
    if (ColumnKind(col) == CellKind::Level)
        b += 15;
    else
        r += 15;
    if (focused) {
        r -= 31;
        g -= 64;
        b -= 31;
    }
    if (selected) {
        r -= 63;
        g -= 64;
    }
    return QColor(std::max(r, 0), std::max(g, 0), std::max(b, 0));
}

// The terminal-like 8-pixel fixed-pitch font of the grid.
QFont GridFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(8);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

int FixedWidth() { return ColumnWidth(0) + TrackerGrid::kLineWidth; }
// Two lines: the curve over each group of three columns, then N, O, V.
int HeaderHeight() { return 2 * kPitch; }

}  // namespace

TrackerGrid::TrackerGrid(TrackerPattern& pattern, QWidget* parent) : QAbstractScrollArea(parent), pattern_(pattern)
{
    setFont(GridFont());
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    editor_ = new QLineEdit(viewport());
    editor_->setObjectName("TrackerCellEditor");
    editor_->setFrame(false);
    editor_->setFont(font());
    editor_->setTextMargins(0, 0, 0, 0);
    editor_->setContentsMargins(0, 0, 0, 0);
    editor_->hide();
    editor_->installEventFilter(this);
    connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) {
        pattern_.setCell(col_, row_, text.toStdString());
        emit cellEdited();
    });
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    updateScrollBars();
}

CellRect TrackerGrid::selection() const
{
    return {std::min(anchorCol_, col_), std::min(anchorRow_, row_), std::max(anchorCol_, col_), std::max(anchorRow_, row_)};
}

void TrackerGrid::selectCell(int col, int row)
{
    moveTo(col, row, false);
}

void TrackerGrid::extendSelection(int col, int row)
{
    moveTo(col, row, true);
}

int TrackerGrid::visibleRows() const { return std::max(1, (viewport()->height() - HeaderHeight()) / kPitch); }

void TrackerGrid::setPatternBeyond(bool beyond)
{
    beyond_ = beyond;
    viewport()->update();
}

bool TrackerGrid::editing() const { return editor_->isVisible(); }

void TrackerGrid::closeEditor()
{
    if (!editor_->isVisible())
        return;
    const bool hadFocus = editor_->hasFocus();
    editor_->hide();
    if (hadFocus)
        setFocus();
    viewport()->update();
}

void TrackerGrid::reload()
{
    editor_->hide();
    viewport()->update();
}

// ---- geometry ----------------------------------------------------------------

int TrackerGrid::columnX(int col) const
{
    // Viewport x of a data column at or right of the first one shown.
    int x = FixedWidth();
    for (int c = left_; c < col; ++c)
        x += ColumnWidth(c) + kLineWidth;
    return x;
}

QRect TrackerGrid::cellRect(int col, int row) const
{
    if ((col != 0 && col < left_) || (row != 0 && row < top_))
        return {};
    const int x = col == 0 ? 0 : columnX(col);
    const int y = row == 0 ? kPitch : HeaderHeight() + (row - top_) * kPitch;
    return {x, y, ColumnWidth(col), kRowHeight};
}

QPoint TrackerGrid::cellAt(QPoint pos) const
{
    int col = -1;
    if (pos.x() < FixedWidth()) {
        col = 0;
    } else {
        int x = FixedWidth();
        for (int c = left_; c < kTrackerColumns; ++c) {
            x += ColumnWidth(c) + kLineWidth;
            if (pos.x() < x) {
                col = c;
                break;
            }
        }
    }
    const int row = pos.y() < HeaderHeight() ? 0 : top_ + (pos.y() - HeaderHeight()) / kPitch;
    if (col < 0 || row >= kTrackerRows)
        return {-1, -1};
    return {col, row};
}

QSize TrackerGrid::sizeHint() const
{
    int width = FixedWidth();
    for (int c = 1; c < kTrackerColumns; ++c)
        width += ColumnWidth(c) + kLineWidth;
    const int scroll = verticalScrollBar()->sizeHint().width();
    return {width + scroll + 2 * frameWidth(), HeaderHeight() + 40 * kPitch + 2 * frameWidth()};
}

void TrackerGrid::updateScrollBars()
{
    const int rows = visibleRows();
    verticalScrollBar()->setRange(1, std::max(1, kPatternRows - rows + 1));
    verticalScrollBar()->setPageStep(rows);

    // The largest first column that still fills the width.
    int lastLeft = kTrackerColumns - 1;
    int width = FixedWidth() + ColumnWidth(lastLeft) + kLineWidth;
    while (lastLeft > 1 && width + ColumnWidth(lastLeft - 1) + kLineWidth <= viewport()->width()) {
        --lastLeft;
        width += ColumnWidth(lastLeft) + kLineWidth;
    }
    horizontalScrollBar()->setRange(1, lastLeft);
    horizontalScrollBar()->setPageStep(std::max(1, kTrackerColumns - lastLeft));
    top_ = verticalScrollBar()->value();
    left_ = horizontalScrollBar()->value();
}

void TrackerGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TrackerGrid::scrollContentsBy(int, int)
{
    top_ = verticalScrollBar()->value();
    left_ = horizontalScrollBar()->value();
    if (editing())
        editor_->setGeometry(cellRect(col_, row_));
    viewport()->update();
}

// The current row goes to the middle of the visible rows; the current
// column just into view.
void TrackerGrid::scrollToCurrent()
{
    verticalScrollBar()->setValue(std::max(1, row_ - visibleRows() / 2));
    QScrollBar* h = horizontalScrollBar();
    if (col_ < h->value()) {
        h->setValue(col_);
    } else {
        while (h->value() < h->maximum() && columnX(col_) + ColumnWidth(col_) > viewport()->width())
            h->setValue(h->value() + 1);
    }
    top_ = verticalScrollBar()->value();
    left_ = h->value();
}

// ---- drawing -----------------------------------------------------------------

void TrackerGrid::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const int w = viewport()->width();
    const int h = viewport()->height();
    p.fillRect(0, 0, w, h, kLineColour);
    p.setFont(font());
    const CellRect sel = selection();
    const bool focused = hasFocus() || editor_->hasFocus();

    auto text = [&](const QRect& r, const std::string& s) {
        if (!s.empty())
            p.drawStaticText(r.left() + 1, r.top(), laidOut(s));
    };

    // Header rows and row-number column: over each group of three columns
    // the curve it shows, then the column's own header.
    p.setPen(Qt::black);
    int lastCol = left_;
    p.fillRect(QRect(0, 0, w, kRowHeight), kFixedColour);
    for (int col = 0; col < kTrackerColumns; col = col == 0 ? left_ : col + 1) {
        const QRect r = cellRect(col, 0);
        if (r.left() >= w)
            break;
        lastCol = col;
        p.fillRect(r, kFixedColour);
        text(r, ColumnHeader(col));
        if (col > 0 && (StartsColumnGroup(col) || col == left_)) {
            int end = col + 1;
            while (end < kTrackerColumns && !StartsColumnGroup(end))
                ++end;
            const int span = columnX(end) - kLineWidth - r.left();
            std::string label = ColumnGroupLabel(col, false);
            if (p.fontMetrics().horizontalAdvance(QString::fromStdString(label)) > span - 2)
                label = ColumnGroupLabel(col, true);
            p.setClipRect(QRect(r.left(), 0, span, kRowHeight));
            text(QRect(r.left(), 0, span, kRowHeight), label);
            p.setClipping(false);
            if (end < kTrackerColumns)
                p.fillRect(QRect(r.left() + span, 0, kLineWidth, kRowHeight), kLineColour);
        }
    }
    int lastRow = top_;
    p.setPen(beyond_ ? kBeyondText : QColor(Qt::black));
    for (int row = top_; row < kTrackerRows; ++row) {
        const QRect r = cellRect(0, row);
        if (r.top() >= h)
            break;
        lastRow = row;
        p.fillRect(r, kRowNumberColour);
        text(r, std::to_string(row - 1));
    }

    // Data cells.
    p.setPen(Qt::black);
    for (int row = top_; row <= lastRow; ++row) {
        for (int col = left_; col <= lastCol; ++col) {
            const QRect r = cellRect(col, row);
            const bool isCurrent = col == col_ && row == row_;
            const bool selected = col >= sel.left && col <= sel.right && row >= sel.top && row <= sel.bottom;
            p.fillRect(r, DataColour(col, row, isCurrent && focused, selected));
            text(r, pattern_.cell(col, row));
        }
    }

    if (focused && !editing()) {
        const QRect r = cellRect(col_, row_);
        if (!r.isEmpty()) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
}

const QStaticText& TrackerGrid::laidOut(const std::string& text)
{
    auto found = texts_.find(text);
    if (found != texts_.end())
        return found->second;
    if (texts_.size() > 4096)   // typed texts without end
        texts_.clear();
    QStaticText laid(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    laid.setTextFormat(Qt::PlainText);
    laid.prepare(QTransform(), font());
    return texts_.emplace(text, std::move(laid)).first->second;
}

// ---- keys and mouse ------------------------------------------------------------

bool TrackerGrid::focusNextPrevChild(bool)
{
    // Tab moves between cells, not out of the grid.
    return false;
}

void TrackerGrid::moveTo(int col, int row, bool extend)
{
    closeEditor();
    col_ = std::clamp(col, 1, kTrackerColumns - 1);
    row_ = std::clamp(row, 1, kTrackerRows - 1);
    if (!extend) {
        anchorCol_ = col_;
        anchorRow_ = row_;
    }
    scrollToCurrent();
    viewport()->update();
}

bool TrackerGrid::navigate(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up: moveTo(col_, row_ - 1, shift); return true;
    case Qt::Key_Down: moveTo(col_, row_ + 1, shift); return true;
    case Qt::Key_Left: moveTo(col_ - 1, row_, shift); return true;
    case Qt::Key_Right: moveTo(col_ + 1, row_, shift); return true;
    case Qt::Key_PageUp: moveTo(col_, row_ - visibleRows(), shift); return true;
    case Qt::Key_PageDown: moveTo(col_, row_ + visibleRows(), shift); return true;
    case Qt::Key_Home: moveTo(1, ctrl ? 1 : row_, shift); return true;
    case Qt::Key_End: moveTo(kTrackerColumns - 1, ctrl ? kTrackerRows - 1 : row_, shift); return true;
    case Qt::Key_Tab:
        if (col_ < kTrackerColumns - 1)
            moveTo(col_ + 1, row_, false);
        else if (row_ < kTrackerRows - 1)
            moveTo(1, row_ + 1, false);
        return true;
    case Qt::Key_Backtab:
        if (col_ > 1)
            moveTo(col_ - 1, row_, false);
        else if (row_ > 1)
            moveTo(kTrackerColumns - 1, row_ - 1, false);
        return true;
    default:
        return false;
    }
}

bool TrackerGrid::enterTrackerKey(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    TrackerKey key;
    key.keypad = event->modifiers() & Qt::KeypadModifier;
    const int k = event->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        key.ch = static_cast<char>('A' + (k - Qt::Key_A));
    else if (k >= Qt::Key_0 && k <= Qt::Key_9)
        key.ch = static_cast<char>('0' + (k - Qt::Key_0));
    else if (k == Qt::Key_Plus)
        key.ch = '+';
    else if (k == Qt::Key_Equal)
        key.ch = '=';
    else if (k == Qt::Key_Minus)
        key.ch = '-';
    else
        return false;

    bool handled = false;
    try {
        if (const auto row = EnterKey(pattern_, col_, row_, key, stepSize_)) {
            handled = true;
            emit cellEdited();
            moveTo(col_, *row, false);
        }
    } catch (const std::exception& e) {
        handled = true;
        ReportHandlerError(e.what());
    }
    return handled;
}

void TrackerGrid::keyPressEvent(QKeyEvent* event)
{
    // Keys sent to the grid while its editor is open belong to the editor.
    if (editing()) {
        QApplication::sendEvent(editor_, event);
        return;
    }
    const bool level = ColumnKind(col_) == CellKind::Level;
    if (!level && enterTrackerKey(event))
        return;
    if (navigate(event))
        return;
    if (level) {
        if (event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            openEditor({}, false);
            return;
        }
        const QString text = event->text();
        const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && !text.isEmpty() && text.at(0).isPrint()) {
            openEditor(text, true);
            return;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TrackerGrid::openEditor(const QString& text, bool replace)
{
    editOriginal_ = pattern_.cell(col_, row_);
    scrollToCurrent();
    editor_->setGeometry(cellRect(col_, row_).adjusted(0, 0, 8, 0));
    if (replace) {
        editor_->setText(text);
        pattern_.setCell(col_, row_, text.toStdString());
        emit cellEdited();
    } else {
        editor_->setText(QString::fromStdString(editOriginal_));
    }
    editor_->setCursorPosition(static_cast<int>(editor_->text().size()));
    editor_->show();
    editor_->setFocus();
    viewport()->update();
}

bool TrackerGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != editor_)
        return QAbstractScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut && editor_->isVisible()) {
        editor_->hide();
        viewport()->update();
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
            pattern_.setCell(col_, row_, editOriginal_);
            closeEditor();
            emit cellEdited();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            closeEditor();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            closeEditor();
            navigate(key);
            return true;
        default:
            break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Frequency cells tell the hertz of their note; headers name their column.
bool TrackerGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QPoint cell = cellAt(help->pos());
        static constexpr const char* kKinds[] = {"", "note", "octave", "level (0 silent, 127 loudest)"};
        if (cell.y() == 0 && cell.x() > 0)
            QToolTip::showText(help->globalPos(),
                               QString::fromStdString(ColumnGroupLabel(cell.x(), false)) + ": " +
                                   kKinds[static_cast<int>(ColumnKind(cell.x()))],
                               viewport());
        else if (const auto hz = CellHz(pattern_, cell.x(), cell.y()))
            QToolTip::showText(help->globalPos(), QString("%1 Hz").arg(*hz, 0, 'f', *hz < 100 ? 1 : 0), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TrackerGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint cell = cellAt(event->position().toPoint());
    setFocus();
    if (cell.x() < 1 || cell.y() < 1 || event->button() != Qt::LeftButton)
        return;
    moveTo(cell.x(), cell.y(), event->modifiers() & Qt::ShiftModifier);
}

void TrackerGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint cell = cellAt(event->position().toPoint());
    if (cell.x() < 1 || cell.y() < 1 || (cell.x() == col_ && cell.y() == row_))
        return;
    // Extending by dragging keeps the rows where they are.
    col_ = cell.x();
    row_ = cell.y();
    viewport()->update();
}

void TrackerGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint cell = cellAt(event->position().toPoint());
    if (cell.x() == col_ && cell.y() == row_ && ColumnKind(col_) == CellKind::Level)
        openEditor({}, false);
}

}  // namespace vocalith
