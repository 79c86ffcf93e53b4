// quilby-gnome-extension FORMAT EXECUTABLE FOLDER: writes Quilby's GNOME Shell extension in
// FORMAT (legacy for GNOME Shell 42 to 44, modules for 45 and later) into FOLDER, serving
// only the Quilby installed at EXECUTABLE. Run by the install.

#include <cstdio>

#include <QCoreApplication>
#include <QDir>

#include "platform/linux/gnome/GnomeShellExtension.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const std::optional<GnomeShellExtension::Format> format =
        arguments.size() == 4 ? GnomeShellExtension::formatFromName(arguments.at(1)) : std::nullopt;
    if (!format || !QDir::isAbsolutePath(arguments.at(2))) {
        std::fprintf(stderr, "usage: quilby-gnome-extension legacy|modules EXECUTABLE FOLDER (EXECUTABLE an "
                             "absolute path)\n");
        return 2;
    }
    if (const QString error = GnomeShellExtension::write(*format, arguments.at(2), arguments.at(3)); !error.isEmpty()) {
        std::fprintf(stderr, "quilby-gnome-extension: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
