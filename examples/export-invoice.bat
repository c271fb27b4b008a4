@echo off
rem Exports the invoice that the sales program has just written to its folder.
rem The sales program or a scheduled task runs this file; another batch file
rem calls it with "call". It runs invoice-export.exe, which lies beside it,
rem with its own command line and the shop's settings file, and ends with the
rem export's exit code: 0 when the invoice file is whole, 1 when it is not.
rem
rem Usage: export-invoice.bat [options] [tables folder [invoice file [log]]]
rem
rem The program reads this command line itself: its options, the three paths,
rem the settings file %ProgramData%\invoice-export\ustawienia.txt (TABELE=,
rem FAKTURA=, DZIENNIK= and OPCJE=) for what the command line leaves out, and
rem the log it adds a line to. "export-invoice.bat --help" lists the options;
rem CZYTAJ.txt (in Polish) and README.txt explain everything. So that a new
rem version can replace this file, keep the shop's folders and options in the
rem settings file, not here.
setlocal
set "PROGRAM=%~dp0invoice-export.exe"
rem 32-bit Windows runs the 32-bit program.
if /i "%PROCESSOR_ARCHITECTURE%"=="x86" if not defined PROCESSOR_ARCHITEW6432 (
  set "PROGRAM=%~dp0invoice-export-x86.exe"
)
"%PROGRAM%" "--launcher=%~nx0" "--settings=%ProgramData%\invoice-export\ustawienia.txt" %*
exit /b %ERRORLEVEL%
