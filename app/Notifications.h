/*
 * Keeps notification names as shared constants, so that code using one need not repeat its text.
 * Being inline, each is a single object across all the sources that include it.
 */
#pragma once
// The program's own notification names.
#include <QString>

namespace gw {

inline const QString kHandleListScreenWnd = QStringLiteral("handleListScreenWnd");
inline const QString kHandleListScreenWndOnCamView = QStringLiteral("handleListScreenWndOnCamView");
inline const QString kSetAppFlag = QStringLiteral("setAppFlag");
// The text differs from the constant's name: it ends in "_ID".
inline const QString kShowListScreenWndId = QStringLiteral("ShowListScreenWnd_ID");
inline const QString kHandleFirstScreenWnd = QStringLiteral("handleFirstScreenWnd");
inline const QString kAddInfoInRegId = QStringLiteral("AddInfoInRegID");
inline const QString kHandleOneByOneCameraId = QStringLiteral("handleOneByOneCameraId");
inline const QString kHandleTwoByTwoCameraId = QStringLiteral("handleTwoByTwoCameraId");
inline const QString kHandleThreeByThreeCameraId = QStringLiteral("handleThreeByThreeCameraId");

}  // namespace gw
