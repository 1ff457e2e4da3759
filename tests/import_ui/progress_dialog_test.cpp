// The progress window of an analysis: Cancel asks, the run's end closes.

#include "import/analysis_progress_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace vocalith {
namespace {

TEST(ImportProgress, CancelAsksAndOnlyTheEndOfTheRunCloses)
{
    TfrmImportProgress progress;
    QSignalSpy asked(&progress, &TfrmImportProgress::cancelRequested);
    progress.begin("/tmp/some folder/voice.wav");
    progress.setPass("Formant detection");
    progress.show();
    EXPECT_EQ(progress.windowTitle(), "Importing voice.wav");
    EXPECT_EQ(progress.lblPass->text(), "Formant detection");
    EXPECT_EQ(progress.lblElapsed->text(), "Elapsed time: 0:00");

    QTest::mouseClick(progress.btnCancel, Qt::LeftButton);
    EXPECT_EQ(asked.count(), 1);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_FALSE(progress.btnCancel->isEnabled());
    QTest::keyClick(&progress, Qt::Key_Escape);
    progress.close();
    EXPECT_TRUE(progress.isVisible());

    progress.finish();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(asked.count(), 1);
}

TEST(ImportProgress, ElapsedTimeText)
{
    EXPECT_EQ(ElapsedText(0), "Elapsed time: 0:00");
    EXPECT_EQ(ElapsedText(65400), "Elapsed time: 1:05");
}

}  // namespace
}  // namespace vocalith
