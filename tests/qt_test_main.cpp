#include "test_support.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

// The one main() of the widget tests: real widgets on the offscreen platform,
// and a scratch user configuration folder, whatever this machine's user has,
// that goes when the run ends.
int main(int argc, char** argv)
{
    // A run may choose the offscreen platform's screens (offscreen:configfile=...).
    const char* platform = ::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string_view(platform).substr(0, 9) != "offscreen")
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const vocalith::test::TempDir configHome;
    ::setenv("XDG_CONFIG_HOME", configHome.path().c_str(), 1);
    const vocalith::test::TempDir dataHome;
    ::setenv("XDG_DATA_HOME", dataHome.path().c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
