; Velmora's Windows installer, built by scripts/package-windows.sh with
;   makensis -DVERSION=x.y.z -DSTAGE=dir -DOUTFILE=file velmora.nsi
; STAGE holds the files to install (vst3, app, presets) and files.nsh, which
; names each of them: the uninstaller takes away exactly those, so the user's
; own presets (in Documents) and anything else put beside them stay.
; A 64-bit installer for a 64-bit product: it runs where Velmora can (Wine
; without its 32-bit half included).
Target amd64-unicode
!include x64.nsh
!include LogicLib.nsh

!ifndef VERSION | STAGE | OUTFILE
    !error "VERSION, STAGE and OUTFILE must be given"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
!include "${STAGE}\files.nsh"

Name "Velmora ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Vantel\Velmora"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
BrandingText "Vantel Velmora ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey ProductName "Velmora"
VIAddVersionKey CompanyName "Vantel"
VIAddVersionKey FileDescription "Velmora ${VERSION} setup"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey LegalCopyright "GNU General Public License, version 3 or later"

LicenseData "${STAGE}\app\LICENSE.txt"
Page license
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; 64-bit only: the plug-in and the app are x64 builds, and the registry view
; and Program Files must be the 64-bit ones.
!macro VelmoraPlaces
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "Velmora needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    ; For every user: the Start menu, and $APPDATA is ProgramData.
    SetShellVarContext all
!macroend

Function .onInit
    !insertmacro VelmoraPlaces
FunctionEnd

Function un.onInit
    !insertmacro VelmoraPlaces
FunctionEnd

Section "Velmora"
    !insertmacro VelmoraInstallFiles
    CreateShortCut "$SMPROGRAMS\Velmora.lnk" "$INSTDIR\Velmora.exe"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayName "Velmora"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" Publisher "Vantel"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\Velmora.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoModify 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoRepair 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" EstimatedSize ${INSTALLED_KIB}
SectionEnd

Section "Uninstall"
    !insertmacro VelmoraUninstallFiles
    Delete "$SMPROGRAMS\Velmora.lnk"
    Delete "$INSTDIR\Uninstall.exe"
    ; Folders only when empty: never one a user may have written into.
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\Vantel"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
