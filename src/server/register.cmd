@echo off
rem Registers the Tessim Code Wizard for the current user, no administrator
rem needed: the 64-bit server from x64\ and the 32-bit one from x86\, each
rem with the regsvr32 of its bitness (only the 32-bit one on 32-bit Windows).
rem "register.cmd /u" removes both registrations again.
setlocal
set "bundle=%~dp0"
set "undo="
if /i "%~1"=="/u" set "undo=/u"
set "native=%SystemRoot%\System32\regsvr32.exe"
set "wow64=%SystemRoot%\SysWOW64\regsvr32.exe"

if not exist "%wow64%" goto only32
rem The 32-bit server first: where both bitnesses see the same classes in the
rem registry (as under wine), the 64-bit one is the registration that stays.
call :register "%wow64%" "%bundle%x86\Tessimcodewiz.dll"
if errorlevel 1 exit /b 1
call :register "%native%" "%bundle%x64\Tessimcodewiz.dll"
if errorlevel 1 exit /b 1
goto registered
:only32
call :register "%native%" "%bundle%x86\Tessimcodewiz.dll"
if errorlevel 1 exit /b 1
:registered
if defined undo echo Tessim Code Wizard: registration removed
if not defined undo echo Tessim Code Wizard: registered for %USERNAME%
exit /b 0

:register
"%~1" /s %undo% /n /i:user "%~2"
if not errorlevel 1 exit /b 0
echo register.cmd: "%~1" /s %undo% /n /i:user "%~2" failed with status %errorlevel% 1>&2
exit /b 1
