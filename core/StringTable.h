#pragma once

#include <QList>
#include <QString>

// Numbers of the program's texts. 1002 onwards are message texts; 2001 onwards are the
// texts of the main window's form. The built-in (Japanese) texts live in StringTable.cpp;
// a language module (MRGT.ENU) replaces them by the same numbers.
enum StringId : int {
    sConfirmCaption = 1002,
    sConfirmQuestion = 1003,
    sDoneCaption = 1004,
    sDoneText = 1005,
    sBusyCaption = 1006,
    sBusyText = 1007,
    sCompanionCaption = 1008,
    sCompanionText = 1009,
    sSponsorListUrl = 1010,
    sSponsorDefaultText = 1011,
    sSponsorDefaultUrl = 1012,
    sKeepListLabel = 1013,
    sSmallImageNotice = 1014,
    sCannotWrite = 1015,
    sLogWriteFailed = 1016,

    // The undo of the last trash run.
    sUndoCaption = 1040,
    sUndoQuestion = 1041,
    sUndoNothing = 1042,
    sUndoDone = 1043,
    sUndoFailed = 1044,
    sUndoNotInTrash = 1045,
    sUndoOtherRecord = 1046,
    sUndoPlaceTaken = 1047,
    sUndoRecordUnreadable = 1048,
    sUndoRecordNotSpent = 1049,
    sUndoInUse = 1050,
    sUndoLeft = 1051,
    sRecordNotWritten = 1052,
    sUndoEarlier = 1053,
    sUndoRunLine = 1054,

    // The preview in the confirmation, stopping a run, and the end of a run.
    sPreviewToTrash = 1100,
    sPreviewPermanent = 1101,
    sPreviewTotals = 1102,
    sPreviewMoreFolders = 1103,
    sPreviewNoFolder = 1104,
    sPreviewNothing = 1105,
    sPreviewChecking = 1106,
    sDetailsExtension = 1107,
    sDetailsNoExtension = 1108,
    sDetailsStay = 1109,
    sDetailsSmallImages = 1110,
    sDetailsFolders = 1111,
    sRefusedTarget = 1112,
    sStopQuestion = 1113,
    sStopped = 1114,
    sFailedCount = 1115,

    // What the confirmation says of valuable files that would go and of what stays.
    sValuableWarning = 1120,
    sValuableKindCount = 1121,
    sListSeparator = 1122,
    sStaysSummary = 1123,
    sNothingStays = 1124,
    // The names of the valuable kinds (their table: core/FileKinds.cpp).
    sKindRaw = 1130,
    sKindSidecar = 1131,
    sKindMaster = 1132,
    sKindVideo = 1133,
    sKindDocument = 1134,
    sKindOtherPhotos = 1135,

    // The completion box.
    sDoneWithProblems = 1140,
    sDoneCounts = 1141,
    sDoneSkipped = 1142,
    sDoneUndoHint = 1143,
    sShowLogButton = 1144,
    sLogFilePlace = 1145,
    sUndoNow = 1146,

    // A path that names no folder.
    sPathMissing = 1150,
    sPathNotFolder = 1151,
    sPathCannotOpen = 1152,

    // The program cannot start.
    sStartNoInstanceFolder = 1160,

    // The confirmation: the folders whose drive has no usable trash.
    sPreviewNoTrash = 1170,
    // The confirmation: Windows' own files among what stays, and cloud files online only.
    sDetailsSystemEntries = 1171,
    sPreviewPlaceholders = 1172,
    // A later start that cannot reach the running window (another integrity level).
    sHandOverRefused = 1173,

    // How far a run or an undo has come (engine/Reports), and stopping it.
    sProgressFiles = 1180,
    sProgressRate = 1181,
    sProgressLeft = 1182,
    sProgressFolder = 1183,
    sProgressUndo = 1184,
    sProgressWaiting = 1185,
    sProgressWaitingHint = 1186,
    sStopButton = 1187,
    sStopHint = 1188,
    // The paths of a batch that are refused, when no folder is left.
    sRefusedNothingLeft = 1189,
    // Sizes, the chosen folders that end up empty, a trash run's counts, the log file shown.
    sSizeBytes = 1190,
    sChosenFolderGoes = 1191,
    sChosenFolderRemoved = 1192,
    sDoneCountsTrash = 1193,
    sLogCannotShow = 1194,

    // The command-line tool, marrowgate-cli.
    sCliHelp = 1300,
    sCliUsageError = 1301,
    sCliUnknownOption = 1302,
    sCliMissingValue = 1303,
    sCliBadSize = 1304,
    sCliNoFolder = 1305,
    sCliUndoWithFolders = 1306,
    sCliBothModes = 1307,
    sCliPrompt = 1310,
    sCliNoTerminal = 1311,
    sCliNotConfirmed = 1312,
    sCliDryRun = 1313,
    sCliCounts = 1315,
    sCliUndoCount = 1316,
    sCliProblems = 1317,
    sCliSmallImages = 1318,
    sCliError = 1319,
    sCliNoValue = 1320,
    sCliHistoryLine = 1321,
    sCliNoSuchRun = 1322,
    sCliInterrupted = 1323,
    sCliInUse = 1324,
    sCliCountsTrash = 1340,
    sCliNullWithJson = 1341,
    sCliWriteError = 1350,

    sWindowCaption = 2001,
    sConditionsTitle = 2002,
    sKeepListTitle = 2003,
    sKeepListDefault = 2004,
    sKeepListHint = 2005,
    sDeleteSmallImageOption = 2006,
    sImageFormats = 2007,
    sThresholdTitle = 2008,
    sWidthLabel = 2009,
    sWidthDefault = 2010,
    sWidthUnit = 2011,
    sHeightLabel = 2012,
    sHeightDefault = 2013,
    sHeightUnit = 2014,
    sUseTrashOption = 2015,
    sEnableLogOption = 2016,
    sFoldersTitle = 2017,
    sDropHint = 2018,
    sIconDropHint = 2019,
    sResultsTitle = 2020,
    sBannerPlaceholder = 2021,
    sChooseFoldersCaption = 2022,
    sProgressName = 2023,
};

// The built-in text of an id; the empty text for an unknown id.
QString BuiltInString(int id);

// Every id that has a built-in text, in ascending order.
QList<int> BuiltInStringIds();
