// A small Qt window of another application for the Wayland tests, on Qt's Wayland platform:
// its app_id and title are chosen by the test, it reports on standard output and takes
// commands on standard input.
//
//   quilby_wayland_test_window --app-id ID [--title TEXT] [--color RRGGBB]
//
// Output: "ready" once the window is shown; "closed" when the compositor asks it to close
// (the program then ends). Input: "title TEXT" sets the title; "maximize" maximises the
// window; end of input ends the program.

#include <cstdio>

#include <unistd.h>

#include <QCloseEvent>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>

using namespace Qt::StringLiterals;

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class FixtureWindow final : public QRasterWindow
{
public:
    explicit FixtureWindow(QColor color) : m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), m_color);
        if (!m_said) {
            m_said = true;
            say("ready");
        }
    }
    void closeEvent(QCloseEvent* event) override
    {
        say("closed");
        event->accept();
        QCoreApplication::quit();
    }

private:
    QColor m_color;
    bool m_said = false;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption appID(u"app-id"_s, u"The window's app_id."_s, u"id"_s);
    const QCommandLineOption title(u"title"_s, u"The window's title."_s, u"text"_s, u"Fixture"_s);
    const QCommandLineOption color(u"color"_s, u"Its colour."_s, u"rrggbb"_s, u"3366cc"_s);
    parser.addOptions({appID, title, color});
    parser.process(app);
    QGuiApplication::setDesktopFileName(parser.value(appID));

    FixtureWindow window(QColor(u"#"_s + parser.value(color)));
    window.setTitle(parser.value(title));
    window.resize(320, 240);
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&window, &input] {
        char buffer[4096];
        const ssize_t length = read(STDIN_FILENO, buffer, sizeof buffer);
        if (length <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        for (const QByteArray& line : QByteArray(buffer, length).split('\n')) {
            if (line.startsWith("title "))
                window.setTitle(QString::fromUtf8(line.mid(6)));
            else if (line == "maximize")
                window.showMaximized();
        }
    });
    return QGuiApplication::exec();
}
