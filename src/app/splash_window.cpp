#include "app/splash_window.h"

#include "import/analysis_run.h"
#include "ui/messages.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace vocalith {
namespace {

// The picture behind the texts: a formant-like sweep of curves over a dark ramp.
QPixmap SplashPicture(QSize size)
{
    QPixmap pix(size);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ramp(0, 0, 0, size.height());
    ramp.setColorAt(0, QColor(0, 0, 0));
    ramp.setColorAt(1, QColor(0, 0, 110));
    p.fillRect(pix.rect(), ramp);
    const QColor colours[] = {QColor(255, 102, 102), QColor(0, 255, 255), QColor(255, 170, 0), QColor(170, 0, 255)};
    for (int c = 0; c < 4; ++c) {
        QPainterPath path;
        for (int x = 0; x <= size.width(); x += 4) {
            const double t = x / double(size.width());
            const double y = size.height() * (0.25 + 0.15 * c + 0.08 * std::sin(6.28 * (t * (c + 1.5) + c * 0.3)));
            x == 0 ? path.moveTo(x, y) : path.lineTo(x, y);
        }
        QColor pen = colours[c];
        pen.setAlpha(150);
        p.setPen(QPen(pen, 2));
        p.drawPath(path);
    }
    QFont title("Sans", 40, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(24, 20, size.width() - 48, 70), Qt::AlignLeft | Qt::AlignVCenter, "Vocalith");
    QFont sub("Sans", 11);
    p.setFont(sub);
    p.drawText(QRect(28, 86, size.width() - 48, 24), Qt::AlignLeft, "Formant Sequence editor for the Yamaha FS1R");
    return pix;
}

QLabel* WhiteLabel(const QString& text, QWidget* parent, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
    label->setStyleSheet("color: white; background: transparent;");
    return label;
}

}  // namespace

TfrmSplash::TfrmSplash(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog)
{
    setObjectName("frmSplash");
    setFixedSize(640, 346);
    setStyleSheet("QDialog#frmSplash { background: white; }");

    auto* picture = new QLabel(this);
    picture->setObjectName("imgSplash");
    picture->setGeometry(rect());
    picture->setPixmap(SplashPicture(size()));

    version_ = WhiteLabel(QString(), this);
    version_->setObjectName("lblVersion");
    version_->setGeometry(30, 112, 300, 20);

    struct Credit { const char* heading; const char* name; } credits[] = {
        {"Programming:", "The Vocalith developers"},
        {"Installer:", "Debian packages and CMake"},
        {"Analysis:", "Praat by Paul Boersma and David Weenink"},
    };
    int y = 170;
    for (const auto& c : credits) {
        WhiteLabel(c.heading, this, true)->setGeometry(30, y, 120, 20);
        WhiteLabel(c.name, this)->setGeometry(150, y, 400, 20);
        y += 24;
    }

    analyzer_ = WhiteLabel(QString(), this);
    analyzer_->setObjectName("lblAnalyzer");
    analyzer_->setGeometry(150, y, 460, 20);
    y += 24;

    mail_ = WhiteLabel(kContact, this);
    mail_->setObjectName("lblMail");
    mail_->setGeometry(30, y + 12, 300, 20);
    mail_->setCursor(Qt::PointingHandCursor);
    mail_->setStyleSheet("color: #ffff99; background: transparent; text-decoration: underline;");
    mail_->installEventFilter(this);

    auto* ok = new QPushButton("&Ok", this);
    ok->setObjectName("btnOk");
    ok->setGeometry(640 - 100, 346 - 40, 80, 26);
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { accept(); }); });

    timer_ = new QTimer(this);
    timer_->setObjectName("tmrSplash");
    timer_->setSingleShot(true);
    timer_->setInterval(4000);
    connect(timer_, &QTimer::timeout, this, [this] { Guarded([this] { close(); }); });
}

void TfrmSplash::showEvent(QShowEvent* event)
{
    version_->setText(Version());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

QString TfrmSplash::Version() { return QStringLiteral("version " VOCALITH_VERSION); }

QString TfrmSplash::AnalyzerText()
{
    const QString program = AnalysisRun::AnalyzerProgram();
    const QString found = program.contains('/') ? program : QStandardPaths::findExecutable(program);
    if (found.isEmpty() || !QFileInfo(found).isExecutable())
        return program + " (not found)";
    // Praat answers --version with one line ("Praat 6.3.09 (March 2 2023)").
    QProcess run;
    run.start(found, {"--version"});
    QString version;
    if (run.waitForFinished(3000) && run.exitStatus() == QProcess::NormalExit)
        version = QString::fromLocal8Bit(run.readAllStandardOutput()).section('\n', 0, 0).trimmed();
    else
        run.kill();
    return version.isEmpty() ? found : found + " (" + version + ")";
}

void TfrmSplash::showSplash()
{
    setModal(false);
    show();
    repaint();
    if (timer_->interval() > 0)
        timer_->start();
}

void TfrmSplash::showAbout()
{
    timer_->stop();
    timer_->setInterval(0);
    analyzer_->setText(AnalyzerText());
    exec();
}

bool TfrmSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mail_ && event->type() == QEvent::MouseButtonRelease) {
        Guarded([this] { openMail(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSplash::openMail()
{
    const QString address = mail_->text();
    const QUrl url(QStringLiteral("mailto:") + address + QStringLiteral("?subject=\"vocalith\""));
    if (!QDesktopServices::openUrl(url))
        AppMessages().error("Vocalith", "Unable to start an e-mail program for " + address.toStdString() + ".");
}

}  // namespace vocalith
