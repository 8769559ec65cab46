/*
 * Sets Chinese as the default locale on every call, then loads and installs Qt's own zh_CN texts
 * once per process; the main window's texts are written in Chinese directly.
 */
#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qv::app {

bool loadQtTranslations()
{
    // The program speaks Chinese whatever the desktop's language is.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // The static pointer is set only after a successful load, so later calls return true at once,
    // and a failed load leaves it null so the next call tries again.
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

}  // namespace qv::app
