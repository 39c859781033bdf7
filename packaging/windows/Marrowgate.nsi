; Marrowgate's installer for Windows x64. Made by makensis (packaging/windows/CMakeLists.txt),
; which defines VERSION, PUBLISHER, PORTABLE (the portable folder the files come from),
; FILE_LISTS (the lists of files to install and to remove), ICON and OUTFILE.
;
; For the user who runs it, without administrator rights: the program in
; %LOCALAPPDATA%\Programs\Marrowgate, a Start-menu entry, a "Send to" entry, an entry in
; Explorer's menu of a folder, and an uninstaller listed in Apps. The user picks Japanese or
; English; the English module is installed only for English.
;
; Silent: Setup.exe /S [/LANG=ja|en] [/D=folder]; Uninstall.exe /S.

Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include "${FILE_LISTS}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Marrowgate"
; Explorer's menu of a folder, for this user only.
!define FOLDER_MENU_KEY "Software\Classes\Directory\shell\Marrowgate"
; The Shell's notice that associations changed (SHCNE_ASSOCCHANGED, SHCNF_IDLIST).
!define SHCNE_ASSOCCHANGED 0x08000000

Name "Marrowgate"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Marrowgate"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Marrowgate ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\MRGT.exe"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one taken when the system's is neither.
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString FolderMenuText ${LANG_JAPANESE} "Marrowgate で空にする"
LangString FolderMenuText ${LANG_ENGLISH} "Empty with Marrowgate"
LangString ShortcutComment ${LANG_JAPANESE} "要らない種類のファイルをフォルダーから取り除きます"
LangString ShortcutComment ${LANG_ENGLISH} "Empties folders of the kinds of files you do not keep"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Marrowgate"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Marrowgate Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

; /LANG=ja or /LANG=en chooses without asking (a silent install takes the system's language
; otherwise); without it the user is asked.
Function .onInit
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/LANG=" $R1
    ${If} ${Errors}
        !insertmacro MUI_LANGDLL_DISPLAY
    ${ElseIf} $R1 == "en"
        StrCpy $LANGUAGE ${LANG_ENGLISH}
    ${ElseIf} $R1 == "ja"
        StrCpy $LANGUAGE ${LANG_JAPANESE}
    ${Else}
        MessageBox MB_ICONSTOP "/LANG=ja or /LANG=en" /SD IDOK
        Abort
    ${EndIf}
FunctionEnd

Section
    !insertmacro InstallProgramFiles
    ; The program is English when the module lies beside it.
    ${If} $LANGUAGE == ${LANG_ENGLISH}
        File "${PORTABLE}/English/MRGT.ENU"
    ${Else}
        Delete "$INSTDIR\MRGT.ENU"
    ${EndIf}
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    ; A folder given by "Send to" or the folder menu comes as the program's argument, as a
    ; folder dropped on its icon does.
    CreateShortCut "$SMPROGRAMS\Marrowgate.lnk" "$INSTDIR\MRGT.exe" "" "$INSTDIR\MRGT.exe" 0 SW_SHOWNORMAL "" "$(ShortcutComment)"
    CreateShortCut "$SENDTO\Marrowgate.lnk" "$INSTDIR\MRGT.exe" "" "$INSTDIR\MRGT.exe" 0 SW_SHOWNORMAL "" "$(ShortcutComment)"
    WriteRegStr HKCU "${FOLDER_MENU_KEY}" "" "$(FolderMenuText)"
    WriteRegStr HKCU "${FOLDER_MENU_KEY}" "Icon" '"$INSTDIR\MRGT.exe",0'
    WriteRegStr HKCU "${FOLDER_MENU_KEY}\command" "" '"$INSTDIR\MRGT.exe" "%1"'

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Marrowgate"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\MRGT.exe",0'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd

; The uninstaller speaks the language that was installed.
Function un.onInit
    ${If} ${FileExists} "$INSTDIR\MRGT.ENU"
        StrCpy $LANGUAGE ${LANG_ENGLISH}
    ${Else}
        StrCpy $LANGUAGE ${LANG_JAPANESE}
    ${EndIf}
FunctionEnd

Section Uninstall
    !insertmacro UninstallProgramFiles
    Delete "$INSTDIR\MRGT.ENU"
    ; The folder is the user's and may be written: the programs keep their settings, their
    ; log and the records of their trash runs beside themselves (mrgt_undo.txt of older
    ; versions, one record a run in mrgt_undo\).
    Delete "$INSTDIR\settings.ini"
    Delete "$INSTDIR\mrgt_log.txt"
    Delete "$INSTDIR\mrgt_undo.txt"
    Delete "$INSTDIR\mrgt_undo\*.*"
    RMDir "$INSTDIR\mrgt_undo"
    Delete "$INSTDIR\Uninstall.exe"
    ; Only when empty: what the user put there stays. So does %LOCALAPPDATA%\Programs, the
    ; per-user programs' folder, unless it is empty (this install made it then).
    RMDir "$INSTDIR"
    RMDir "$LOCALAPPDATA\Programs"

    Delete "$SMPROGRAMS\Marrowgate.lnk"
    Delete "$SENDTO\Marrowgate.lnk"
    DeleteRegKey HKCU "${FOLDER_MENU_KEY}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
