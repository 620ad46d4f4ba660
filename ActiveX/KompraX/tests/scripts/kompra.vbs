' The archiver control as a script drives it: compresses the sources into an archive,
' extracts it, deletes a folder from it. Arguments: the work folder, the archive's name in it.
' Exit code 0 when every step succeeded, else the step's number (its error on the output).
Option Explicit
Dim work, archive, kompra, options, ui, names, handle
work = WScript.Arguments(0)
archive = work & "\" & WScript.Arguments(1)

Sub Check(stepNumber)
  If Err.Number <> 0 Then
    WScript.Echo "step " & stepNumber & ": " & Hex(Err.Number) & " " & Err.Description
    WScript.Quit stepNumber
  End If
End Sub

On Error Resume Next
Set kompra = CreateObject("Tarvoni.KompraX.3")
Check 1
Set options = kompra.KompraArchivOptions
Set ui = kompra.KompraArchivUI
ui.UIProgressDlg = 0
ui.UIConfirmDeleteDlg = 0
Check 2

' Compress: the handle comes back in the variable passed by reference.
options.ArchivName = archive
options.SourceFolder = work & "\src"
options.ArchivFormat2 = 1
Set names = kompra.InitFileNameCollection(handle)
Check 3
names.AddFileName2 "notes.txt", 0
names.AddFileName2 "sub\data.bin", 0
names.AddFileName2 "sub\deeper\small.dat", 0
kompra.Compress handle
Check 4

' Extract everything.
kompra.Initialize archive
Check 5
options.TargetFolder = work & "\out"
options.CreateFolders = 1
Set names = kompra.InitFileNameCollection(handle)
names.AddFileName "*.*"
kompra.Extract handle
Check 6

' Delete the folder "sub".
kompra.Initialize archive
Set names = kompra.InitFileNameCollection(handle)
names.AddFileName2 "sub", 1
kompra.Delete handle
Check 7
WScript.Quit 0
