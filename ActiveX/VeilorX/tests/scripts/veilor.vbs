' The encryption control as a script drives it: encrypts the sources into a container with
' each cipher, decrypts it into a folder of the cipher's number. Arguments: the work folder.
' Exit code 0 when every step succeeded, else the step's number (its error on the output).
Option Explicit
Dim work, container, veilor, names, handle, method
work = WScript.Arguments(0)

Sub Check(stepNumber)
  If Err.Number <> 0 Then
    WScript.Echo "step " & stepNumber & ": " & Hex(Err.Number) & " " & Err.Description
    WScript.Quit stepNumber
  End If
End Sub

On Error Resume Next
For method = 0 To 2
  container = work & "\safe" & method & ".vlr"
  Set veilor = CreateObject("Tarvoni.VeilorX.1")
  Check 1
  veilor.UIProgressDlg = 0
  veilor.EncryptMethod = method
  veilor.Password1 = "Kennwort"
  veilor.ArchivName = container
  veilor.SourceFolder = work & "\src"
  Check 2
  Set names = veilor.InitFileNameCollection(handle)
  Check 3
  names.AddFileName2 "brief.txt", 0
  names.AddFileName2 "daten\tabelle.bin", 0
  names.AddFileName2 "daten\leer.dat", 0
  veilor.Encrypt handle
  Check 4

  veilor.Initialize container
  Check 5
  veilor.Password1 = "Kennwort"
  veilor.TargetFolder = work & "\out" & method
  veilor.CreateFolders = 1
  Set names = veilor.InitFileNameCollection(handle)
  names.AddFileName "*.*"
  veilor.Decrypt handle
  Check 6
Next
WScript.Quit 0
