#include "PermissionController.h"

PermissionController::PermissionController(QObject* parent)
    : QObject(parent)
{
}

bool PermissionController::requestCameraPermission()
{
    // Already granted: answered at once, with no change signal.
    emit cameraPermissionGrantedNow();
    return true;
}
