; The Windows installer: per user, no administrator, in Simplified Chinese.
; Made by every Windows build (cmake/QuorvanePackageWindows.cmake) with
; makensis, which defines:
;   VERSION       the project's one version (0.1.0)
;   VERSION_QUAD  the same as four numbers (0.1.0.0), for the version resource
;   OUTFILE       the installer to write
;   ICON          the programs' icon
;   MARKER        installed.txt, put beside the programs (see below)
;   COMPRESSOR    (optional) SetCompressor's argument, solid LZMA by default
;   FILES_NSH     the generated list of the package's files: the macros
;                 QuorvaneInstallFiles, QuorvaneDeleteFiles,
;                 QuorvaneForEachInstalled and QuorvaneForEachProgram
; This file is UTF-8 with a byte-order mark, which is how makensis knows it.
;
; What it does, and why:
; - Installs into %LOCALAPPDATA%\Programs\Quorvane (the per-user place that
;   needs no administrator), or where /D= says, or where an earlier version
;   was installed; an upgrade replaces the programs in place.
; - installed.txt beside the programs tells them that they are installed:
;   the windows then keep a.txt, b.txt and their settings in
;   %APPDATA%\Quorvane, while the portable zip, which has no such file,
;   keeps them beside itself (os/program_places.h).
; - Registers for "Apps" / "Programs and Features" under HKCU, adds its folder
;   to the user's Path so that quorvane-batch and quorvane-library run from
;   any console, and makes Start-menu entries named as the Linux desktop
;   entries are; a desktop shortcut if asked (silently: /DESKTOP).
; - Refuses, before it replaces anything, while one of the installed programs
;   runs (a program's file cannot be written while it runs, so a copy would
;   stop half-way): interactively it names them and offers to retry;
;   silently it exits with code 3.
; - The uninstaller removes exactly what was installed: the files by name
;   (never the folder with what the user put in it), the shortcuts, the
;   registry key and the one Path entry it added. The user's data, in
;   %APPDATA%\Quorvane or wherever the user keeps libraries, stays.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
; The smallest installer; the tests' own pass COMPRESSOR=zlib, made faster.
!ifndef COMPRESSOR
  !define COMPRESSOR "/SOLID lzma"
!endif
SetCompressor ${COMPRESSOR}

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh
!include Sections.nsh
!include "${FILES_NSH}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"
; The names of the Linux desktop entries (packaging/*.desktop), in Chinese.
!define MAIN_SHORTCUT "Quorvane 关键词"
!define LIBRARY_SHORTCUT "Quorvane 词库"
; The exit code of a silent install or uninstall refused because a Quorvane
; program runs (1 and 2 are NSIS's own: cancelled, aborted).
!define EXIT_PROGRAM_RUNNING 3

Name "Quorvane"
Caption "Quorvane ${VERSION} 安装"
UninstallCaption "Quorvane ${VERSION} 卸载"
BrandingText "Quorvane ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quorvane"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\quorvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "运行 ${MAIN_SHORTCUT}"
!define MUI_FINISHPAGE_NOREBOOTSUPPORT

!define MUI_WELCOMEPAGE_TEXT "本向导将在您的用户文件夹中安装 Quorvane ${VERSION}，无需管理员权限。$\r$\n$\r$\n安装后，开始菜单中有“${MAIN_SHORTCUT}”和“${LIBRARY_SHORTCUT}”；命令行程序 quorvane-batch 和 quorvane-library 可在任何命令提示符中运行。$\r$\n$\r$\n如有正在运行的 Quorvane 程序，请先关闭。升级不会影响您的数据（a.txt、b.txt、词库和设置）。$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "Quorvane"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "Quorvane 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "Quorvane"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "Quorvane"

; ---------------------------------------------------------------------------
; Running programs. A program's file cannot be opened for writing while the
; program runs, which is also why a copy over it would stop half-way; so each
; installed program that cannot be opened so is one that runs. $R9 collects
; their names one per line, for the message box; $R7 on one line, for the
; details.

!macro QuorvaneCheckRunning NAME
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    ClearErrors
    FileOpen $R8 "$INSTDIR\${NAME}" a
    ${If} ${Errors}
      StrCpy $R9 "$R9$\r$\n    ${NAME}"
      ${If} $R7 == ""
        StrCpy $R7 "${NAME}"
      ${Else}
        StrCpy $R7 "$R7、${NAME}"
      ${EndIf}
    ${Else}
      FileClose $R8
    ${EndIf}
  ${EndIf}
!macroend

; Returns when no installed program runs. Interactively it names those that
; do and lets the user close them and retry, or cancel; silently, or on
; cancel, the install stops before anything is replaced.
!macro QuorvaneDefineWaitForPrograms PREFIX
Function ${PREFIX}WaitForPrograms
  ${Do}
    StrCpy $R9 ""
    StrCpy $R7 ""
    !insertmacro QuorvaneForEachProgram QuorvaneCheckRunning
    ${If} $R9 == ""
      Return
    ${EndIf}
    DetailPrint "以下 Quorvane 程序正在运行：$R7"
    ${If} ${Silent}
      SetErrorLevel ${EXIT_PROGRAM_RUNNING}
      Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "以下 Quorvane 程序正在运行：$R9$\r$\n$\r$\n请先关闭它们（命令行程序请在其窗口中按 Ctrl+C），然后点“重试”。点“取消”则不做任何更改。" IDRETRY retry
    SetErrorLevel ${EXIT_PROGRAM_RUNNING}
    Abort "已取消：没有更改任何文件。"
    retry:
  ${Loop}
FunctionEnd
!macroend
!insertmacro QuorvaneDefineWaitForPrograms ""
!insertmacro QuorvaneDefineWaitForPrograms "un."

; ---------------------------------------------------------------------------
; The user's Path (HKCU\Environment). NSIS strings hold NSIS_MAX_STRLEN
; characters, so a Path too long to hold with our folder added is left
; alone (and said so) rather than cut.

; Out: $R0 the Path as stored (unexpanded), $R1 its type (1 REG_SZ,
; 2 REG_EXPAND_SZ, 0 none yet), $R2 "ok" or "too long".
!macro QuorvaneDefineReadUserPath PREFIX
Function ${PREFIX}ReadUserPath
  StrCpy $R0 ""
  StrCpy $R1 0
  StrCpy $R2 "ok"
  ; RRF_RT_ANY | RRF_NOEXPAND: the size and type of the value as stored.
  System::Call 'advapi32::RegGetValueW(p 0x80000001, w "Environment", w "Path", i 0x1000ffff, *i .r1, p 0, *i .r2) i .r0'
  ${If} $0 != 0
    StrCpy $R2 "ok"
    Return
  ${EndIf}
  StrCpy $R1 $1
  StrLen $3 "$INSTDIR"
  IntOp $2 $2 / 2
  IntOp $2 $2 + $3
  IntOp $2 $2 + 2
  ${If} $2 > ${NSIS_MAX_STRLEN}
    StrCpy $R2 "too long"
    Return
  ${EndIf}
  ReadRegStr $R0 HKCU "Environment" "Path"
FunctionEnd
!macroend
!insertmacro QuorvaneDefineReadUserPath ""
!insertmacro QuorvaneDefineReadUserPath "un."

; In: $R0 a Path, $R3 a folder. Out: $R4 1 when one of $R0's entries names
; $R3 (letter case and a closing backslash aside), else 0; $R5 $R0 without
; the first such entry, every other entry and separator as it was.
!macro QuorvaneDefinePathWithout PREFIX
Function ${PREFIX}PathWithout
  StrCpy $R4 0
  StrCpy $R5 ""
  StrCpy $1 $R0  ; what is left to read
  StrCpy $6 1    ; no entry kept yet
  ${Do}
    ; The next entry: up to the next ';' or the end.
    StrCpy $2 0
    ${Do}
      StrCpy $3 $1 1 $2
      ${If} $3 == ""
      ${OrIf} $3 == ";"
        ${Break}
      ${EndIf}
      IntOp $2 $2 + 1
    ${Loop}
    StrCpy $7 $1 $2
    IntOp $2 $2 + 1
    StrCpy $1 $1 "" $2
    ; The entry without a closing backslash, for the comparison only.
    StrCpy $8 $7
    StrCpy $9 $7 1 -1
    ${If} $9 == "\"
      StrCpy $8 $7 -1
    ${EndIf}
    ${If} $R4 == 0
    ${AndIf} $8 == $R3
      StrCpy $R4 1
    ${ElseIf} $6 == 1
      StrCpy $R5 $7
      StrCpy $6 0
    ${Else}
      StrCpy $R5 "$R5;$7"
    ${EndIf}
  ${LoopUntil} $3 == ""
FunctionEnd
!macroend
!insertmacro QuorvaneDefinePathWithout ""
!insertmacro QuorvaneDefinePathWithout "un."

; Writes $R0 as the user's Path with type $R1 (REG_EXPAND_SZ when there was
; none, as Windows itself keeps it), or removes the value when $R0 is empty,
; and tells running programs that the environment changed.
!macro QuorvaneDefineWriteUserPath PREFIX
Function ${PREFIX}WriteUserPath
  ${If} $R0 == ""
    DeleteRegValue HKCU "Environment" "Path"
  ${ElseIf} $R1 == 1
    WriteRegStr HKCU "Environment" "Path" $R0
  ${Else}
    WriteRegExpandStr HKCU "Environment" "Path" $R0
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd
!macroend
!insertmacro QuorvaneDefineWriteUserPath ""
!insertmacro QuorvaneDefineWriteUserPath "un."

Function AddToUserPath
  ; The entry an earlier version added stays ours to remove.
  ReadRegStr $R6 HKCU "${UNINSTALL_KEY}" "PathEntry"
  Call ReadUserPath
  ${If} $R2 != "ok"
    DetailPrint "用户的 Path 太长，未将 $INSTDIR 加入其中。"
    Return
  ${EndIf}
  StrCpy $R3 "$INSTDIR"
  Call PathWithout
  ${If} $R4 == 1
    ; Already there: ours when an earlier install of this folder added it.
    ${If} $R6 == "$INSTDIR"
      WriteRegStr HKCU "${UNINSTALL_KEY}" "PathEntry" "$INSTDIR"
    ${Else}
      DeleteRegValue HKCU "${UNINSTALL_KEY}" "PathEntry"
    ${EndIf}
    Return
  ${EndIf}
  ${If} $R0 == ""
    StrCpy $R0 "$INSTDIR"
  ${Else}
    StrCpy $9 $R0 1 -1
    ${If} $9 == ";"
      StrCpy $R0 "$R0$INSTDIR"
    ${Else}
      StrCpy $R0 "$R0;$INSTDIR"
    ${EndIf}
  ${EndIf}
  Call WriteUserPath
  WriteRegStr HKCU "${UNINSTALL_KEY}" "PathEntry" "$INSTDIR"
  DetailPrint "已将 $INSTDIR 加入用户的 Path。"
FunctionEnd

Function un.RemoveFromUserPath
  ReadRegStr $R3 HKCU "${UNINSTALL_KEY}" "PathEntry"
  ${If} $R3 == ""
    Return
  ${EndIf}
  Call un.ReadUserPath
  ${If} $R2 != "ok"
    DetailPrint "用户的 Path 太长，请自行从中删除 $R3。"
    Return
  ${EndIf}
  Call un.PathWithout
  ${If} $R4 == 1
    StrCpy $R0 $R5
    Call un.WriteUserPath
  ${EndIf}
FunctionEnd

; ---------------------------------------------------------------------------

Section "Quorvane（必需）" SecMain
  SectionIn RO
  Call WaitForPrograms
  SetOutPath "$INSTDIR"
  !insertmacro QuorvaneInstallFiles
  File "/oname=installed.txt" "${MARKER}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Straight in the Start menu's Programs, as current Windows lists apps.
  CreateShortcut "$SMPROGRAMS\${MAIN_SHORTCUT}.lnk" "$INSTDIR\quorvane.exe" "" "$INSTDIR\quorvane.exe" 0 SW_SHOWNORMAL "" "查询关键词服务推荐的关键词及其搜索量"
  CreateShortcut "$SMPROGRAMS\${LIBRARY_SHORTCUT}.lnk" "$INSTDIR\quorvane-library-gui.exe" "" "$INSTDIR\quorvane-library-gui.exe" 0 SW_SHOWNORMAL "" "浏览、筛选、挖掘和导出关键词词库"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quorvane"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Quorvane"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvane.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  Call AddToUserPath
SectionEnd

Section "桌面快捷方式" SecDesktop
  CreateShortcut "$DESKTOP\${MAIN_SHORTCUT}.lnk" "$INSTDIR\quorvane.exe" "" "$INSTDIR\quorvane.exe" 0 SW_SHOWNORMAL "" "查询关键词服务推荐的关键词及其搜索量"
SectionEnd

!macro QuorvaneAddSize NAME
  FileOpen $1 "$INSTDIR\${NAME}" r
  FileSeek $1 0 END $2
  FileClose $1
  IntOp $0 $0 + $2
!macroend

Section "-size"
  ; What the installed files take, in KiB, as "Apps" shows it; not what the
  ; user keeps in the folder.
  StrCpy $0 0
  !insertmacro QuorvaneForEachInstalled QuorvaneAddSize
  !insertmacro QuorvaneAddSize "installed.txt"
  !insertmacro QuorvaneAddSize "uninstall.exe"
  IntOp $0 $0 + 1023
  IntOp $0 $0 / 1024
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecMain} "程序、开始菜单中的“${MAIN_SHORTCUT}”和“${LIBRARY_SHORTCUT}”，并把安装文件夹加入 Path。"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "在桌面上放一个“${MAIN_SHORTCUT}”快捷方式。"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ; A silent install makes no desktop shortcut unless /DESKTOP asks for one.
  ${If} ${Silent}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/DESKTOP" $1
    ${If} ${Errors}
      !insertmacro UnselectSection ${SecDesktop}
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.WaitForPrograms
  !insertmacro QuorvaneDeleteFiles
  Delete "$INSTDIR\installed.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: what the user put there stays.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${MAIN_SHORTCUT}.lnk"
  Delete "$SMPROGRAMS\${LIBRARY_SHORTCUT}.lnk"
  Delete "$DESKTOP\${MAIN_SHORTCUT}.lnk"

  Call un.RemoveFromUserPath
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
