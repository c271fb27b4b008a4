@echo off
rem Exports the invoice that the sales program has just written to its
rem folder. The sales program or a scheduled task runs this file; another
rem batch file calls it with "call". It runs invoice-export.exe, which lies
rem beside it, with its own command line and the shop's settings file, and
rem ends with the export's exit code: 0 when the invoice file is whole, 1
rem when it is not.
rem
rem Usage: export-invoice.bat [options] [tables folder [invoice file [log]]]
rem
rem The program reads this command line itself: its options, the three
rem paths, the settings file %ProgramData%\invoice-export\ustawienia.txt
rem (TABELE=, FAKTURA=, DZIENNIK= and OPCJE=) for what the command line
rem leaves out, and the log it adds a line to. "export-invoice.bat --help"
rem lists the options; CZYTAJ.txt (in Polish) and README.txt explain
rem everything. So that a new version can replace this file, keep the
rem shop's folders and options in the settings file, not here.
setlocal
set "PROGRAM=%~dp0invoice-export.exe"
set "SETTINGS=%ProgramData%\invoice-export\ustawienia.txt"
rem 32-bit Windows runs the 32-bit program (a 32-bit cmd on 64-bit Windows
rem sees PROCESSOR_ARCHITEW6432 and runs the 64-bit one).
set "X86="
if /i "%PROCESSOR_ARCHITECTURE%"=="x86" set "X86=1"
if defined PROCESSOR_ARCHITEW6432 set "X86="
if defined X86 set "PROGRAM=%~dp0invoice-export-x86.exe"
"%PROGRAM%" "--launcher=%~nx0" "--settings=%SETTINGS%" %*
exit /b %ERRORLEVEL%
