#include "test_support.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// The dialog tests need real widgets; they draw on the offscreen platform.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A scratch user configuration folder, whatever this machine's user has;
    // it goes when the run ends.
    const vocalith::test::TempDir configHome;
    ::setenv("XDG_CONFIG_HOME", configHome.path().c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
