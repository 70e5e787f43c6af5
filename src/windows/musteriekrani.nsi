; The per-user installer: no administrator, into the user's own programs
; folder, a Start-menu entry and an entry in the installed-apps list; /S
; installs and uninstalls silently. scripts/build-windows builds it with
;   makensis -INPUTCHARSET UTF8 -DBUILD=<build folder> -DPACK=<folder of the
;            stripped exes> -DOUTFILE=<installer> musteriekrani.nsi
; The build folder's windows/build.nsh (written by CMake) names the version,
; the publisher and the icon.
; A 64-bit Unicode installer for the 64-bit program: it runs where the
; program runs, also where 32-bit programs cannot (Wine without wine32).
Target amd64-unicode
!include "${BUILD}/windows/build.nsh"
!include MUI2.nsh
!include FileFunc.nsh

!define NAME "Müşteri Ekranı Test Programı"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\musteriekrani"
!define UNINSTALLER "kaldir.exe"
!define SHORTCUT "$SMPROGRAMS\${NAME}.lnk"

Name "${NAME}"
OutFile "${OUTFILE}"
; The settings file noxilvar.dll lives beside the program and is written by
; it, so the program goes where the user may write: no elevation at all.
RequestExecutionLevel user
; An upgrade goes where the first install went. The folder's name is plain
; ASCII: a shortcut stores its target also in the ANSI code page, and Wine
; resolves it from there ("Müşteri" would come back as "Müsteri").
InstallDir "$LOCALAPPDATA\Programs\MusteriEkrani"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\musteriekrani.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Turkish"

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductName" "${NAME}"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileDescription" "${NAME} kurulumu"
VIAddVersionKey /LANG=${LANG_TURKISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_TURKISH} "LegalCopyright" "© ${COPYRIGHT_YEAR} ${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileVersion" "${VERSION}"

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section
    SetOutPath "$INSTDIR"
    ; An upgrade writes these anew; noxilvar.dll, the settings, is never
    ; among them.
    File "${PACK}/musteriekrani.exe"
    File "${PACK}/ekrantest.exe"
    File "${PACK}/OKUBENI.txt"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    ; $OUTDIR, the install folder, becomes the shortcut's working folder.
    CreateShortcut "${SHORTCUT}" "$INSTDIR\musteriekrani.exe" "" "$INSTDIR\musteriekrani.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\musteriekrani.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes what the installer put there, by name, and the folder only when
; nothing else is left: the settings file, and anything the user put in a
; folder they chose, stay.
Section "Uninstall"
    Delete "$INSTDIR\musteriekrani.exe"
    Delete "$INSTDIR\ekrantest.exe"
    Delete "$INSTDIR\OKUBENI.txt"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    Delete "${SHORTCUT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
