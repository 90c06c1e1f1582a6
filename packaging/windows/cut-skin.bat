@echo off
rem Cuts the template dropped onto this file into the skin folder whose path
rem skin-folder.txt beside it holds. No folder's name is written here: cmd
rem reads this file in a code page, where the kit reads skin-folder.txt as
rem Unicode (or in the ANSI code page when it is not UTF-8).
if "%~1"=="" goto no_template
rem A relative path in skin-folder.txt starts from this folder.
cd /d "%~dp0"
"%~dp0dravex-kit.exe" cut "%~f1" --folder-file "%~dp0skin-folder.txt"
set status=%errorlevel%
pause
exit /b %status%

:no_template
echo No template was dropped onto cut-skin.bat.
echo Write the skin folder's path into skin-folder.txt with Notepad, then drop
echo your template picture (a .bmp file) onto cut-skin.bat to cut it there.
pause
exit /b 1
