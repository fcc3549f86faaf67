/*
 * Imports the static QML plugin and hands the process to OfficeStart.
 */
#include "OfficeStart.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AxwrightPlugin)

int main(int argc, char *argv[])
{
    return OfficeStart::run(argc, argv);
}
