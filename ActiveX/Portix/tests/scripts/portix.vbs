' The FTP control as a script drives it: sends a file and a folder to the server, receives
' them into another folder, deletes them on the server. Arguments: the server's port (as a
' signed 16-bit number), the local folder to send from, the folder to receive into.
' Exit code 0 when every step succeeded, else the step's number (its error on the output).
Option Explicit
Dim ftp, site, names, handle, folder

Sub Check(stepNumber)
  If Err.Number <> 0 Then
    WScript.Echo "step " & stepNumber & ": " & Hex(Err.Number) & " " & Err.Description
    WScript.Quit stepNumber
  End If
End Sub

On Error Resume Next
Set ftp = CreateObject("Tarvoni.Portix.2")
Check 1
ftp.UIProgressDlg = 0
ftp.UIReplaceDlg = 0
ftp.UIDeleteDlg = 0
ftp.Timeout = 5
Set site = ftp.FtpSiteInfo
site.Host = "127.0.0.1"
site.UserID = "anna"
site.Password = "geheim"
site.Port = CInt(WScript.Arguments(0))
site.PassiveMode = 1
Check 2
ftp.LoginHost
folder = ftp.GetWorkingDirectory()
ftp.DataType = 2
Check 3

Set names = ftp.InitFileNameCollection(handle)
Check 4
names.AddFileName2 "einzeln.bin", 0
names.AddFileName2 "baum", 1
ftp.SendFiles handle, WScript.Arguments(1), "/dort", 0
Check 5

Set names = ftp.InitFileNameCollection(handle)
names.AddFileName2 "einzeln.bin", 0
names.AddFileName2 "baum", 1
ftp.ReceiveFiles handle, "/dort", WScript.Arguments(2), 0
Check 6

Set names = ftp.InitFileNameCollection(handle)
names.AddFileName2 "baum", 1
ftp.DeleteFiles handle, "/dort"
Check 7
ftp.Logout
Check 8
WScript.Quit 0
