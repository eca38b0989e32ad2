; The Windows installer of cardbox and cardwatch, made by makensis from the
; Windows build (cmake/WindowsPackaging.cmake): per machine, both programs
; in Program Files with Start-menu entries, an uninstaller registered under
; Uninstall. Like installers of its kind it installs and uninstalls
; silently with /S.
; makensis -DVERSION=<a.b.c.d> -DBUILD=<build folder> -DSOURCE=<source folder> -DOUTFILE=<setup.exe>

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; The installed files carry the time of installing, not that of the build,
; so that the same sources give the same installer.
SetDateSave off
RequestExecutionLevel admin
ManifestDPIAware true

!define PRODUCT "Cardbox"
!define PUBLISHER "The Cardbox Project"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Cardbox"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PUBLISHER}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Install"
    SetOutPath "$INSTDIR"
    File "${BUILD}\cardbox\cardbox.exe"
    File "${BUILD}\cardwatch\cardwatch.exe"
    File "/oname=README.md" "${SOURCE}\README.md"
    File "/oname=LICENSE.txt" "${SOURCE}\LICENSE"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Cardbox.lnk" "$INSTDIR\cardbox.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Cardwatch.lnk" "$INSTDIR\cardwatch.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Cardbox and Cardwatch"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\cardbox.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\${PRODUCT}\Cardbox.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Cardwatch.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    Delete "$INSTDIR\cardbox.exe"
    Delete "$INSTDIR\cardwatch.exe"
    Delete "$INSTDIR\README.md"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
