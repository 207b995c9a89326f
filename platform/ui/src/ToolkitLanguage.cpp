// The toolkit's own texts in French, and no toolkit state shared with other programs.
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

#include "Toolkit.h"

namespace ui {

namespace {

// Where Debian's qt6-translations-l10n puts the catalogs, when the toolkit was told of
// another folder.
constexpr const char* kDebianTranslations = "/usr/share/qt6/translations";

}  // namespace

bool InstallToolkitTranslations() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    if (app->findChild<QTranslator*>(QStringLiteral("toolkitFrench"))) return true;
    // The whole interface is French, so the toolkit's texts (the overwrite question, its
    // buttons, the file dialog, the edit boxes' menu) are too, whatever the user's locale.
    auto* translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("toolkitFrench"));
    const QString catalog = QStringLiteral("qtbase_fr");
    if (!translator->load(catalog, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        !translator->load(catalog, QString::fromUtf8(kDebianTranslations))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void KeepNoToolkitState() {
    // The toolkit's file dialog keeps its last folder, history and side bar in the user's
    // QtProject.conf, a file every program of the toolkit reads and writes: one program's
    // visit to a slow folder then slows every later dialog of every program. This program
    // keeps no such state: the user and system scopes of the toolkit's settings point
    // below a device, where no file can be read or made, so the dialogs always start
    // from their defaults and the folder they are given.
    const QString nowhere = QStringLiteral("/dev/null");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
        QSettings::setPath(format, QSettings::SystemScope, nowhere);
    }
}

}  // namespace ui
