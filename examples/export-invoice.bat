@echo off
rem Exports the invoice that the sales program has just written to its folder.
rem The sales program or a scheduled task runs this file; another batch file
rem calls it with "call". Its exit code is the export's: 0 when the invoice
rem file is whole, 1 when nothing was written.
rem Usage: export-invoice.bat [tables folder] [invoice file] [log file name]
rem Without arguments it takes the two names set below; change them to yours.
rem With a log file name it adds one line per run to that file, in the
rem invoice's folder. Names may hold spaces, brackets, & and any letter;
rem put them in double quotes.
setlocal DisableDelayedExpansion
set "TABLES=C:\Sprzedaz\Eksport"
set "INVOICE=C:\Import\faktura.txt"
set "LOG="
rem Relative names are taken from the folder this file is called in.
if not "%~1"=="" set "TABLES=%~f1"
if not "%~2"=="" set "INVOICE=%~f2"
if not "%~3"=="" for %%F in ("%INVOICE%") do set "LOG=%%~dpF%~nx3"

rem The program lies beside this file; 32-bit Windows runs the 32-bit one.
set "PROGRAM=%~dp0invoice-export.exe"
set "PROGRAM_X86=%~dp0invoice-export-x86.exe"
if /i "%PROCESSOR_ARCHITECTURE%"=="x86" (
  if not defined PROCESSOR_ARCHITEW6432 set "PROGRAM=%PROGRAM_X86%"
)

rem From here on names are read through !...!, which takes the brackets
rem and & in them as they are.
setlocal EnableDelayedExpansion
set STATUS=1
rem The tables are read from the current folder.
cd /d "!TABLES!" && (
  "!PROGRAM!" "!INVOICE!"
  set STATUS=!ERRORLEVEL!
)
if !STATUS! equ 0 (
  echo Faktura zapisana w !INVOICE!
) else (
  echo Faktura nie zostala wyeksportowana do !INVOICE! 1>&2
)
if defined LOG (
  >>"!LOG!" echo !DATE! !TIME! kod !STATUS! "!TABLES!" "!INVOICE!"
)
exit /b !STATUS!
