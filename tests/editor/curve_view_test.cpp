#include "editor/curve_select_panel.h"
#include "editor/curve_view.h"
#include "model/synth_law.h"
#include "test_support.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace vocalith {
namespace {

TEST(CurveView, RedrawClampsSelectionAfterFrameFormatLowered)
{
    EditorState state;
    state.doc = test::TemplateFSeq();
    state.SelStart = 400;
    state.SelEnd = 300;
    FSeqSetHeader(state.doc, HeaderField::FrameFormat, 0);   // 512 -> 128 frames

    CurveView view;
    view.setEditorState(&state);
    view.setHighQualityDisplay(false);
    view.resize(635, 100);
    view.DrawFSeq();
    EXPECT_EQ(state.SelStart, 127);
    EXPECT_EQ(state.SelEnd, 127);
    ASSERT_EQ(view.bitmap().size(), QSize(635, 100));
    EXPECT_EQ(view.bitmap().format(), QImage::Format_ARGB32_Premultiplied);
    // Frame 127 lies on x = 635, so the selection line is clipped away.
    EXPECT_EQ(view.bitmap().pixel(634, 50), 0xFF000066u);   // the template loops over everything
}

TEST(CurveView, ResizeRedrawsAndRulerFollowsTheCurveArea)
{
    EditorState state;
    state.doc = test::TemplateFSeq();
    state.SelStart = state.SelEnd = 100;

    QWidget panel;
    panel.setObjectName("pnlDisplay");
    auto* layout = new QHBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* view = new CurveView(&panel);
    auto* ruler = new RulerView(&panel);
    view->setEditorState(&state);
    view->setHighQualityDisplay(false);
    ruler->setCurveView(view);
    layout->addWidget(view);
    layout->addWidget(ruler);
    panel.resize(539, 160);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    EXPECT_EQ(panel.findChild<CurveView*>("PbFSeq"), view);
    EXPECT_EQ(panel.findChild<RulerView*>("pbVert"), ruler);
    EXPECT_EQ(view->property("hint").toString(), "FSeq Data");
    EXPECT_EQ(view->minimumHeight(), 16);
    EXPECT_EQ(ruler->width(), 28);
    EXPECT_EQ(view->bitmap().size(), QSize(511, 160));
    EXPECT_EQ(view->bitmap().pixel(100, 10), 0xFFFFFFFFu);   // redrawn on resize: selection line
    ASSERT_EQ(ruler->bitmap().height(), 160);
    // The ruler is in hertz: ticks where the curves draw round frequencies.
    auto firstTickRow = [](int h) {
        const auto ticks = FreqRulerTicks(h, h, RulerUnits::Hertz);
        return ticks.empty() ? -1 : ticks.front().y;
    };
    EXPECT_EQ(ruler->units(), RulerUnits::Hertz);
    EXPECT_EQ(ruler->bitmap().pixel(0, firstTickRow(160)), qRgb(238, 238, 238));

    panel.resize(539, 320);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->bitmap().height(), 320);
    ASSERT_EQ(ruler->bitmap().height(), 320);
    EXPECT_EQ(ruler->bitmap().pixel(0, firstTickRow(320)), qRgb(238, 238, 238));
    EXPECT_EQ(ruler->bitmap().pixel(0, 8), qRgb(160, 150, 131));
}

TEST(CurveView, ReportsMouseEventsWithPositionAndButtons)
{
    CurveView view;
    view.resize(200, 100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy pressed(&view, &CurveView::mousePressed);
    QSignalSpy released(&view, &CurveView::mouseReleased);
    QSignalSpy doubled(&view, &CurveView::mouseDoubleClicked);
    QSignalSpy moved(&view, &CurveView::mouseMoved);

    QTest::mousePress(&view, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 40));
    QTest::mouseMove(&view, QPoint(35, 41));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));

    ASSERT_GE(pressed.count(), 1);
    EXPECT_EQ(pressed.first().at(0).toPoint(), QPoint(30, 40));
    EXPECT_EQ(pressed.first().at(1).value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_TRUE(pressed.first().at(3).value<Qt::KeyboardModifiers>() & Qt::ShiftModifier);
    ASSERT_GE(moved.count(), 1);
    EXPECT_EQ(moved.last().at(0).toPoint(), QPoint(35, 41));
    ASSERT_GE(released.count(), 1);
    EXPECT_EQ(released.first().at(0).toPoint(), QPoint(50, 60));
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.first().at(0).toPoint(), QPoint(7, 8));
}

// ---- the curve list and its buttons ----------------------------------------------

CurveSelection Curves(std::function<bool(int)> pick)
{
    CurveSelection s;
    for (int c = 0; c < kCurveCount; ++c)
        s.set(c, pick(c));
    return s;
}

TEST(CurveSelectPanel, ButtonsSetTheCurveSelection)
{
    // Starting from curves 5 and 32 checked.
    const CurveSelection start = Curves([](int c) { return c == 5 || c == 32; });
    struct Case {
        const char* name;
        const char* caption;
        const char* hint;
        CurveSelection expected;
    };
    const Case cases[] = {
        {"btnAllOsc", "All", "Select all curves", Curves([](int) { return true; })},
        {"btnNoOsc", "None", "Deselect all curves", Curves([](int) { return false; })},
        {"btnOsc1", "1", "Select Operator 1 (Voiced and Unvoiced)",
         Curves([](int c) { return c == 32 || (c < 32 && c % 8 == 0); })},
        {"btnOsc3", "3", "Select Operator 3 (Voiced and Unvoiced)",
         Curves([](int c) { return c == 32 || (c < 32 && c % 8 == 2); })},
        {"btnOsc8", "8", "Select Operator 8 (Voiced and Unvoiced)",
         Curves([](int c) { return c == 32 || (c < 32 && c % 8 == 7); })},
        {"btnFP", "Freq", "Select the Fundamental Pitch only", Curves([](int c) { return c == 32; })},
        {"btnVF", "Freq", "Select All Voiced Frequency Curves", Curves([](int c) { return c < 8; })},
        {"btnVL", "Level", "Select All Voiced Level Curves", Curves([](int c) { return c >= 8 && c < 16; })},
        {"bntUF", "Freq", "Select All unVoiced Frequency Curves", Curves([](int c) { return c >= 16 && c < 24; })},
        {"btnUL", "Level", "Select All unVoiced Level Curves", Curves([](int c) { return c >= 24 && c < 32; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurveSelection curves = start;
        CurveSelectPanel panel(&curves);
        panel.show();
        QSignalSpy changed(&panel, &CurveSelectPanel::changed);
        auto* button = panel.findChild<QPushButton*>(c.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), c.caption);
        EXPECT_EQ(button->toolTip(), c.hint);
        EXPECT_EQ(button->property("hint").toString(), c.hint);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(curves, c.expected) << curves.to_string();
        EXPECT_EQ(changed.count(), 1);
        for (int i = 0; i < kCurveCount; ++i)
            EXPECT_EQ(panel.curveBox(i)->isChecked(), curves.test(i)) << i;
    }
}

TEST(CurveSelectPanel, ClickInTheListTogglesOneCurve)
{
    CurveSelection curves;
    CurveSelectPanel panel(&curves);
    panel.resize(300, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto* list = panel.findChild<QWidget*>("cbOsc");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->property("hint").toString().startsWith("Select Curves."));
    // Item 32, the pitch, is alone in the fifth column, first row.
    auto* pitch = list->findChild<QCheckBox*>("cbOsc32");
    auto* v9 = list->findChild<QCheckBox*>("cbOsc9");
    ASSERT_TRUE(pitch && v9);
    EXPECT_GT(pitch->x(), v9->x());
    EXPECT_LT(pitch->y(), v9->y());
    EXPECT_EQ(list->findChild<QCheckBox*>("cbOsc1")->x(), list->findChild<QCheckBox*>("cbOsc0")->x());

    QSignalSpy changed(&panel, &CurveSelectPanel::changed);
    QTest::mouseClick(v9, Qt::LeftButton, Qt::NoModifier, v9->rect().center());
    EXPECT_EQ(curves, Curves([](int c) { return c == 9; }));
    QTest::mouseClick(v9, Qt::LeftButton, Qt::NoModifier, v9->rect().center());
    EXPECT_TRUE(curves.none());
    EXPECT_EQ(changed.count(), 2);

    // The owner changes the bitset and shows it without a change signal.
    curves.set(17);
    panel.syncFromCurves();
    EXPECT_TRUE(panel.curveBox(17)->isChecked());
    EXPECT_EQ(changed.count(), 2);
}

}  // namespace
}  // namespace vocalith
