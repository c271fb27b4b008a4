@echo off
rem Exports the invoice that the sales program has just written to its folder.
rem The sales program or a scheduled task runs this file; another batch file
rem calls it with "call". Its exit code is the export's: 0 when the invoice
rem file is whole, 1 when nothing was written (the file holds what it held).
rem Usage: export-invoice.bat [tables folder] [invoice file] [log file name]
rem Without arguments it takes the two names set below; change them to yours.
rem With a log file name it adds to that file, in the invoice's folder, one
rem line per run (date, time, exit code, tables' folder, invoice file) and
rem below it the program's own lines of that run, why it failed and its
rem warnings, all in UTF-8. Names may hold spaces, brackets, & and any letter;
rem put them in double quotes. Started by a double-click, it waits for a key
rem before its window closes; called any other way, it never waits.
setlocal DisableDelayedExpansion
set "TABLES=C:\Sprzedaz\Eksport"
set "INVOICE=C:\Import\faktura.txt"
set "LOG="
rem Relative names are taken from the folder this file is called in.
if not "%~1"=="" set "TABLES=%~f1"
if not "%~2"=="" set "INVOICE=%~f2"
if not "%~3"=="" for %%F in ("%INVOICE%") do set "LOG=%%~dpF%~nx3"
rem A folder's name must not end with \ before its closing quote, which would
rem escape the quote for the program: C:\ is passed as C:\.
if "%TABLES:~-1%"=="\" set "TABLES=%TABLES%."

rem The program lies beside this file; 32-bit Windows runs the 32-bit one.
set "PROGRAM=%~dp0invoice-export.exe"
set "PROGRAM_X86=%~dp0invoice-export-x86.exe"
if /i "%PROCESSOR_ARCHITECTURE%"=="x86" (
  if not defined PROCESSOR_ARCHITEW6432 set "PROGRAM=%PROGRAM_X86%"
)

rem A double-click starts cmd for this file alone and gives it no arguments:
rem cmd's command line then ends with this file's name and a space between
rem quotes. A scheduled task or the sales program passes the folders; a
rem command prompt or another batch file runs it inside its own cmd.
set "DOUBLE_CLICK="
if not "%~1"=="" goto export
set "LINE=%CMDCMDLINE:"=%"
call set "REST=%%LINE:*\%~nx0 =%%"
if defined LINE if not defined REST set "DOUBLE_CLICK=1"
:export

rem From here on names are read through !...!, which takes the brackets
rem and & in them as they are.
setlocal EnableDelayedExpansion
set STATUS=1
if not defined LOG (
  rem The tables are read from their folder, named to the program: a folder
  rem that is not there fails the export.
  "!PROGRAM!" --tables "!TABLES!" "!INVOICE!"
  set STATUS=!ERRORLEVEL!
) else (
  rem The program writes its messages into a file in UTF-8; cmd writes the
  rem log's lines in the console's code page, so that page is UTF-8 (65001)
  rem until the log is written, and then the one it was.
  set "CODE_PAGE="
  for /f "tokens=2 delims=:" %%C in ('chcp') do (
    for /f "tokens=1 delims=. " %%P in ("%%C") do set "CODE_PAGE=%%P"
  )
  chcp 65001 >nul 2>&1
  set "MESSAGES=!TEMP!\invoice-export-!RANDOM!-!RANDOM!.txt"
  "!PROGRAM!" --tables "!TABLES!" "!INVOICE!" 2>"!MESSAGES!"
  set STATUS=!ERRORLEVEL!
  >>"!LOG!" echo !DATE! !TIME! kod !STATUS! "!TABLES!" "!INVOICE!"
  if exist "!MESSAGES!" (
    >&2 type "!MESSAGES!"
    >>"!LOG!" type "!MESSAGES!"
    del "!MESSAGES!"
  )
  if defined CODE_PAGE chcp !CODE_PAGE! >nul 2>&1
)
if !STATUS! equ 0 (
  echo Faktura zapisana w !INVOICE!
) else (
  >&2 echo Faktura nie zostala wyeksportowana do !INVOICE!
)
if defined DOUBLE_CLICK pause
exit /b !STATUS!
