// The bandwidth label and the vocoder keyboard, driven with mouse events.

#include "import/value_label.h"
#include "import/vocoder_page.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vocalith {
namespace {

// A drag as the platform delivers it: press, moves with the button held
// (Shift as given per move), release.
struct Drag {
    TParLbl& label;
    QPoint start{10, 40};

    void press(Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::mousePress(&label, Qt::LeftButton, mods, start); }
    void moveBy(int dy, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF local(start.x(), start.y() + dy);
        QMouseEvent move(QEvent::MouseMove, local, label.mapToGlobal(local), Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(&label, &move);
    }
    void release(int dy) { QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, dy)); }
};

TEST(VocoderKeyboard, InitialKeysGiveAnAMajorSpreadAndItsBandwidths)
{
    VocoderPage page;
    const double hz[] = {440, 659.255113825740, 880, 1318.51022765148, 1760, 2637.02045530296, 3520, 5274.04091060592};
    const int bands[] = {219, 219, 221, 439, 441, 877, 883, 1754};
    const char* notes[] = {"A  4", "E  5", "A  5", "E  6", "A  6", "E  7", "A  7", "E  8"};
    for (int r = 0; r < kVocoderRows; ++r) {
        SCOPED_TRACE(r);
        const auto i = static_cast<std::size_t>(r);
        EXPECT_FALSE(page.rows[i]->isHidden());
        EXPECT_EQ(page.Note[i]->text().toStdString(), notes[r]);
        // The analysis gets the full frequency, the row shows two decimals at most.
        EXPECT_NEAR(std::stod(page.OpFreqText(r)), hz[r], 1e-9);
        EXPECT_LE(QString::fromStdString(page.OpFreqText(r)).remove('.').size(), 15);
        EXPECT_NEAR(page.op[i]->text().toDouble(), hz[r], 0.005);
        EXPECT_LE(page.op[i]->text().size() - page.op[i]->text().indexOf('.'), 3);
        EXPECT_EQ(page.b[i]->GetValue(), bands[r]);
    }
    EXPECT_EQ(page.op[0]->text(), "440.0");
    EXPECT_EQ(page.op[1]->text(), "659.26");
    EXPECT_EQ(page.OpFreqText(0), "440");
    EXPECT_EQ(page.op[6]->text(), "3520.0");
    EXPECT_TRUE(page.VocodeError->isHidden());
    EXPECT_EQ(page.octaveLabels[0]->text(), "C4");
    EXPECT_EQ(page.octaveLabels[5]->text(), "C9");
    // The last band lies past the label's maximum and shows all the same.
    EXPECT_EQ(page.b[7]->text(), "1754");
}

TEST(VocoderKeyboard, ClickingKeysTogglesThemAndRefillsTheRows)
{
    VocoderPage page;
    // A ninth key above the others: the eight lowest stay, the notice shows.
    QTest::mouseClick(page.key(60), Qt::LeftButton);
    EXPECT_TRUE(page.key(60)->selected());
    EXPECT_FALSE(page.VocodeError->isHidden());
    EXPECT_EQ(page.Note[7]->text(), "E  8");

    // A ninth key below the others pushes the highest out.
    QTest::mouseClick(page.key(60), Qt::LeftButton);
    EXPECT_TRUE(page.VocodeError->isHidden());
    QTest::mouseClick(page.key(0), Qt::LeftButton);
    EXPECT_FALSE(page.VocodeError->isHidden());
    EXPECT_EQ(page.Note[0]->text(), "C  4");
    EXPECT_EQ(page.Note[7]->text(), "A  7");
    EXPECT_EQ(page.key(0)->palette().color(QPalette::Window), QColor(255, 210, 83));

    // Down to three keys: rows 4 to 8 hidden with "0", b4 the negative difference.
    for (int k : {0, 28, 33, 40, 45, 52})
        QTest::mouseClick(page.key(k), Qt::LeftButton);
    EXPECT_TRUE(page.VocodeError->isHidden());
    for (int r = 3; r < kVocoderRows; ++r) {
        EXPECT_TRUE(page.rows[static_cast<std::size_t>(r)]->isHidden()) << r;
        EXPECT_EQ(page.op[static_cast<std::size_t>(r)]->text(), "0") << r;
        EXPECT_TRUE(page.Note[static_cast<std::size_t>(r)]->text().isEmpty()) << r;
    }
    EXPECT_EQ(page.b[3]->GetValue(), -880);
    EXPECT_EQ(page.b[4]->GetValue(), 0);
    EXPECT_EQ(page.key(0)->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(page.key(1)->palette().color(QPalette::Window), QColor(Qt::black));
}

TEST(VocoderKeyboard, TrackbarShiftsOctavesAndKeepsTheKeys)
{
    VocoderPage page;
    page.TrackBar1->setValue(1);
    EXPECT_EQ(page.octaveLabels[0]->text(), "C5");
    EXPECT_EQ(page.octaveLabels[5]->text(), "C10");
    EXPECT_EQ(page.op[0]->text(), "880.0");
    EXPECT_EQ(page.Note[0]->text(), "A  5");
    EXPECT_EQ(page.b[0]->GetValue(), 439);
    EXPECT_TRUE(page.key(9)->selected());
    page.TrackBar1->setValue(-3);
    EXPECT_EQ(page.octaveLabels[0]->text(), "C1");
    EXPECT_EQ(page.op[0]->text(), "55.0");
    EXPECT_EQ(page.OpFreqText(0), "55");
}

TEST(BandwidthLabel, DragsRightClicksAndShift)
{
    VocoderPage page;
    TParLbl& b1 = *page.b[0];
    TParLbl& b2 = *page.b[1];
    ASSERT_EQ(b1.GetValue(), 219);
    {
        Drag d{b1};
        d.press();
        d.moveBy(-2);   // less than one step
        EXPECT_EQ(b1.GetValue(), 219);
        d.moveBy(-30);
        EXPECT_EQ(b1.GetValue(), 229);
        d.release(-30);
    }
    b1.SetValue(219);
    {
        Drag d{b1};
        d.press(Qt::ShiftModifier);
        d.moveBy(-30, Qt::ShiftModifier);
        EXPECT_EQ(b1.GetValue(), 319);
        // Shift let go in the drag: the value stays, the next steps are single ones.
        d.moveBy(-33);
        EXPECT_EQ(b1.GetValue(), 319);
        d.moveBy(-36);
        EXPECT_EQ(b1.GetValue(), 320);
        d.moveBy(-3);
        EXPECT_EQ(b1.GetValue(), 309);
        d.release(-3);
    }
    QTest::mouseClick(&b1, Qt::RightButton);
    EXPECT_EQ(b1.GetValue(), 10);

    // The logarithmic style counts from its start value, not from the keyboard's 219.
    ASSERT_EQ(b2.GetValue(), 219);
    {
        Drag d{b2};
        d.press();
        d.moveBy(-3);
        EXPECT_EQ(b2.GetValue(), 15);
        d.moveBy(-30);   // 15 x 1.01^10 = 16.57
        EXPECT_EQ(b2.GetValue(), 17);
        d.moveBy(30);    // 15 / 1.01^10 = 13.58
        EXPECT_EQ(b2.GetValue(), 14);
        EXPECT_EQ(b2.palette().color(QPalette::WindowText), QColor(Qt::black));
        d.moveBy(3000);  // far below: held at the minimum
        EXPECT_EQ(b2.GetValue(), 1);
        d.moveBy(-30000);   // far above: held at the maximum
        EXPECT_EQ(b2.GetValue(), 1000);
        d.release(0);
    }
    // Dragging down the linear label stops at 1.
    {
        Drag d{b1};
        d.press();
        d.moveBy(300);
        EXPECT_EQ(b1.GetValue(), 1);
        d.release(300);
    }
}

TEST(BandwidthLabel, ValueTextAndStartValue)
{
    TParLbl label;
    EXPECT_EQ(label.GetValue(), 100);
    EXPECT_EQ(label.width(), 31);
    label.setText("12x");
    EXPECT_EQ(label.GetValue(), 0);
    label.SetValue(-5000);
    EXPECT_EQ(label.text(), "-5000");
    label.setValueStart(2000);
    EXPECT_EQ(label.valueStart(), 1000);
    EXPECT_EQ(label.GetValue(), 1000);
    label.setValueStart(-1);
    EXPECT_EQ(label.GetValue(), 0);
}

}  // namespace
}  // namespace vocalith
