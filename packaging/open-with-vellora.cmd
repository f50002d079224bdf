@echo off
rem Offers Vellora in Explorer's "Open with" for pictures, for the current user only (no
rem administrator rights). Run it from the folder that holds vellora.exe; run it with "remove"
rem to take the offer back.
setlocal
set key=HKCU\Software\Classes\Applications\vellora.exe
rem Taking back what is not offered succeeds: nothing is left to take back.
if /i "%~1"=="remove" (
  reg query "%key%" >nul 2>&1
  if errorlevel 1 exit /b 0
  reg delete "%key%" /f
  exit /b
)
reg add "%key%" /v FriendlyAppName /d "Vellora" /f >nul
reg add "%key%\shell\open\command" /ve /d "\"%~dp0vellora.exe\" \"%%1\"" /f >nul
for %%t in (.jpg .jpeg .bmp .png .gif .tif .tiff) do reg add "%key%\SupportedTypes" /v %%t /d "" /f >nul
echo Vellora is offered in "Open with" for pictures.
