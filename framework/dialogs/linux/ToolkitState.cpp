/*
 * Switches native dialogs off for a scope, then restores the application-wide attribute to its
 * earlier value, and deletes Qt dialogs while their settings are blocked.
 */
#include "framework/dialogs/linux/ToolkitState.h"

#include <QCoreApplication>
#include <QObject>

NoNativeDialogs::NoNativeDialogs()
    : previous_(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs))
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
}

NoNativeDialogs::~NoNativeDialogs()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, previous_);
}

void DeleteWithoutToolkitState::operator()(QObject* object) const
{
    const ToolkitStateBlock block;
    delete object;
}
