; Kalmo's setup program, one for each edition of the Windows build:
;
;   makensis -INPUTCHARSET UTF8 -DEDITION=x64 -DVERSION=1.0.0 -DPROGRAMS=$PWD/build/windows/bin \
;            -DOUTFILE=$PWD/build/installers/Kalmo-setup-x64.exe installer/Kalmo.nsi
;
; PROGRAMS and OUTFILE are absolute paths: makensis works in the folder of this script.
;
; EDITION x64 takes the 64-bit programs, x86 the 32-bit ones (scripts/make-installers.sh makes both). It installs
; Kalmo.exe and kalmo-itn.exe for the current user alone, without administrator rights, into that user's own
; programs folder, where the settings file Kalmo.ini beside the program stays writable. It never installs
; RAPI.DLL: the handheld's sync software brings the real one into the system folder, and a copy beside the
; program would be found first.
;
; The 64-bit setup is itself a 64-bit program (its stub amd64-unicode): a 32-bit Windows refuses to start it
; with its own message, before any of this runs.

!ifndef EDITION | VERSION | PROGRAMS | OUTFILE
  !error "EDITION (x64 or x86), VERSION, PROGRAMS and OUTFILE must be given with -D"
!endif
!if "${EDITION}" == "x64"
  Target amd64-unicode
  !define BITS 64
!else if "${EDITION}" == "x86"
  Target x86-unicode
  !define BITS 32
!else
  !error "EDITION must be x64 or x86"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kalmo"
; makensis works in the folder of this script.
!define ICON "../window/win32/Kalmo.ico"

Unicode true
SetCompressor /SOLID lzma
Name "Kalmo"
OutFile "${OUTFILE}"
RequestExecutionLevel user
; A file that cannot be written fails the setup (a silent one with exit code 2) instead of being skipped, which
; would leave the old program in place behind a setup that reports success.
AllowSkipFiles off
ManifestDPIAware true
InstallDir "$LOCALAPPDATA\Programs\Kalmo"
; An installed Kalmo is updated where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Kalmo ${VERSION} (${BITS}-Bit)"

!include LogicLib.nsh
!include MUI2.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Kalmo.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

; Nobody is named as the holder of a copyright, so the version record has no LegalCopyright.
!pragma warning disable 9100
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductName" "Kalmo"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileDescription" "Kalmo ${VERSION} (${BITS}-Bit) installieren"

; A running program's file can be neither replaced nor removed: Windows holds it. Before anything is touched,
; the user is asked to end Kalmo and kalmo-itn if one of them runs from $INSTDIR, and may try again or give
; up; a silent run gives up at once. Giving up ends the run with exit code 2 and leaves everything as it was,
; never half replaced or half removed.
!macro REFUSE_WHILE_RUNNING UN
Function ${UN}RefuseWhileRunning
  Push $0
  Push $1
  retry:
  StrCpy $1 ""
  ${If} ${FileExists} "$INSTDIR\kalmo-itn.exe"
    ClearErrors
    FileOpen $0 "$INSTDIR\kalmo-itn.exe" a
    ${If} ${Errors}
      StrCpy $1 "kalmo-itn"
    ${Else}
      FileClose $0
    ${EndIf}
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\Kalmo.exe"
    ClearErrors
    FileOpen $0 "$INSTDIR\Kalmo.exe" a
    ${If} ${Errors}
      StrCpy $1 "Kalmo"
    ${Else}
      FileClose $0
    ${EndIf}
  ${EndIf}
  ${If} $1 != ""
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "$1 läuft noch aus $INSTDIR. Bitte $1 beenden und es dann noch einmal versuchen." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Abort "$1 läuft noch aus $INSTDIR: nichts wurde verändert."
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro REFUSE_WHILE_RUNNING ""
!insertmacro REFUSE_WHILE_RUNNING "un."

Section "Kalmo" SecKalmo
  Call RefuseWhileRunning
  SetOutPath "$INSTDIR"
  ; The uninstaller comes first: without it the programs could not be removed, and the entry would point
  ; nowhere. When it cannot be written the run fails before anything else is put there.
  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    SetErrorLevel 2
    Abort "Das Deinstallationsprogramm $INSTDIR\uninstall.exe lässt sich nicht schreiben: Kalmo wird nicht installiert."
  ${EndIf}
  File "${PROGRAMS}/Kalmo.exe"
  File "${PROGRAMS}/kalmo-itn.exe"
  ; Started from the shortcut, Kalmo's current folder is its own: the route folder "Eigene Dateien" of a
  ; first start is looked for there until the user picks the planner's folder.
  CreateShortcut "$SMPROGRAMS\Kalmo.lnk" "$INSTDIR\Kalmo.exe" "" "$INSTDIR\Kalmo.exe" 0 SW_SHOWNORMAL "" \
    "Weglisten als Reiserouten auf den Pocket PC"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Kalmo (${BITS}-Bit)"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Kalmo.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SecKalmo} $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes what the setup put there and nothing else: Kalmo.ini stays, and with it the folder. The shortcut
; and the entry in the list of installed programs go only when they belong to this folder (a later setup
; into another folder has taken them over). The entry goes last: once it is gone, the uninstall is done.
Section "Uninstall"
  Call un.RefuseWhileRunning
  ; A program file that another program holds open (a virus scanner, a backup) cannot be removed. Then the
  ; uninstaller, the shortcut and the entry stay, so that the uninstall can be done again, and the run fails
  ; (silently with exit code 2) instead of reporting success over a half-removed Kalmo.
  retry:
  Delete "$INSTDIR\Kalmo.exe"
  Delete "$INSTDIR\kalmo-itn.exe"
  ${If} ${FileExists} "$INSTDIR\Kalmo.exe"
  ${OrIf} ${FileExists} "$INSTDIR\kalmo-itn.exe"
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Kalmo.exe oder kalmo-itn.exe in $INSTDIR ist von einem anderen Programm geöffnet. Bitte es beenden und es dann noch einmal versuchen." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Abort "Kalmo.exe oder kalmo-itn.exe in $INSTDIR lässt sich nicht entfernen: Kalmo bleibt installiert."
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Delete "$SMPROGRAMS\Kalmo.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
