#include "app/command_line.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (const auto status = vocalith::HandleCommandLine(argc, argv))
        return *status;
    QApplication qapp(argc, argv);
    auto app = vocalith::StartVocalith();
    if (!app)
        return 1;
    vocalith::ShowFirstRunConfiguration(*app);
    vocalith::OpenHandedFile(*app, QApplication::arguments());
    return qapp.exec();
}
